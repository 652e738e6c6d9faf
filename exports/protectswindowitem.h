#pragma once

#include "model/exports/omvideo.h"
#include "model/omcamera.h"

#include <QList>
#include <QPoint>
#include <QWidget>

class QLabel;
class QMouseEvent;
class QToolButton;

// One protected recording of the protected recordings window: camera, track, interval and the
// commented periods, each playable in a new window, draggable onto a cell and, with the right
// to, released from protection (the whole recording or one period).
class ProtectsWindowItem : public QWidget
{
    Q_OBJECT

public:
    ProtectsWindowItem(const OmVideo &video, QWidget *parent = nullptr);

    OmVideo video() const { return m_video; }
    // True for an empty text, or when the recording's or a period's comment holds it.
    bool matchesComment(const QString &text) const;
    // The protection of the whole recording was removed: the row stays hidden.
    bool isReleased() const { return m_released; }
    QString infoText() const;
    // What a drag of the recording (index -1) or of one of its periods carries: the camera's
    // reference with the start and the duration; empty without a known camera.
    QByteArray dragPayload(int index) const;

public slots:
    void deprotect();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;

private:
    struct PeriodRow
    {
        QLabel *label = nullptr;
        QToolButton *deprotectButton = nullptr;
    };

    void setupUi();
    void addPeriodRow(int index);
    void deprotectPeriod(int index);
    bool confirmRelease(const QString &question);
    void play(const QDateTime &from, const QDateTime &to);
    void handleMouseMove(QMouseEvent *event, QLabel *label);
    // The camera of the record, invalid without connection.
    OmCamera camera() const;
    QDateTime from() const;
    QDateTime to() const;
    bool mayRelease() const;

    OmVideo m_video;
    QLabel *infoLabel = nullptr;
    QToolButton *deprotectButton = nullptr;
    QList<PeriodRow> m_periodRows;
    QPoint pressPos;
    bool m_released = false;
};
