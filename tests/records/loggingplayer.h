/*
 * Stands in for a server's player in the tests: requests become text entries in a public list, and
 * the few values that are kept can be read back. Interval, current time and bar type go through
 * the base class first and are logged afterwards, so both the base state and the log follow such a
 * call. Playing, stopping and seeking only leave an entry; a test places the player itself through
 * standAt(). Whether the channel counts as open is a plain flag that starts false.
 */
#pragma once

#include "connection/playerconnection.h"
#include "model/omcamera.h"
#include "model/omcameraref.h"

#include <QDateTime>
#include <QStringList>

// A playback channel that writes every request of the cell to a log and answers what the test
// sets.
class LoggingPlayer : public PlayerConnection
{
public:
    LoggingPlayer(OmConnection *connection, QObject *parent) : PlayerConnection(connection, parent) {}

    // isOpen() and isReady() share one flag, while state() and error() are constants that do not
    // follow it.
    bool isOpen() const override { return open; }
    bool isReady() const override { return open; }
    QAbstractSocket::SocketState state() const override { return QAbstractSocket::UnconnectedState; }
    QAbstractSocket::SocketError error() const override { return QAbstractSocket::UnknownSocketError; }
    void connectToServer() override { log << QStringLiteral("connect"); }
    void disconnectFromServer() override {}
    void playForward() override { log << QStringLiteral("playForward"); }
    void playNext() override { log << QStringLiteral("playNext"); }
    void playBackward() override { log << QStringLiteral("playBackward"); }
    void playPrevious() override { log << QStringLiteral("playPrevious"); }
    void stop() override { log << QStringLiteral("stop"); }
    // Times are logged as whole seconds since the epoch, so tests compare plain numbers and
    // milliseconds are lost.
    void goTo(const QDateTime &time) override { log << QStringLiteral("goTo %1").arg(time.toSecsSinceEpoch()); }
    void goToStart() override { log << QStringLiteral("goToStart"); }
    void goToEnd() override { log << QStringLiteral("goToEnd"); }
    bool isSynchronized() const override { return m_synchronized; }
    void setSynchronized(bool on) override
    {
        m_synchronized = on;
        // The flag prints as 0 or 1: switching on gives "synchronized 1".
        log << QStringLiteral("synchronized %1").arg(on);
    }
    double syncSpeed() const override { return m_speed; }
    void setSyncSpeed(double speed) override
    {
        m_speed = speed;
        log << QStringLiteral("syncSpeed %1").arg(speed);
    }
    int barLength() const override { return m_barLength; }
    void setBarLength(int length) override
    {
        m_barLength = length;
        log << QStringLiteral("barLength %1").arg(length);
    }
    OmCamera camera() const override { return OmCamera(nullptr); }
    const OmCameraRef &cameraRef() const override { return m_ref; }
    void setCameraRef(const OmCameraRef &ref) override
    {
        m_ref = ref;
        log << QStringLiteral("cameraRef %1").arg(ref.cameraId());
    }
    void setInterval(const QDateTime &start, const QDateTime &end, const QDateTime &current) override
    {
        // The log takes the times as they were asked, whatever the base class makes of them. An
        // invalid current time becomes a dash, as in "interval 16400 23600 -".
        PlayerConnection::setInterval(start, end, current);
        log << QStringLiteral("interval %1 %2 %3").arg(start.toSecsSinceEpoch()).arg(end.toSecsSinceEpoch())
                   .arg(current.isValid() ? QString::number(current.toSecsSinceEpoch()) : QStringLiteral("-"));
    }
    void setCurrentTime(const QDateTime &time) override
    {
        PlayerConnection::setCurrentTime(time);
        log << QStringLiteral("currentTime %1").arg(time.toSecsSinceEpoch());
    }
    void setBarType(int type) override
    {
        PlayerConnection::setBarType(type);
        log << QStringLiteral("barType %1").arg(type);
    }
    void setSpan(int span) override { log << QStringLiteral("span %1").arg(span); }
    // Types out of range are pulled into 0 to 2, the indexes of m_bars: -1 gives bar 0 and 5 gives
    // bar 2.
    PlayerBar &bar(int type) override { return m_bars[qBound(0, type, 2)]; }
    int recordFreq() const override { return 0; }
    int freq() const override { return 0; }
    void setFreq(int freq) override { log << QStringLiteral("freq %1").arg(freq); }
    int step() const override { return 0; }
    void setStep(int step) override { log << QStringLiteral("step %1").arg(step); }
    const QString &mask() const override { return m_mask; }
    void setMask(const QString &mask) override
    {
        m_mask = mask;
        log << QStringLiteral("mask ") + mask;
    }
    QString streamUrl() const override { return {}; }
    void parseStatus(const QString &status) override { log << QStringLiteral("status ") + status; }
    void closeStream() override { log << QStringLiteral("closeStream"); }
    void setAutoJump(bool on) override { log << QStringLiteral("autoJump %1").arg(on); }

    // Where the server's player stands and what it does, before its stream has told the cell.
    void standAt(const QDateTime &time, bool playingForward)
    {
        // Written straight to the base fields, so nothing is logged. With playingForward false the
        // player runs in neither direction.
        m_currentTime = time;
        m_playingForward = playingForward;
        m_playingBackward = false;
    }

    // The log from the first entry that starts so.
    QStringList logFrom(const QString &prefix) const
    {
        // Later entries come along whatever they start with: from stop, goTo 5, playForward the
        // prefix "goTo" gives the last two. That prefix also matches goToStart and goToEnd. No
        // match gives an empty list.
        for (int i = 0; i < log.size(); ++i) {
            if (log.at(i).startsWith(prefix))
                return log.mid(i);
        }
        return {};
    }

    QStringList log;
    bool open = false;

private:
    bool m_synchronized = false;
    double m_speed = 1.0;
    int m_barLength = 0;
    OmCameraRef m_ref;
    PlayerBar m_bars[3];
    QString m_mask;
};
