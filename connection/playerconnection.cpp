/*
 * Holds the playback state that a concrete channel shares with its users: loading, direction,
 * interval, current time and bar type. The setters for loading, direction and current time store
 * first and emit afterwards, so a directly connected slot already reads the new state. They emit
 * on each call, even when the value stays the same.
 */
#include "connection/playerconnection.h"

PlayerConnection::PlayerConnection(OmConnection *connection, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
{
    registerMetaTypes();
}

void PlayerConnection::registerMetaTypes()
{
    // Registration by name lets these types travel through queued signals. Repeating it for each
    // new channel is harmless.
    qRegisterMetaType<BarType>("BarType");
    qRegisterMetaType<PlayerInterval>("PlayerInterval");
    qRegisterMetaType<PlayerBar>("PlayerBar");
}

bool PlayerConnection::isLoading() const
{
    return m_loading;
}

bool PlayerConnection::isPlaying() const
{
    return m_playingForward || m_playingBackward;
}

bool PlayerConnection::isPlayingForward() const
{
    return m_playingForward;
}

bool PlayerConnection::isPlayingBackward() const
{
    return m_playingBackward;
}

const QDateTime &PlayerConnection::startTime() const
{
    return m_startTime;
}

const QDateTime &PlayerConnection::endTime() const
{
    return m_endTime;
}

void PlayerConnection::setInterval(const QDateTime &start, const QDateTime &end,
                                   const QDateTime &current)
{
    m_startTime = start;
    m_endTime = end;
    // A null time means "keep the position"; the clamp below still moves it if the new interval no
    // longer covers it.
    if (!current.isNull())
        m_currentTime = current;
    clampCurrentTime();
}

const QDateTime &PlayerConnection::currentTime() const
{
    return m_currentTime;
}

void PlayerConnection::setCurrentTime(const QDateTime &time)
{
    m_currentTime = time;
    emit currentTimeChanged(m_currentTime);
}

int PlayerConnection::barType() const
{
    return m_barType;
}

void PlayerConnection::setBarType(int type)
{
    m_barType = type;
}

const char *PlayerConnection::barTypeName(int type) const
{
    switch (type) {
    case RegularBar:
        return "regul";
    case AlarmBar:
        return "alarm";
    case IndexBar:
        return "index";
    default:
        // setBarType takes any int, so a caller must expect null here for a type outside the three
        // bars.
        return nullptr;
    }
}

QString PlayerConnection::errorString() const
{
    return QString();
}

void PlayerConnection::setLoading(bool loading)
{
    m_loading = loading;
    emit isLoadingChanged(m_loading);
}

void PlayerConnection::setStopped()
{
    m_playingForward = false;
    m_playingBackward = false;
    emit isPlayingChanged(false);
}

void PlayerConnection::setPlayingForward(bool playing)
{
    m_playingForward = playing;
    // Starting one direction ends the other before the signal goes out, so listeners do not see
    // both at once.
    if (playing)
        m_playingBackward = false;
    emit isPlayingChanged(playing);
}

void PlayerConnection::setPlayingBackward(bool playing)
{
    m_playingBackward = playing;
    if (playing)
        m_playingForward = false;
    emit isPlayingChanged(playing);
}

// Changes the member directly, without currentTimeChanged. With an interval from 10:00 to 11:00,
// 12:00 becomes 11:00, and a null time becomes 10:00.
void PlayerConnection::clampCurrentTime()
{
    if (m_currentTime.isNull() || m_currentTime < m_startTime)
        m_currentTime = m_startTime;
    else if (m_currentTime >= m_endTime)
        m_currentTime = m_endTime;
}
