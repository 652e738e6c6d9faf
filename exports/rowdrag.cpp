/*
 * Turns a mouse gesture on a row into a drag that carries a camera reference with its time span. A
 * row passes its mouse moves to follow(), which sets the cursor and answers true once the pointer
 * has gone far enough; payload() makes the bytes that start() then drags. No state is kept between
 * the calls, so the press position has to come from the caller.
 */
#include "exports/rowdrag.h"

#include "model/omcamera.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QWindow>

namespace {

QCursor handCursor(const char *path, Qt::CursorShape fallback)
{
    const QPixmap pixmap(QString::fromLatin1(path));
    // The hot spot is the middle of the picture: a 32 x 32 hand points at 16, 16.
    return pixmap.isNull() ? QCursor(fallback)
                           : QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2);
}

} // namespace

OmCameraRef RowDrag::timedRef(const OmCamera &camera, const QDateTime &from, const QDateTime &to)
{
    OmCameraRef ref = camera.ref();
    ref.setHasTime(true);
    ref.setTime(from);
    // Whole seconds: 10:00:00 to 10:01:30 gives 90, and an end before the start gives a negative
    // duration.
    ref.setDuration(int(from.secsTo(to)));
    return ref;
}

QByteArray RowDrag::payload(const OmCamera &camera, const QDateTime &from, const QDateTime &to)
{
    return timedRef(camera, from, to).toByteArray();
}

bool RowDrag::isDragStart(const QPoint &pressPos, const QPoint &pos)
{
    return (pos - pressPos).manhattanLength() > QApplication::startDragDistance();
}

QCursor RowDrag::openHand()
{
    return handCursor(":/images/cursor-openhand.png", Qt::OpenHandCursor);
}

QCursor RowDrag::closedHand()
{
    return handCursor(":/images/cursor-closedhand.png", Qt::ClosedHandCursor);
}

void RowDrag::start(QWidget *source, QLabel *label, const QByteArray &payload)
{
    auto *data = new QMimeData;
    data->setData(QStringLiteral("application/vnd.ormelian.cameraref"), payload);
    data->setText(QString());
    auto *drag = new QDrag(source);
    drag->setMimeData(data);
    const QPixmap closed(QStringLiteral(":/images/cursor-closedhand.png"));
    if (!closed.isNull())
        drag->setDragCursor(closed, Qt::MoveAction);
    if (label) {
        const QWindow *window = source->window()->windowHandle();
        const qreal ratio = window ? window->devicePixelRatio() : source->devicePixelRatioF();
        // Drawn in device pixels to stay sharp: a 200 x 40 label at ratio 1.5 gets 300 x 60
        // pixels, shown as 200 x 40.
        QPixmap picture((label->size() * ratio));
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        label->render(&picture);
        drag->setPixmap(picture);
    }
    // Returns only when the drag has ended.
    drag->exec(Qt::MoveAction);
}

bool RowDrag::follow(QWidget *row, QLabel *under, const QPoint &pressPos, const QPoint &pos,
                     Qt::MouseButtons buttons)
{
    if (!under) {
        row->setCursor(Qt::ArrowCursor);
        return false;
    }
    if (!(buttons & Qt::LeftButton)) {
        row->setCursor(openHand());
        return false;
    }
    if (!isDragStart(pressPos, pos)) {
        row->setCursor(closedHand());
        return false;
    }
    return true;
}

void RowDrag::acceptOwn(QWidget *row, QDragEnterEvent *event)
{
    if (event->source() == row) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}
