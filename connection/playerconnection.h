#pragma once

#include "connection/omconnection.h"
#include "connection/playerbar.h"

#include <QAbstractSocket>
#include <QDateTime>
#include <QObject>
#include <QPointer>

class OmCamera;
class OmCameraRef;

// The three timeline bars the playback channel keeps; the value selects the bar and its wire word.
enum BarType { RegularBar = 0, AlarmBar = 1, IndexBar = 2 };
Q_DECLARE_METATYPE(BarType)

// The interval choice of recorded playback: spans of 1, 5, 15, 30 minutes and 1, 3, 6, 12,
// 24 hours, the current day, or all recordings ("span all").
enum PlayerInterval {
    NoInterval = 0,
    OneMinute,
    FiveMinutes,
    FifteenMinutes,
    ThirtyMinutes,
    OneHour,
    ThreeHours,
    SixHours,
    TwelveHours,
    TwentyFourHours,
    CurrentDay,
    AllRecords
};
Q_DECLARE_METATYPE(PlayerInterval)

// The channel to the player that a recording server runs for one played camera: commands go
// out (play, step, speed, interval, position), the player's state and timeline bars come back.
// The video itself is opened by the viewer from streamUrl(). The server connection may go before
// the channel (a new address or password, a node leaving its cluster): the channel then does
// nothing more that needs it, and its owner makes a channel on the new connection.
class PlayerConnection : public QObject
{
    Q_OBJECT

public:
    PlayerConnection(OmConnection *connection, QObject *parent = nullptr);

    static void registerMetaTypes();

    virtual bool isOpen() const = 0;
    virtual bool isReady() const = 0;
    virtual QAbstractSocket::SocketState state() const = 0;
    virtual QAbstractSocket::SocketError error() const = 0;
    // The text of the last error of the channel, empty when none is known.
    virtual QString errorString() const;

public slots:
    virtual void connectToServer() = 0;
    virtual void disconnectFromServer() = 0;

public:
    virtual void playForward() = 0;
    virtual void playNext() = 0;
    virtual void playBackward() = 0;
    virtual void playPrevious() = 0;
    virtual void stop() = 0;
    virtual bool isLoading() const;
    virtual bool isPlaying() const;
    virtual bool isPlayingForward() const;
    virtual bool isPlayingBackward() const;
    virtual void goTo(const QDateTime &time) = 0;
    virtual void goToStart() = 0;
    virtual void goToEnd() = 0;
    virtual bool isSynchronized() const = 0;
    virtual void setSynchronized(bool synchronized) = 0;
    virtual double syncSpeed() const = 0;
    virtual void setSyncSpeed(double speed) = 0;
    virtual int barLength() const = 0;
    virtual void setBarLength(int length) = 0;
    virtual OmCamera camera() const = 0;
    virtual const OmCameraRef &cameraRef() const = 0;
    virtual void setCameraRef(const OmCameraRef &ref) = 0;
    virtual const QDateTime &startTime() const;
    virtual const QDateTime &endTime() const;
    virtual void setInterval(const QDateTime &start, const QDateTime &end, const QDateTime &current);
    virtual void setSpan(int interval) = 0;
    virtual const QDateTime &currentTime() const;
    virtual void setCurrentTime(const QDateTime &time);
    virtual int barType() const;
    virtual void setBarType(int type);
    virtual PlayerBar &bar(int type) = 0;
    virtual const char *barTypeName(int type) const;
    virtual int recordFreq() const = 0;
    virtual int freq() const = 0;
    virtual void setFreq(int freq) = 0;
    virtual int step() const = 0;
    virtual void setStep(int step) = 0;
    virtual const QString &mask() const = 0;
    virtual void setMask(const QString &mask) = 0;
    virtual QString streamUrl() const = 0;
    virtual void parseStatus(const QString &status) = 0;
    virtual void closeStream() = 0;
    virtual void setAutoJump(bool autoJump) = 0;
    virtual void setLoading(bool loading);
    virtual void setStopped();
    virtual void setPlayingForward(bool playing);
    virtual void setPlayingBackward(bool playing);
    virtual void clampCurrentTime();

    OmConnection *connection() const { return m_connection; }

signals:
    void connected();
    void disconnected();
    void stateChanged(QAbstractSocket::SocketState state);
    void errorChanged(QAbstractSocket::SocketError error);
    void streamUrlAvailable(QString streamUrl);
    void ready();
    void isLoadingChanged(bool isLoading);
    void isPlayingChanged(bool isPlaying);
    void barDataChanged(BarType barType, PlayerBar barData);
    void recordFreqChanged(int recordFreq);
    void currentTimeChanged(QDateTime currentTime);
    void intervalChanged(QDateTime startTime, QDateTime endTime);

protected:
    QPointer<OmConnection> m_connection;
    bool m_loading = false;
    bool m_playingForward = false;
    bool m_playingBackward = false;
    QDateTime m_startTime;
    QDateTime m_endTime;
    QDateTime m_currentTime;
    int m_barType = RegularBar;
};
