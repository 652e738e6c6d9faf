#pragma once

#include "localserver/fakehttpserver.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class FakePlaybackPeer;

// A recording server of one API generation on 127.0.0.1 whose control channel misbehaves on
// demand, for driving the real client by hand: HTTP on port P, the control channel on P + 1
// (TCP, a WebSocket for v1.2), and the live and recordings ports on P + 2, where nothing
// listens. Two cameras, ids 1 and 2. Every login line and HTTP request it receives is written
// to standard output with the milliseconds since its start, so that a run can be counted; it
// may serve a large generated site instead.
class ScenarioServer : public QObject
{
    Q_OBJECT

public:
    enum Generation { Legacy, V1, V11, V12 };
    // Session: every login is answered with the "server" line and every keep-alive with
    // "check". CheckThenClose: every login is answered with the "server" line and a "check"
    // the client did not ask for, then the channel is closed.
    enum Mode { Session, CheckThenClose };

    ScenarioServer(Generation generation, Mode mode, const QString &user, QObject *parent = nullptr);

    // Serves a site of this many cameras instead of the two: screens a tenth of them, groups a
    // twentieth of 16 cameras each, commands a tenth (v1 and v1.2). Set before listen().
    void setSiteSize(int cameras) { m_siteCameras = cameras; }
    // Writes each keep-alive the client sends ("check") too, so that its gaps can be measured.
    void setNoteKeepAlives(bool note) { m_noteKeepAlives = note; }

    bool listen(quint16 port);
    QUrl url() const { return m_http.url(); }

    // One command of standard input:
    //   drop             closes every control channel (a session lost);
    //   outage <s>       closes the channels and refuses the HTTP and control ports for s seconds;
    //   hold <s>         closes the channels, which then take connections but answer nothing for
    //                    s seconds;
    //   alarm <camera>   pushes an alarm that waits for its acknowledgement.
    // False for a line that is none of them.
    bool command(const QString &line);

private:
    void installRoutes();
    void installSite(bool v12);
    void answerLogins();
    void restart();
    void note(const QString &what) const;
    QByteArray serverLine() const;

    Generation m_generation;
    Mode m_mode;
    QString m_user;
    quint16 m_port = 0;
    FakeHttpServer m_http;
    FakePlaybackPeer *m_control = nullptr;
    QElapsedTimer m_clock;
    int m_siteCameras = 0;
    bool m_noteKeepAlives = false;
};
