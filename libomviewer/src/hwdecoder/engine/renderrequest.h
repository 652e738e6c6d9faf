#pragma once

class QPainter;
class QRect;

// What the decoder widget hands to each render step of its engine.
struct RenderRequest
{
    bool show = false;                 // read by the engine only
    QPainter *painter = nullptr;       // open on the widget
    const QRect *imageRect = nullptr;  // widget coordinates: where the picture goes
    const QRect *zoomWindow = nullptr; // picture pixels: the part shown while zoomed
    const QRect *inset = nullptr;      // magnifier inset, widget coordinates
    double pixelRatio = 1.0;           // device pixels per widget pixel
};
