#pragma once

#include "democlip.h"

#include <QObject>
#include <QString>

#include <functional>

class QTcpSocket;
class QTimer;

// One viewer's live stream: the HTTP/1.0 answer, then the camera's clip paced at its frame rate
// with fresh timestamps, in a loop; a status text first tells the viewer which camera and stream
// it shows and that the camera is connected and recording. When the camera's clip changes (a preset was reached) the
// stream goes on with the new clip from its first key frame. A viewer that cannot keep up loses
// pictures up to the next key frame instead of piling them up here.
class DemoLiveStream : public QObject
{
    Q_OBJECT

public:
    // The key of the clip a camera shows now, and the clip of a key.
    struct Feeds
    {
        std::function<QString(int cameraId)> clipKey;
        std::function<DemoClip(const QString &key)> clip;
    };

    // `streamId` is the id the camera list gives the stream.
    DemoLiveStream(QTcpSocket *socket, int cameraId, int streamId, const Feeds &feeds,
                   QObject *parent = nullptr);

signals:
    void ended();

private:
    static constexpr qint64 MaxQueuedBytes = 4 * 1024 * 1024;

    void onTick();
    void open(const QString &key);

    QTcpSocket *m_socket;
    int m_cameraId;
    int m_streamId;
    Feeds m_feeds;
    QTimer *m_timer;
    QString m_key;
    DemoClip m_clip;
    int m_index = 0;
    bool m_skipping = false;
    qint64 m_startMicros = 0;
    qint64 m_sent = 0;
};
