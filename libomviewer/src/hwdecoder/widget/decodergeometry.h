#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>

// The geometry the decoder widget shares with the engine and the overlays: where the picture
// goes in the widget, the digital zoom window, the magnifier inset and the mapping of widget
// points to picture pixels.
class DecoderGeometry
{
public:
    // Aspect mode -1 follows keepRatio; 0 the picture's own ratio; 1 fills; 2..5 fixed ratios.
    static QRect imageRect(int mode, bool keepRatio, const QSize &picture, const QSize &widget);
    // Delay in milliseconds of the next render step after a wait in microseconds.
    static int timerDelay(int64_t waitMicros);
    // Zoom factors between 1 and 100; anything at or below 1 is 1.
    static double clampZoom(double zoom);
    // The window of the zoom factor around the current window's centre, inside the picture.
    static QRect zoomWindow(double zoom, const QRect &current, const QSize &picture);
    static QRect clampZoomWindow(const QRect &window, const QSize &picture);
    static QPoint mapToPicture(const QPoint &point, const QRect &imageRect, const QSize &picture);
    // The bottom-right fifth of the image rectangle and the zoom window drawn inside it.
    static void inset(const QRect &imageRect, const QRect &zoomWindow, const QSize &picture,
                      QRect &inset, QRect &marker);
};
