/*
 * Plays one camera's recordings for one client: text commands come in over the web socket, and the
 * pictures go out through a separate stream attached later. Commands change the position,
 * direction or speed, and showSegment turns these into the next piece for the stream to show. The
 * stream reports each shown time back, which keeps m_position current, and at the end of a piece
 * onSegmentEnded starts the next one. The direction is 1 forwards, -1 backwards and 0 for a still
 * picture.
 */
#include "demoplayer.h"

#include "democlip.h"
#include "demorecordings.h"

#include <QTextStream>
#include <QWebSocket>

#include <algorithm>

namespace {

// The longest run of pictures one ffmpeg makes; playback goes on with the next one.
constexpr qint64 SegmentMs = 10 * 60 * 1000;
constexpr qint64 FrameMs = 1000 / DemoClip::FramesPerSecond;

} // namespace

DemoPlayer::DemoPlayer(QWebSocket *channel, int id, int cameraId, const Look &look,
                       const DemoRecordings *recordings, QObject *parent)
    : QObject(parent), m_channel(channel), m_id(id), m_cameraId(cameraId), m_look(look), m_recordings(recordings)
{
    channel->setParent(this);
    m_to = recordings->now();
    m_from = m_to - 3600 * 1000;
    // Searched backwards from a minute before now. A negative result means that nothing is
    // recorded there, and showSegment then shows nothing.
    m_position = m_recordings->nextRecorded(m_cameraId, m_to - 60 * 1000, -1);
    connect(channel, &QWebSocket::textMessageReceived, this, &DemoPlayer::onCommand);
    connect(channel, &QWebSocket::disconnected, this, &DemoPlayer::ended);
}

void DemoPlayer::attachStream(DemoPlayerStream *stream)
{
    if (m_stream)
        m_stream->deleteLater();
    m_stream = stream;
    stream->setParent(this);
    connect(stream, &DemoPlayerStream::shown, this, &DemoPlayer::onShown);
    connect(stream, &DemoPlayerStream::segmentEnded, this, &DemoPlayer::onSegmentEnded);
    connect(stream, &DemoPlayerStream::ended, stream, &QObject::deleteLater);
    // Commands may have come before the stream did; they only changed the state, which is shown
    // now.
    showSegment();
}

void DemoPlayer::send(const QString &line)
{
    m_channel->sendTextMessage(line);
}

// A sync speed above 0 wins over the picture rate. Otherwise a freq of twice FramesPerSecond gives
// 2.0, and with both at 0 playback runs at normal speed.
double DemoPlayer::speed() const
{
    if (m_syncSpeed > 0)
        return m_syncSpeed;
    return m_freq > 0 ? double(m_freq) / DemoClip::FramesPerSecond : 1.0;
}

void DemoPlayer::onCommand(const QString &command)
{
    QTextStream(stdout) << "player " << m_id << ": " << command << Qt::endl;
    const QStringList words = command.split(QLatin1Char(' '));
    const QString verb = words.value(0);
    if (verb == QLatin1String("OML")) {
        send(QStringLiteral("id %1").arg(m_id));
        send(QStringLiteral("capabilities timems"));
        send(QStringLiteral("rfreq %1").arg(DemoClip::FramesPerSecond));
        send(QStringLiteral("load"));
    } else if (verb == QLatin1String("init") && words.size() == 7) {
        // "init <bar> <camera> <start s> <end s> <slots> <current ms>"
        m_slots = std::clamp(words.at(5).toInt(), 0, 100000);
        const qint64 from = words.at(3).toLongLong() * 1000;
        const qint64 to = words.at(4).toLongLong() * 1000;
        // The interval applied, which the client's timeline then shows, before its bars.
        if (to > from)
            send(QStringLiteral("span %1 %2").arg(from / 1000).arg(to / 1000));
        setInterval(from, to);
        send(QStringLiteral("init"));
        moveTo(words.at(6).toLongLong());
    } else if (verb == QLatin1String("span")) {
        const qint64 now = m_recordings->now();
        qint64 length = DemoRecordings::HistoryMs;
        if (words.value(1) == QLatin1String("time"))
            length = words.value(2).toLongLong() * 1000;
        else if (words.value(1) == QLatin1String("hour"))
            length = words.value(2).toLongLong() * 3600 * 1000;
        // "span hour 2" gives 7200000 ms, and "span time 5" is raised from 5000 to a minute. An
        // unknown word keeps the whole history.
        length = std::clamp(length, qint64(60 * 1000), DemoRecordings::HistoryMs);
        send(QStringLiteral("span %1 %2").arg((now - length) / 1000).arg(now / 1000));
        setInterval(now - length, now);
    } else if (verb == QLatin1String("timems") || verb == QLatin1String("time")) {
        const qint64 time = words.value(1).toLongLong() * (verb == QLatin1String("time") ? 1000 : 1);
        moveTo(time);
    } else if (command == QLatin1String("play forw")) {
        play(1);
    } else if (command == QLatin1String("play back")) {
        play(-1);
    } else if (command == QLatin1String("play stop")) {
        play(0);
    } else if (command == QLatin1String("play next") || command == QLatin1String("play prev")) {
        // To the start of the next or previous picture, whatever time within its own it stood at.
        m_direction = 0;
        const qint64 picture = DemoPlayerStream::pictureOf(m_position) + (command == QLatin1String("play next") ? 1 : -1);
        moveTo(DemoPlayerStream::pictureStart(picture));
    } else if (verb == QLatin1String("freq")) {
        m_freq = std::clamp(words.value(1).toInt(), 0, 64 * DemoClip::FramesPerSecond);
        // While playing, the segment is started again from the last shown picture at the new
        // speed; when stopped, the value waits for the next play.
        if (m_direction != 0)
            showSegment();
    } else if (verb == QLatin1String("sync")) {
        m_syncSpeed = std::clamp(words.value(1).toDouble(), 0.0, 64.0);
        if (m_direction != 0)
            showSegment();
    }
}

void DemoPlayer::setInterval(qint64 from, qint64 to)
{
    // An empty or reversed interval leaves the former one and its bars in place.
    if (to <= from)
        return;
    m_from = from;
    m_to = to;
    sendBars();
}

void DemoPlayer::sendBars()
{
    if (m_slots <= 0)
        return;
    send(QStringLiteral("bar regul 0 ")
         + QString::fromLatin1(m_recordings->regularBar(m_cameraId, m_from, m_to, m_slots)));
    send(QStringLiteral("bar alarm 0 ")
         + QString::fromLatin1(m_recordings->alarmBar(m_cameraId, m_from, m_to, m_slots)));
    QTextStream(stdout) << "player " << m_id << ": bars sent" << Qt::endl;
}

void DemoPlayer::moveTo(qint64 time)
{
    // A time inside a gap moves on in the direction of play, forwards when stopped. If nothing is
    // recorded that way, the search turns back, so a time after the last recording shows its last
    // picture.
    const qint64 recorded = m_recordings->nextRecorded(m_cameraId, time, m_direction < 0 ? -1 : 1);
    m_position = recorded >= 0 ? recorded : m_recordings->nextRecorded(m_cameraId, time, -1);
    showSegment();
}

void DemoPlayer::play(int direction)
{
    m_direction = direction;
    if (direction == 0 && m_stream)
        m_stream->stop(m_position);
    else
        showSegment();
}

void DemoPlayer::showSegment()
{
    if (!m_stream || m_position < 0)
        return;
    if (m_direction != 0) {
        qint64 run = m_recordings->recordedRun(m_cameraId, m_position, m_direction);
        if (run < FrameMs) {
            // The picture shown is the last before a gap: playback goes on at the gap's other
            // side, and stops only at the end of the recordings.
            const qint64 next = m_recordings->nextRecorded(m_cameraId, m_position + m_direction * run, m_direction);
            if (next >= 0)
                run = m_recordings->recordedRun(m_cameraId, next, m_direction);
            if (next < 0 || run < FrameMs) {
                m_direction = 0;
                m_stream->stop(m_position);
                return;
            }
            m_position = next;
        }
        // A run of 25 minutes is asked for as 10 minutes first; onSegmentEnded then comes back
        // here for the rest.
        m_stream->show({m_look.source, m_look.title, m_position, m_direction, speed(), std::min(SegmentMs, run)});
        return;
    }
    m_stream->show({m_look.source, m_look.title, m_position, 0, speed(), 0});
}

void DemoPlayer::onShown(qint64 time)
{
    m_position = time;
}

void DemoPlayer::onSegmentEnded()
{
    // An end that arrives after a stop must not start playback again.
    if (m_direction == 0)
        return;
    // On over the gap that ended the segment, or stopped at the end of the recordings.
    const qint64 next = m_recordings->nextRecorded(m_cameraId, m_position + m_direction * FrameMs, m_direction);
    if (next < 0) {
        m_direction = 0;
        m_stream->stop(m_position);
        return;
    }
    m_position = next;
    showSegment();
}
