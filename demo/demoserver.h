#pragma once

#include "demoalarmstore.h"
#include "democlipmaker.h"
#include "democredentials.h"
#include "localserver/fakehttpserver.h"
#include "demorecordings.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QUrl>

class DemoControlServer;
class DemoLiveServer;
class DemoPlayer;
class DemoSnapshots;
class QTcpSocket;
class QWebSocket;
class FakeV12Routes;
class QTimer;

// Recording servers for trying the client without one, all on 127.0.0.1: a v1.2 server with the
// catalogue's cameras, mosaics, screen and map over HTTP, its control channel over a WebSocket and
// the live streams, and an older v1.1 server beside it with a few cameras of its own, its control
// channel over TCP and the same live service. The v1.2 server has recorded the last 24 hours of
// its cameras and plays them back over its playback channels. Port P serves the v1.2 interface, P + 1 its control
// channel, P + 2 the live streams, P + 3 the v1.1 interface and P + 4 its control channel (any
// free ports when P is 0). The clips are made first; the servers listen only once every camera
// has pictures.
class DemoServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int AlarmPeriodMs = 60000;
    static constexpr int FirstAlarmMs = 20000;
    static constexpr int AlarmLengthMs = 15000;

    DemoServer(const QString &mediaDir, const QString &password, QObject *parent = nullptr);
    ~DemoServer() override;

    // The alarm camera raises its first alarm after the shorter of FirstAlarmMs and the period,
    // then one every period.
    void setAlarmPeriod(int periodMs) { m_alarmPeriodMs = periodMs; }
    // Keeps the raised alarms and their acknowledgements in this file, and lists those it
    // already holds; without one they last as long as the server.
    void setAlarmFile(const QString &path);
    void start(quint16 port);
    QUrl url() const;
    QUrl oldSiteUrl() const;

signals:
    void ready(const QUrl &url);
    void failed(const QString &error);

private:
    void onClipsMade(const QString &error);
    bool listen(quint16 port, QString &error);
    void installRoutes();
    void installOldSiteRoutes();
    // The recordings' alarm history, tag counts and alarm pictures.
    void installRecordingRoutes();
    void sendAlarmPicture(const FakeRequest &request, const FakeHttpServer::Responder &respond);
    void onCommand(const QStringList &words);
    void onPlayerChannel(QWebSocket *socket);
    bool onPlayerVideo(int playerId, QTcpSocket *socket);
    void onPtzCommand(const QStringList &words);
    void onAbsoluteMove(const QJsonObject &move);
    void moveToPreset(int index);
    void raiseAlarm();
    // The newest kept alarm of the alarm camera, when it is still going on, is the current one.
    void resumeKeptAlarm();
    // The current alarm ends in `ms`, unless another one has replaced it by then.
    void endAlarmIn(int ms);
    void pushAlarm(int state);
    void keepAlarms();
    QString clipKey(int cameraId) const;
    static QString presetKey(const QString &presetId);
    static QList<DemoClipMaker::Request> clipRequests();

    DemoCredentials m_credentials;
    quint16 m_port = 0;
    DemoClipMaker *m_clips;
    FakeHttpServer *m_http;
    FakeV12Routes *m_routes = nullptr;
    DemoControlServer *m_control;
    FakeHttpServer *m_oldHttp;
    DemoControlServer *m_oldControl;
    DemoLiveServer *m_live;
    QTimer *m_alarmTimer;
    DemoSnapshots *m_snapshots;
    DemoRecordings m_recordings;
    DemoAlarmStore m_alarmStore;
    QHash<int, DemoPlayer *> m_players;
    int m_lastPlayerId = 0;
    QHash<QString, QByteArray> m_alarmPictures; // JPEG by "<camera>/<seconds>"
    static constexpr int MaxAlarmPictures = 64;
    int m_alarmPeriodMs = AlarmPeriodMs;
    int m_presetIndex = 0;      // where the pan-tilt-zoom camera looks, in pan order
    QJsonObject m_ptzPosition{{"x", 0}, {"y", 0}, {"z", 0}}; // its last absolute position
    qint64 m_alarmTime = 0;     // start of the current alarm, seconds since the epoch
    bool m_alarmAcknowledged = false;
    bool m_alarmActive = false;
};
