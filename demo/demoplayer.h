#pragma once

#include "demoplayerstream.h"

#include <QObject>
#include <QPointer>

class DemoRecordings;
class QWebSocket;

// The server's player of one camera's recordings, driven over its playback channel: it greets
// with its id, loads, answers an interval with the interval applied and its timeline bars, and
// plays, steps, seeks and changes speed as asked. Its pictures go out on the video stream the viewer opens with that id. Playback
// runs over the recordings' gaps to the next recorded time and stops at the end of them.
class DemoPlayer : public QObject
{
    Q_OBJECT

public:
    // What the player shows of a camera: its ffmpeg source and its title.
    struct Look
    {
        QString source;
        QString title;
    };

    DemoPlayer(QWebSocket *channel, int id, int cameraId, const Look &look, const DemoRecordings *recordings,
               QObject *parent = nullptr);

    int id() const { return m_id; }
    // The viewer opened the video of this player.
    void attachStream(DemoPlayerStream *stream);

signals:
    void ended();

private:
    void onCommand(const QString &command);
    void send(const QString &line);
    void sendBars();
    void setInterval(qint64 from, qint64 to);
    void moveTo(qint64 time);
    void play(int direction);
    void showSegment();
    void onShown(qint64 time);
    void onSegmentEnded();
    double speed() const;

    QWebSocket *m_channel;
    QPointer<DemoPlayerStream> m_stream;
    int m_id;
    int m_cameraId;
    Look m_look;
    const DemoRecordings *m_recordings;
    qint64 m_from = 0;       // the interval the bars cover, ms since the epoch
    qint64 m_to = 0;
    int m_slots = 0;
    qint64 m_position = 0;   // recorded time of the picture shown
    int m_direction = 0;     // 1 forward, -1 backward, 0 stopped
    int m_freq = 0;          // pictures per second asked; 0 for the recorded rate
    double m_syncSpeed = 0;  // the common speed of synchronised play; 0 when not synchronised
};
