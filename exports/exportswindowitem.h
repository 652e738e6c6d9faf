#pragma once

#include "model/exports/omvideo.h"
#include "model/omcamera.h"

#include <QPoint>
#include <QWidget>

class QLabel;
class QMouseEvent;
class QToolButton;

// One export of the exports window: camera, track, interval, comment and progress, with its
// download, cleaning on the server, checksums, playback in a new window, and a drag of the
// interval onto a cell.
class ExportsWindowItem : public QWidget
{
    Q_OBJECT

public:
    ExportsWindowItem(const OmVideo &video, QWidget *parent = nullptr);

    QString comment() const { return m_comment; }
    OmVideo video() const { return m_video; }
    QString labelText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;

private:
    void setupUi();
    void download();
    void archive();
    void md5sum();
    void showMd5Sum();
    void play();
    void showArchived();
    void handleMouseMove(QMouseEvent *event, QLabel *label);
    void warn(const QString &error);

    OmVideo m_video;
    QLabel *label = nullptr;
    QToolButton *downloadButton = nullptr;
    QToolButton *cleanButton = nullptr;
    QToolButton *generateMd5Button = nullptr;
    QToolButton *showMd5Button = nullptr;
    QPoint pressPos;
    QString cameraName;
    QString typeText;
    QString m_comment;
    QString rangeText;
    OmCamera m_camera;
};
