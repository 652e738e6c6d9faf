/*
 * Drives a playback channel over a TCP socket: commands leave through _send, and the bytes that
 * come back are cut into lines by _recvLine and acted on by handleAnswer. A new connection sends
 * "OML" and counts as ready once the server answers "load"; then sync and init go out, and the
 * "init" answer brings frequency and step after them. The setters for these values store them
 * first, so a value set while the channel is down is sent when it comes back. Single-shot timers
 * merge quick changes into one command, and a separate timer reopens a lost channel.
 */
#include "connection/legacyplayerconnection.h"

#include "connection/omconnection.h"
#include "model/omcamera.h"
#include "model/omcameras.h"

#include <QDebug>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

namespace {

constexpr char BarTimeProperty[] = "barTime";

// Starting a running timer begins its wait again: with changes at 0, 5 and 8 ms the timeout comes
// once, at about 18 ms, and the slot sends the value stored last.
QTimer *coalescingTimer(QObject *parent)
{
    auto *timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(LegacyPlayerConnection::CoalesceDelayMs);
    return timer;
}

// A time word of a status line: milliseconds since 1970, UTC; unreadable counts as 0.
QDateTime statusTime(const QString &word)
{
    return QDateTime::fromMSecsSinceEpoch(word.toLongLong(), QTimeZone::utc());
}

} // namespace

LegacyPlayerConnection::LegacyPlayerConnection(OmConnection *connection, QObject *parent)
    : PlayerConnection(connection, parent)
    , m_initTimer(coalescingTimer(this))
    , m_freqTimer(coalescingTimer(this))
    , m_stepTimer(coalescingTimer(this))
    , m_syncTimer(coalescingTimer(this))
    , m_gotoTimer(coalescingTimer(this))
{
    // It gets no interval here, unlike the coalescing timers: scheduleReconnect() passes the
    // back-off's next wait at each start.
    m_reconnectTimer = new QTimer(this);
    m_reconnectTimer->setSingleShot(true);

    connect(m_initTimer, &QTimer::timeout, this, &LegacyPlayerConnection::_sendInit);
    connect(m_freqTimer, &QTimer::timeout, this, &LegacyPlayerConnection::_sendFreq);
    connect(m_stepTimer, &QTimer::timeout, this, &LegacyPlayerConnection::_sendStep);
    connect(m_syncTimer, &QTimer::timeout, this, &LegacyPlayerConnection::_sendSync);
    // _sendGoto has two overloads and the timeout carries no time, so the one without arguments is
    // picked; it passes -1, which makes the target be read from the timer's property.
    connect(m_gotoTimer, &QTimer::timeout, this, qOverload<>(&LegacyPlayerConnection::_sendGoto));
    connect(m_reconnectTimer, &QTimer::timeout, this, &LegacyPlayerConnection::reopen);
    // A channel that waited for its server's session opens as soon as the session is back.
    if (connection) {
        connect(connection, &OmConnection::connected, this, [this] {
            // Waits that grew while the server was away no longer apply: should this opening fail,
            // the next one is tried after the first wait again.
            m_backoff.reset();
            reopen();
        });
    }

    connect(&m_socket, &QTcpSocket::connected, this, &LegacyPlayerConnection::_onConnected);
    connect(&m_socket, &QTcpSocket::disconnected, this, &LegacyPlayerConnection::_onDisconnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &LegacyPlayerConnection::_onReadyRead);
    connect(&m_socket, &QTcpSocket::stateChanged, this, &PlayerConnection::stateChanged);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &LegacyPlayerConnection::onSocketError);
}

LegacyPlayerConnection::~LegacyPlayerConnection()
{
    // The socket is closed before this object is gone, without calling back into it.
    m_socket.disconnect(this);
    // abort() closes at once and can emit disconnected(). Were this object still a receiver,
    // _onDisconnected() would run during destruction and arm a reconnection.
    m_socket.abort();
}

bool LegacyPlayerConnection::isOpen() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

bool LegacyPlayerConnection::isReady() const
{
    // An open socket is not enough: the server must also have answered "load" on this connection.
    return isOpen() && m_ready;
}

QAbstractSocket::SocketState LegacyPlayerConnection::state() const
{
    return m_socket.state();
}

QAbstractSocket::SocketError LegacyPlayerConnection::error() const
{
    return m_socket.error();
}

QString LegacyPlayerConnection::errorString() const
{
    return m_socket.errorString();
}

void LegacyPlayerConnection::connectToServer()
{
    // Noted before the early return, so a socket that is still closing is opened again:
    // _onDisconnected() finds the flag set and arms the wait.
    m_reconnect = true;
    if (!m_connection || m_socket.state() != QAbstractSocket::UnconnectedState)
        return;
    const QString host = m_connection->server().url().host(QUrl::FullyDecoded);
    m_socket.connectToHost(host, quint16(m_connection->recordsPort()), QIODevice::ReadWrite,
                           QAbstractSocket::AnyIPProtocol);
}

void LegacyPlayerConnection::disconnectFromServer()
{
    // Cleared before the socket closes, because disconnected() can arrive within
    // disconnectFromHost() and scheduleReconnect() would then arm a wait that undoes this call.
    m_reconnect = false;
    m_reconnectTimer->stop();
    m_socket.disconnectFromHost();
}

void LegacyPlayerConnection::_onConnected()
{
    qDebug().noquote() << logPrefix() + "] Player connected";
    _send("OML");
    emit connected();
}

void LegacyPlayerConnection::_onDisconnected()
{
    qDebug().noquote() << logPrefix() + "] Player disconnected";
    // All of this belongs to the connection that ended. A half-read line left in m_buffer would be
    // joined to the first line of the next connection, and the id goes back to 0 so that the next
    // "id " answer counts as new even if it brings the same number.
    m_ready = false;
    m_playerId = 0;
    m_buffer.clear();
    m_discardingLine = false;
    scheduleReconnect();
    emit disconnected();
}

void LegacyPlayerConnection::onSocketError(QAbstractSocket::SocketError error)
{
    emit errorChanged(error);
    // A failed opening gets no disconnected(); while the channel is meant to be open it is
    // tried again, so that a server restart does not leave the playback stalled.
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        scheduleReconnect();
}

void LegacyPlayerConnection::scheduleReconnect()
{
    // One failure may be told twice (an error, then the end): it arms one wait.
    if (!m_reconnect || isSessionAway() || m_reconnectTimer->isActive())
        return;
    // The back-off is asked only when a wait is really armed, so a loss reported twice uses up one
    // step and not two.
    m_reconnectTimer->start(m_backoff.next());
}

bool LegacyPlayerConnection::isSessionAway() const
{
    return m_connection && m_connection->isReconnecting();
}

// Both the timer and the returning session lead here, and the first one to come opens the channel.
// Stopping the timer drops the wait that the other had pending, and a socket that is already
// connecting or open is left alone.
void LegacyPlayerConnection::reopen()
{
    if (!m_reconnect || isSessionAway() || state() != QAbstractSocket::UnconnectedState)
        return;
    m_reconnectTimer->stop();
    connectToServer();
}

void LegacyPlayerConnection::_onReadyRead()
{
    // Empty lines (two terminators in a row) are skipped; reading goes on while bytes remain.
    while (m_socket.bytesAvailable() > 0) {
        // An empty result also means that the bytes ran out in the middle of a line. The part read
        // so far stays in m_buffer until the next readyRead, and the loop condition ends the
        // reading.
        const QString line = _recvLine();
        if (line.isEmpty())
            continue;
        qDebug().noquote() << logPrefix() + "] Player input -" << line;
        handleAnswer(line);
    }
}

QString LegacyPlayerConnection::_recvLine()
{
    // A line may arrive in pieces: after "bar al" this returns an empty string, and when "arm" and
    // a terminator follow, the next call returns "bar alarm".
    char c = 0;
    while (m_socket.getChar(&c)) {
        if (c == '\0' || c == '\n') {
            // The terminator ends the dropped line too, so the flag is copied and cleared before
            // returning. The dropped line comes out empty, which _onReadyRead() skips, and the
            // line after it is read normally.
            const bool discarded = m_discardingLine;
            m_discardingLine = false;
            const QString line = m_buffer;
            m_buffer.clear();
            return discarded ? QString() : line;
        }
        if (m_discardingLine)
            continue;
        // Tested before the append, so a line of exactly MaxLineLength characters still passes.
        // One more character drops the whole line, so that no cut-off answer is acted on.
        if (m_buffer.size() >= MaxLineLength) {
            qWarning().noquote() << logPrefix() + "] Player input line too long, dropped";
            m_buffer.clear();
            m_discardingLine = true;
            continue;
        }
        m_buffer.append(QLatin1Char(c));
    }
    return QString();
}

void LegacyPlayerConnection::_send(const QByteArray &data)
{
    // Without a connection the command is dropped, not queued. Sync, interval, frequency and step
    // are kept in members and sent again by onLoaded() and onInitApplied().
    if (!isOpen())
        return;
    qDebug().noquote() << logPrefix() + "] Player output -" << QString::fromLatin1(data);
    m_socket.write(data);
    // The NUL ends the command. Its length is given because write() without one would take "\0"
    // for an empty string and send nothing.
    m_socket.write("\0", 1);
    m_socket.flush();
}

void LegacyPlayerConnection::_send(const QString &data)
{
    _send(data.toLatin1());
}

void LegacyPlayerConnection::_send(const char *data)
{
    _send(QByteArray(data));
}

void LegacyPlayerConnection::_sendSync()
{
    // Turning synchronization off sends 0 but keeps m_syncSpeed, so turning it on again restores
    // the earlier speed.
    if (m_synchronized)
        _send("sync " + syncSpeedText(m_syncSpeed));
    else
        _send("sync 0");
}

void LegacyPlayerConnection::_sendInit()
{
    // A change made before "load" is not lost by returning here: onLoaded() calls this method with
    // the values current by then.
    if (!m_ready)
        return;
    // The interval goes in seconds and the current time in milliseconds. Camera 4, one hour and a
    // bar length of 800 give a command ending in "4 1600000000 1600003600 800 1600000000000".
    const QByteArray command = QByteArray("init ") + barTypeName(m_barType) + ' '
                               + QByteArray::number(camera().id()) + ' '
                               + QByteArray::number(m_startTime.toSecsSinceEpoch()) + ' '
                               + QByteArray::number(m_endTime.toSecsSinceEpoch()) + ' '
                               + QByteArray::number(bar(m_barType).size()) + ' '
                               + QByteArray::number(m_currentTime.toMSecsSinceEpoch());
    _send(command);
    // The loading state lasts until the server answers "init", see onInitApplied().
    setLoading(true);
}

void LegacyPlayerConnection::_sendFreq()
{
    if (!m_ready)
        return;
    // A frequency of 0 means that none was chosen, and the recorded one from the "rfreq" answer
    // stands in: with m_freq 0 and m_recordFreq 25 the command is "freq 25". If both are 0,
    // nothing is sent.
    const int f = m_freq > 0 ? m_freq : m_recordFreq;
    if (f > 0)
        _send("freq " + QByteArray::number(f));
}

void LegacyPlayerConnection::_sendStep()
{
    if (m_ready)
        _send("step " + QByteArray::number(m_step));
}

void LegacyPlayerConnection::_sendGoto(qlonglong t)
{
    // A negative argument asks for the time that goTo() left on the timer.
    if (t < 0)
        t = m_gotoTimer->property(BarTimeProperty).toDateTime().toMSecsSinceEpoch();
    // Milliseconds are used once the server has listed "timems" among its capabilities. Otherwise
    // the division drops the fraction: 1600000000999 goes out as "time 1600000000".
    if (m_millisecond)
        _send("timems " + QByteArray::number(t));
    else
        _send("time " + QByteArray::number(t / 1000));
}

void LegacyPlayerConnection::_sendGoto()
{
    _sendGoto(-1);
}

void LegacyPlayerConnection::playForward()
{
    _send("play forw");
}

void LegacyPlayerConnection::playNext()
{
    _send("play next");
}

void LegacyPlayerConnection::playBackward()
{
    _send("play back");
}

void LegacyPlayerConnection::playPrevious()
{
    _send("play prev");
}

void LegacyPlayerConnection::stop()
{
    _send("play stop");
}

void LegacyPlayerConnection::goTo(const QDateTime &time)
{
    // The target travels as a property of the timer. Each call overwrites it and restarts the
    // wait, so while a position is being dragged only the place where it rests is sent.
    m_gotoTimer->setProperty(BarTimeProperty, time);
    m_gotoTimer->start();
}

void LegacyPlayerConnection::goToStart()
{
    _sendGoto(m_startTime.toMSecsSinceEpoch());
}

void LegacyPlayerConnection::goToEnd()
{
    _sendGoto(m_endTime.toMSecsSinceEpoch());
}

bool LegacyPlayerConnection::isSynchronized() const
{
    return m_synchronized;
}

void LegacyPlayerConnection::setSynchronized(bool synchronized)
{
    m_synchronized = synchronized;
    // Before the channel is ready the flag is only stored; onLoaded() sends it.
    if (m_ready)
        _sendSync();
}

double LegacyPlayerConnection::syncSpeed() const
{
    return m_syncSpeed;
}

void LegacyPlayerConnection::setSyncSpeed(double speed)
{
    m_syncSpeed = speed;
    if (m_ready)
        m_syncTimer->start();
}

int LegacyPlayerConnection::barLength() const
{
    return m_bars[RegularBar].size();
}

void LegacyPlayerConnection::setBarLength(int length)
{
    // The bars share one length, which barLength() reads from the regular one. The server learns
    // it as a word of the init command, so a new length needs a new init.
    for (PlayerBar &bar : m_bars)
        bar.reset(length);
    m_initTimer->start();
}

OmCamera LegacyPlayerConnection::camera() const
{
    // Looked up at each call instead of being kept, because the connection may replace its camera
    // list. Without a connection or a list an empty camera is returned.
    OmCameras *cameras = m_connection ? m_connection->cameras() : nullptr;
    return cameras ? cameras->get(m_cameraRef) : OmCamera();
}

const OmCameraRef &LegacyPlayerConnection::cameraRef() const
{
    return m_cameraRef;
}

void LegacyPlayerConnection::keepCameraRef(const OmCameraRef &ref)
{
    m_cameraRef = ref;
    m_cameraName = camera().name();
}

void LegacyPlayerConnection::setCameraRef(const OmCameraRef &ref)
{
    keepCameraRef(ref);
    // The camera changes by way of a new connection: the disconnect arms the reconnection, and the
    // init after the next "load" carries the new camera's id. m_reconnect is not touched, so a
    // channel that was meant to stay closed does.
    m_socket.disconnectFromHost();
    // An opening still under way ends without disconnected(): reopen for the new camera anyway.
    if (m_socket.state() == QAbstractSocket::UnconnectedState)
        scheduleReconnect();
}

void LegacyPlayerConnection::setInterval(const QDateTime &start, const QDateTime &end,
                                         const QDateTime &current)
{
    PlayerConnection::setInterval(start, end, current);
    m_initTimer->start();
}

QByteArray LegacyPlayerConnection::spanCommand(int interval, int utcOffsetSeconds)
{
    // The offset goes in minutes with its sign turned. At UTC+2 it is 7200 s, 7200 / 60 = 120, so
    // the word is -120 and interval 9 gives "span hour 24 -120".
    const QByteArray offsetWord = QByteArray::number(-(utcOffsetSeconds / 60));
    switch (interval) {
    case 1:
        return "span time 60";
    case 2:
        return "span time 300";
    case 3:
        return "span time 900";
    case 4:
        return "span time 1800";
    case 5:
        return "span time 3600";
    case 6:
        return "span hour 3 " + offsetWord;
    case 7:
        return "span hour 6 " + offsetWord;
    case 8:
        return "span hour 12 " + offsetWord;
    case 9:
        return "span hour 24 " + offsetWord;
    case 11:
        return "span all";
    // The value 10 ends here as well, like anything outside 1 to 11.
    default:
        return QByteArray();
    }
}

void LegacyPlayerConnection::setSpan(int interval)
{
    // The offset is the one in force at the moment of the call, daylight saving included; without
    // a connection UTC is assumed.
    const int offset = m_connection
                           ? m_connection->timeZone().offsetFromUtc(QDateTime::currentDateTimeUtc())
                           : 0;
    _send(spanCommand(interval, offset));
}

void LegacyPlayerConnection::setBarType(int type)
{
    // Checked before the type is stored, because _sendInit() builds its command from the word of
    // m_barType and needs one.
    const char *word = barTypeName(type);
    if (!word) {
        qWarning().noquote() << logPrefix() + "] Player bar type" << type << "unknown, not sent";
        return;
    }
    PlayerConnection::setBarType(type);
    _send(QByteArray("type ") + word + ' ' + QByteArray::number(m_currentTime.toMSecsSinceEpoch()));
}

PlayerBar &LegacyPlayerConnection::bar(int type)
{
    if (type >= RegularBar && type <= IndexBar)
        return m_bars[type];
    // Callers pass bar types only; anything else gets a bar of its own, never a real one.
    m_outOfRangeBar.reset(0);
    return m_outOfRangeBar;
}

int LegacyPlayerConnection::recordFreq() const
{
    return m_recordFreq;
}

int LegacyPlayerConnection::freq() const
{
    return m_freq;
}

void LegacyPlayerConnection::setFreq(int freq)
{
    m_freq = freq;
    m_freqTimer->start();
}

int LegacyPlayerConnection::step() const
{
    return m_step;
}

void LegacyPlayerConnection::setStep(int step)
{
    m_step = step;
    m_stepTimer->start();
}

const QString &LegacyPlayerConnection::mask() const
{
    return m_mask;
}

void LegacyPlayerConnection::setMask(const QString &mask)
{
    // A terminator inside the mask would end the command and start another one.
    for (const QChar c : mask) {
        if (c == QLatin1Char('\0') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            qWarning().noquote() << logPrefix() + "] Player mask refused: it holds a line end";
            return;
        }
    }
    m_mask = mask;
    _send("mask " + m_mask.toLatin1());
}

QString LegacyPlayerConnection::streamUrl() const
{
    // The id comes from the server's "id " answer, so there is no address before that answer or
    // after a disconnect. For id 7 the address ends in "/p?id=7".
    if (m_playerId <= 0 || !m_connection)
        return QString();
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_connection->server().url().host(QUrl::FullyDecoded));
    url.setPort(m_connection->recordsPort());
    url.setPath(QStringLiteral("/p"));
    url.setQuery(QStringLiteral("id=%1").arg(m_playerId));
    return url.toString();
}

void LegacyPlayerConnection::parseStatus(const QString &status)
{
    qDebug().noquote() << logPrefix() + "] Player status input -" << status;
    // A status line comes with every picture: the log gets a line only when the playing state
    // changes.
    const int before = playingState();
    // The time is the third word in all four kinds of line: "play forw 1600000000123" splits into
    // three. The two playing lines need exactly three words for it, the others accept more; with
    // too few, the time stays as it was.
    const QStringList words = status.split(QLatin1Char(' '));
    if (status.startsWith(QLatin1String("play forw "))) {
        if (!m_playingForward)
            setPlayingForward(true);
        if (words.size() == 3)
            setCurrentTime(statusTime(words.at(2)));
    } else if (status.startsWith(QLatin1String("play back "))) {
        if (!m_playingBackward)
            setPlayingBackward(true);
        if (words.size() == 3)
            setCurrentTime(statusTime(words.at(2)));
    } else if (status.startsWith(QLatin1String("play stop"))) {
        setStopped();
        if (words.size() >= 3)
            setCurrentTime(statusTime(words.at(2)));
    } else if (status.startsWith(QLatin1String("image "))) {
        if (words.size() >= 3)
            setCurrentTime(statusTime(words.at(2)));
    } else {
        // Lines of another kind leave before the back-off is reset, so they do not count as a sign
        // that the stream plays.
        return;
    }
    // The stream plays: a later loss is tried again from the first wait.
    m_backoff.reset();
    const int after = playingState();
    if (after != before) {
        const char *state = after > 0 ? "plays forward" : after < 0 ? "plays backward" : "stopped";
        qInfo().noquote() << logPrefix() + "] Player" << state << "at"
                          << m_currentTime.toUTC().toString(Qt::ISODateWithMs);
    }
}

int LegacyPlayerConnection::playingState() const
{
    return m_playingForward ? 1 : m_playingBackward ? -1 : 0;
}

void LegacyPlayerConnection::closeStream()
{
    qDebug().noquote() << logPrefix() + "] Player stream closed";
    // Set, where disconnectFromServer() clears it: a stream closed here is meant to be opened
    // again.
    m_reconnect = true;
    m_socket.disconnectFromHost();
    // A socket that was already closed sends no disconnected(), so the wait is armed here. If the
    // disconnect has just armed it, scheduleReconnect() finds the timer active and does nothing.
    if (m_socket.state() == QAbstractSocket::UnconnectedState)
        scheduleReconnect();
}

void LegacyPlayerConnection::setAutoJump(bool autoJump)
{
    _send(autoJump ? "autojump on" : "autojump off");
}

QByteArray LegacyPlayerConnection::syncSpeedText(double speed)
{
    // Gives "1.5" for 1.5, "2" for 2.0 and "0.333333" for a third.
    return QByteArray::number(speed, 'g', 6);
}

QString LegacyPlayerConnection::logPrefix() const
{
    // Holds the opening bracket only; callers close it with the start of their text, which makes
    // "[Door] Player connected" for a camera named Door.
    return QLatin1Char('[') + m_cameraName;
}

void LegacyPlayerConnection::handleAnswer(const QString &line)
{
    if (line.startsWith(QLatin1String("id "))) {
        const int id = line.mid(3).toInt();
        // A repeated id announces nothing. Text that is no number reads as 0, for which
        // streamUrl() is empty.
        if (id != m_playerId) {
            m_playerId = id;
            emit streamUrlAvailable(streamUrl());
        }
    } else if (line == QLatin1String("load")) {
        onLoaded();
    } else if (line == QLatin1String("bar regul") || line.startsWith(QLatin1String("bar regul "))) {
        // The bar answers are matched as the bare words or with a space after them, so a longer
        // word that merely begins the same way is not mistaken for one.
        handleBarAnswer(RegularBar, line);
    } else if (line == QLatin1String("bar alarm") || line.startsWith(QLatin1String("bar alarm "))) {
        handleBarAnswer(AlarmBar, line);
    } else if (line == QLatin1String("bar index") || line.startsWith(QLatin1String("bar index "))) {
        handleBarAnswer(IndexBar, line);
    } else if (line == QLatin1String("init")) {
        onInitApplied();
    } else if (line.startsWith(QLatin1String("rfreq "))) {
        m_recordFreq = line.mid(6).toInt();
        emit recordFreqChanged(m_recordFreq);
    } else if (line.startsWith(QLatin1String("span "))) {
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.size() != 3)
            return;
        const QDateTime start = QDateTime::fromSecsSinceEpoch(words.at(1).toUInt(), QTimeZone::utc());
        const QDateTime end = QDateTime::fromSecsSinceEpoch(words.at(2).toUInt(), QTimeZone::utc());
        // The answer names only the two ends, so a null time is passed as the current one.
        setInterval(start, end, QDateTime());
        // An interval that the server set is not sent back to it.
        m_initTimer->stop();
        emit intervalChanged(m_startTime, m_endTime);
    } else if (line.startsWith(QLatin1String("capabilities "))) {
        if (line.contains(QLatin1String("timems")))
            m_millisecond = true;
    }
}

void LegacyPlayerConnection::handleBarAnswer(int type, const QString &line)
{
    PlayerBar &target = m_bars[type];
    const QStringList words = line.split(QLatin1Char(' '));
    // The word count tells the cases apart: "bar alarm" alone empties the bar, four words bring a
    // number and the data for update(), and any other count is ignored.
    if (words.size() == 2) {
        target.clear();
        return;
    }
    if (words.size() != 4)
        return;
    target.update(words.at(2).toInt(), words.at(3).toLatin1());
    emit barDataChanged(BarType(type), target);
}

void LegacyPlayerConnection::onLoaded()
{
    // Set first, since _sendInit() returns without sending while the flag is false and slots of
    // ready() may ask for it.
    m_ready = true;
    emit ready();
    _sendSync();
    _sendInit();
}

void LegacyPlayerConnection::onInitApplied()
{
    // Frequency and step follow the init answer, and only if they differ from their starting
    // values 0 and 1.
    if (m_freq > 0)
        _sendFreq();
    if (m_step > 1)
        _sendStep();
    setLoading(false);
    // Judged by the bar lines received up to this answer: a synchronized player with nothing in
    // its regular bar moves on to the alarm bar.
    if (m_synchronized && m_barType == RegularBar && m_bars[RegularBar].isEmpty())
        setBarType(AlarmBar);
}
