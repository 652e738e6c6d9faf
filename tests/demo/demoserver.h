#pragma once

#include "democlipmaker.h"
#include "democredentials.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QUrl>

class DemoControlServer;
class DemoLiveServer;
class FakeHttpServer;
class FakeV12Routes;
class QTimer;

// A v1.2 recording server for trying the client without one: the catalogue's cameras, mosaics,
// screen and map over HTTP, the control channel over a WebSocket and the live streams, all on
// 127.0.0.1. Its port P serves the interface, P + 1 the control channel and P + 2 the live
// streams (any free ports when P is 0). The clips are made first; the server listens only once
// every camera has pictures.
class DemoServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int AlarmPeriodMs = 60000;
    static constexpr int FirstAlarmMs = 20000;
    static constexpr int AlarmLengthMs = 15000;

    DemoServer(const QString &mediaDir, const QString &password, QObject *parent = nullptr);
    ~DemoServer() override;

    void start(quint16 port);
    QUrl url() const;

signals:
    void ready(const QUrl &url);
    void failed(const QString &error);

private:
    void onClipsMade(const QString &error);
    bool listen(quint16 port, QString &error);
    void installRoutes();
    void onCommand(const QStringList &words);
    void onPtzCommand(const QStringList &words);
    void moveToPreset(int index);
    void raiseAlarm();
    void pushAlarm(int state);
    QString clipKey(int cameraId) const;
    static QString presetKey(const QString &presetId);
    static QList<DemoClipMaker::Request> clipRequests();

    DemoCredentials m_credentials;
    quint16 m_port = 0;
    DemoClipMaker *m_clips;
    FakeHttpServer *m_http;
    FakeV12Routes *m_routes = nullptr;
    DemoControlServer *m_control;
    DemoLiveServer *m_live;
    QTimer *m_alarmTimer;
    int m_presetIndex = 0;      // where the pan-tilt-zoom camera looks, in pan order
    qint64 m_alarmTime = 0;     // start of the current alarm, seconds since the epoch
    bool m_alarmAcknowledged = false;
    bool m_alarmActive = false;
};
