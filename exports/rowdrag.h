#pragma once

#include <QByteArray>
#include <QCursor>
#include <QDateTime>

#include "model/omcameraref.h"

class OmCamera;
class QDragEnterEvent;
class QLabel;
class QPoint;
class QWidget;

// A recorded interval dragged from a row onto a cell: the camera's reference with the start
// time and the duration, under "application/vnd.ormelian.cameraref", and the hand cursors.
class RowDrag
{
public:
    // The camera's reference with the start time and the duration in seconds.
    static OmCameraRef timedRef(const OmCamera &camera, const QDateTime &from, const QDateTime &to);
    static QByteArray payload(const OmCamera &camera, const QDateTime &from, const QDateTime &to);
    // A move farther than the platform's drag distance (Manhattan) starts a drag.
    static bool isDragStart(const QPoint &pressPos, const QPoint &pos);
    static QCursor openHand();
    static QCursor closedHand();
    // Drags the payload with the label's picture, with the move action only.
    static void start(QWidget *source, QLabel *label, const QByteArray &payload);
    // Sets the row's cursor for a move at `pos` over `under` (null: nothing to drag there):
    // the open hand, the closed hand while the left button is held; true once the move
    // starts a drag.
    static bool follow(QWidget *row, QLabel *under, const QPoint &pressPos, const QPoint &pos,
                       Qt::MouseButtons buttons);
    // A row takes back only its own drag, as a move.
    static void acceptOwn(QWidget *row, QDragEnterEvent *event);
};
