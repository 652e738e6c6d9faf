#include "demoplayerstream.h"

#include "democlip.h"
#include "democlipmaker.h"
#include "localserver/mediapacketwriter.h"

#include <QDateTime>
#include <QProcess>
#include <QTcpSocket>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace {

// An access unit delimiter starts every picture of the encoder's output.
const QByteArray Delimiter("\0\0\1\x09", 4);
constexpr int SubtypeOffset = 5;
constexpr qint64 FrameMicros = 1000000 / DemoClip::FramesPerSecond;
constexpr double StillSeconds = 60.0;

// The recorded time of the segment's picture at `t` seconds, as seconds of the local day.
QString clockExpression(const DemoPlayerStream::Segment &segment)
{
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(segment.start);
    const double local = segment.start / 1000.0 + start.offsetFromUtc();
    QString jumps;
    for (const DemoPlayerStream::Segment::Skip &skip : segment.skips) {
        jumps += QStringLiteral("+gte(t,%1)*%2")
                     .arg(skip.shownMs / 1000.0 / segment.speed, 0, 'f', 3)
                     .arg(skip.skippedMs / 1000.0, 0, 'f', 3);
    }
    return QStringLiteral("mod(%1%2t*%3%4,86400)")
        // A day ahead, so that playing backward over midnight stays positive.
        .arg(std::fmod(local, 86400.0) + 86400.0, 0, 'f', 3)
        .arg(segment.direction < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(segment.direction == 0 ? 0.0 : segment.speed, 0, 'g', 6)
        .arg(jumps);
}

QString clockText(const QString &seconds)
{
    const auto field = [&](const QString &expression) {
        return QStringLiteral("%{eif\\:%1\\:d\\:2}").arg(expression);
    };
    return QLatin1Char('\'') + field(QStringLiteral("floor(%1/3600)").arg(seconds)) + QStringLiteral("\\:")
           + field(QStringLiteral("mod(floor(%1/60),60)").arg(seconds)) + QStringLiteral("\\:")
           + field(QStringLiteral("mod(floor(%1),60)").arg(seconds)) + QLatin1Char('\'');
}

// Magenta ends around the bits, least significant first, white for a one, on black.
QString codeRow(const QString &seconds)
{
    constexpr int cell = DemoPlayerStream::CodeCell;
    constexpr int cells = DemoPlayerStream::CodeBits + 2;
    const int left = DemoClip::Width - DemoPlayerStream::CodeMargin - cells * cell;
    const int top = DemoPlayerStream::CodeMargin;
    QStringList filters;
    filters << QStringLiteral("drawbox=x=%1:y=%2:w=%3:h=%4:color=black:t=fill")
                   .arg(left - 4).arg(top - 4).arg(cells * cell + 8).arg(cell + 8);
    for (const int end : {0, cells - 1})
        filters << QStringLiteral("drawbox=x=%1:y=%2:w=%3:h=%3:color=0xFF00FF:t=fill").arg(left + end * cell).arg(top).arg(cell);
    for (int bit = 0; bit < DemoPlayerStream::CodeBits; ++bit) {
        filters << QStringLiteral("drawbox=x=%1:y=%2:w=%3:h=%3:color=white:t=fill:enable='mod(floor(floor(%4)/%5),2)'")
                       .arg(left + (bit + 1) * cell).arg(top).arg(cell).arg(seconds).arg(1 << bit);
    }
    return filters.join(QLatin1Char(','));
}

} // namespace

DemoPlayerStream::DemoPlayerStream(QTcpSocket *socket, QObject *parent) : QObject(parent), m_socket(socket)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::disconnected, this, &DemoPlayerStream::ended);
    socket->write("HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n"
                  "Cache-Control: no-cache\r\n\r\n");
    // The recorded rate; a player's stream pauses when playback stops, without timing out.
    socket->write(MediaPacketWriter::control("pfreq " + QByteArray::number(DemoClip::FramesPerSecond)));
}

DemoPlayerStream::~DemoPlayerStream()
{
    stopProcess();
}

QStringList DemoPlayerStream::pictureArguments(const Segment &segment)
{
    QStringList arguments = DemoPlayerStream::arguments({segment.source, segment.title, segment.start, 0, 1.0, 0});
    // The encoder's options follow the filters: the picture goes out as one JPEG instead.
    arguments = arguments.mid(0, arguments.indexOf(QStringLiteral("-vf")) + 2);
    arguments.removeAll(QStringLiteral("-re"));
    return arguments + QStringList{"-frames:v", "1", "-f", "image2", "-c:v", "mjpeg", "-q:v", "4", "pipe:1"};
}

QStringList DemoPlayerStream::arguments(const Segment &segment)
{
    const QString source = segment.source.section(QLatin1Char(','), 0, 0);
    QStringList filters;
    if (!segment.source.section(QLatin1Char(','), 1).isEmpty())
        filters << segment.source.section(QLatin1Char(','), 1);
    const QString seconds = clockExpression(segment);
    // The clock stands under the camera's name: the player's date label lies at the picture's foot.
    filters << DemoClipMaker::label(DemoClipMaker::quoted(segment.title), QStringLiteral("x=16:y=16"), 30)
            << DemoClipMaker::label(clockText(seconds), QStringLiteral("x=16:y=70"), 30) << codeRow(seconds);
    // Pictures are made as fast as they are shown. A still picture is shown as a stream of its
    // own for a while: the viewer shows no picture of a stream that stops after a few.
    QStringList arguments{"-hide_banner", "-loglevel", "error", "-re"};
    arguments << "-f" << "lavfi" << "-i"
              << QStringLiteral("%1=size=%2x%3:rate=%4")
                     .arg(source).arg(DemoClip::Width).arg(DemoClip::Height).arg(DemoClip::FramesPerSecond);
    const double duration = segment.direction == 0 ? StillSeconds : segment.length / 1000.0 / segment.speed;
    arguments << "-t" << QString::number(duration, 'f', 3);
    arguments << "-vf" << filters.join(QLatin1Char(','));
    return arguments + DemoClipMaker::encoding()
           + QStringList{"-x264-params", "aud=1:repeat-headers=1", "pipe:1"};
}

void DemoPlayerStream::show(const Segment &segment)
{
    stopProcess();
    m_segment = segment;
    m_buffer.clear();
    m_frames = 0;
    m_process = new QProcess(this);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &DemoPlayerStream::onOutput);
    connect(m_process, &QProcess::finished, this, &DemoPlayerStream::onFinished);
    m_process->start(QStringLiteral("ffmpeg"), arguments(segment));
}

void DemoPlayerStream::stop(qint64 time)
{
    stopProcess();
    m_socket->write(MediaPacketWriter::control("play stop " + QByteArray::number(time)));
}

void DemoPlayerStream::stopProcess()
{
    if (!m_process)
        return;
    m_process->disconnect(this);
    m_process->kill();
    m_process->waitForFinished(1000);
    delete m_process;
    m_process = nullptr;
}

void DemoPlayerStream::onOutput()
{
    m_buffer += m_process->readAllStandardOutput();
    // Every picture but the last is complete: the next one's delimiter follows it.
    // (A picture begins with a delimiter of up to four bytes: the next one lies beyond them.)
    for (qsizetype next = m_buffer.indexOf(Delimiter, 4); next > 0; next = m_buffer.indexOf(Delimiter, 4)) {
        send(m_buffer.left(next));
        m_buffer.remove(0, next);
    }
}

void DemoPlayerStream::onFinished()
{
    if (!m_process)
        return;
    if (m_process->exitStatus() != QProcess::NormalExit || m_process->exitCode() != 0) {
        QTextStream(stdout) << "player: ffmpeg failed: " << QString::fromLocal8Bit(m_process->readAllStandardError()).trimmed()
                            << Qt::endl;
    }
    m_buffer += m_process->readAllStandardOutput();
    if (!m_buffer.isEmpty())
        send(m_buffer);
    m_buffer.clear();
    m_process->deleteLater();
    m_process = nullptr;
    emit segmentEnded();
}

void DemoPlayerStream::send(const QByteArray &accessUnit)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    // Timestamps follow the clock, never closer than a picture apart.
    const qint64 micros = std::max(QDateTime::currentMSecsSinceEpoch() * 1000, m_lastMicros + FrameMicros);
    const QList<QByteArray> packets = MediaPacketWriter::fromAnnexB(
        'H', accessUnit, DemoClip::Width, DemoClip::Height, DemoClip::FramesPerSecond, micros);
    bool sent = false;
    for (const QByteArray &packet : packets) {
        const char subtype = packet.size() > SubtypeOffset ? packet.at(SubtypeOffset) : '\0';
        // The format header and the parameter sets open the stream and every segment.
        if ((subtype == 'H' || subtype == 'S') && m_frames > 0 && m_opened)
            continue;
        m_socket->write(packet);
        sent = sent || subtype == 'I' || subtype == 'P';
    }
    if (!sent)
        return;
    m_opened = true;
    m_lastMicros = micros;
    const qint64 time = m_segment.start
                        + m_segment.direction * qint64(m_frames * m_segment.speed * 1000 / DemoClip::FramesPerSecond);
    // A still picture is told once: its repeats would move the client's cursor back to it
    // after the client has asked for another time.
    const bool told = m_segment.direction == 0 && m_frames > 0;
    ++m_frames;
    if (told)
        return;
    const QByteArray word = m_segment.direction > 0 ? "play forw " : m_segment.direction < 0 ? "play back " : "image 0 ";
    m_socket->write(MediaPacketWriter::control(word + QByteArray::number(time)));
    emit shown(time);
}
