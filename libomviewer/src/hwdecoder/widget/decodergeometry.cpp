/*
 * Computes where a picture sits in a widget and which part of it a digital zoom shows, using
 * integer Qt rectangles whose right and bottom edges are inclusive. The functions keep no state,
 * so results pass between them only through the caller. A picture rectangle from imageRect can go
 * on to mapToPicture and inset, while a factor from clampZoom can go to zoomWindow, which finishes
 * in clampZoomWindow.
 */
#include "decodergeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// A box of the given size centred in the widget.
QRect centred(int w, int h, const QSize &widget)
{
    // Halves are taken of size minus one, matching inclusive edges: a 50 wide box in a 100 wide
    // widget gets left 49 - 24 = 25 and right 74.
    const int left = (widget.width() - 1) / 2 - (w - 1) / 2;
    const int top = (widget.height() - 1) / 2 - (h - 1) / 2;
    return QRect(QPoint(left, top), QPoint(left + w - 1, top + h - 1));
}

} // namespace

QRect DecoderGeometry::imageRect(int mode, bool keepRatio, const QSize &picture,
                                 const QSize &widget)
{
    const int W = widget.width();
    const int H = widget.height();
    const QRect whole(QPoint(0, 0), QPoint(W - 1, H - 1));
    if (mode == -1)
        mode = keepRatio ? 0 : 1;
    double ratio = 0;
    switch (mode) {
    case 0: {
        if (picture.width() <= 0 || picture.height() <= 0)
            return whole;
        const QSize scaled = picture.scaled(widget, Qt::KeepAspectRatio);
        return centred(scaled.width(), scaled.height(), widget);
    }
    case 2: ratio = 4.0 / 3.0; break;
    case 3: ratio = 16.0 / 9.0; break;
    case 4: ratio = 2.0; break;
    case 5: ratio = 1.0; break;
    default: return whole;
    }
    // Guards the division by H below.
    if (H <= 0)
        return whole;
    // A ratio wider than the widget is limited by width, otherwise by height: mode 2 in 800 x 800
    // gives 800 x 600.
    if (ratio > double(W) / H)
        return centred(W, int(W / ratio), widget);
    return centred(int(H * ratio), H, widget);
}

int DecoderGeometry::timerDelay(int64_t waitMicros)
{
    if (waitMicros == 0)
        return 100;
    if (waitMicros < 0)
        return 10;
    if (waitMicros > 499999)
        return 100;
    // Whole milliseconds, rounded down: 40000 gives 40, and a wait below 1000 gives 0.
    return int(waitMicros / 1000);
}

double DecoderGeometry::clampZoom(double zoom)
{
    return zoom > 1.0 ? std::min(zoom, 100.0) : 1.0;
}

// The zoom is a divisor, so it must not be 0. With a null current window, zoom 2 on 1920 x 1080
// centres on (959, 539) and gives 960 x 540 at (480, 270).
QRect DecoderGeometry::zoomWindow(double zoom, const QRect &current, const QSize &picture)
{
    const int centreX
        = current.isNull() ? (picture.width() - 1) / 2 : (current.left() + current.right()) / 2;
    const int centreY
        = current.isNull() ? (picture.height() - 1) / 2 : (current.top() + current.bottom()) / 2;
    const int width = int(std::lround(picture.width() / zoom));
    const int height = int(std::lround(picture.height() / zoom));
    const QRect window(centreX - (width - 1) / 2, centreY - (height - 1) / 2, width, height);
    return clampZoomWindow(window, picture);
}

QRect DecoderGeometry::clampZoomWindow(const QRect &window, const QSize &picture)
{
    QRect r = window;
    const int W = picture.width();
    const int H = picture.height();
    // Shrinking comes before moving: once the window is no larger than the picture, pulling it
    // back from the right or bottom edge cannot push it past the left or top.
    if (r.width() > W)
        r.setWidth(W);
    if (r.height() > H)
        r.setHeight(H);
    if (r.left() < 0)
        r.moveLeft(0);
    if (r.top() < 0)
        r.moveTop(0);
    if (r.right() > W - 1)
        r.moveRight(W - 1);
    if (r.bottom() > H - 1)
        r.moveBottom(H - 1);
    return r;
}

// Points outside imageRect are not clamped, so the result can lie outside the picture.
QPoint DecoderGeometry::mapToPicture(const QPoint &point, const QRect &imageRect,
                                     const QSize &picture)
{
    if (!imageRect.isValid())
        return QPoint(0, 0);
    return QPoint(int(double(point.x() - imageRect.left()) * picture.width() / imageRect.width()),
                  int(double(point.y() - imageRect.top()) * picture.height() / imageRect.height()));
}

void DecoderGeometry::inset(const QRect &imageRect, const QRect &zoomWindow, const QSize &picture,
                            QRect &inset, QRect &marker)
{
    const int iw = imageRect.width() / 5;
    const int ih = imageRect.height() / 5;
    inset = QRect(QPoint(imageRect.right() - iw + 1, imageRect.bottom() - ih + 1),
                  QPoint(imageRect.right(), imageRect.bottom()));
    if (iw <= 0 || ih <= 0 || picture.width() <= 0 || picture.height() <= 0) {
        marker = QRect();
        return;
    }
    // Picture pixels per inset pixel. A 1000 x 500 image at the origin has a 200 x 100 inset at
    // (800, 400); for a 2000 x 1000 picture the scale is 10, so a 1000 x 500 window at (500, 250)
    // becomes a 100 x 50 marker at (850, 425).
    const double sx = double(picture.width()) / iw;
    const double sy = double(picture.height()) / ih;
    marker = QRect(
        int(zoomWindow.left() / sx + inset.left()), int(zoomWindow.top() / sy + inset.top()),
        std::min(int(zoomWindow.width() / sx), iw), std::min(int(zoomWindow.height() / sy), ih));
    if (marker.left() < 0)
        marker.moveLeft(0);
    if (marker.top() < 0)
        marker.moveTop(0);
    if (marker.right() > imageRect.right())
        marker.moveRight(imageRect.right());
    if (marker.bottom() > imageRect.bottom())
        marker.moveBottom(imageRect.bottom());
}
