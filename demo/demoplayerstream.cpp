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
// The pattern repeats every ten seconds of recorded time.
constexpr int LoopPictures = 10 * DemoClip::FramesPerSecond;

QString seconds(qint64 ms)
{
    return QString::number(ms / 1000.0, 'f', 3);
}

// The camera's pattern at the segment's recorded times. The loop holds the pattern's first ten
// seconds, backward in reverse; the segment enters it at the picture of its start, leaves out
// its skipped spans, and runs through it at its speed, the output's rate picking the picture of
// each time shown. A still picture is the one picture of its time, repeated.
QString patternFilters(const DemoPlayerStream::Segment &segment)
{
    const int first = int(DemoPlayerStream::pictureOf(segment.start) % LoopPictures);
    QStringList filters{QStringLiteral("format=yuv420p")};
    if (segment.direction == 0) {
        filters << QStringLiteral("trim=start_frame=%1:end_frame=%2").arg(first).arg(first + 1)
                << QStringLiteral("loop=loop=-1:size=1")
                << QStringLiteral("setpts=N/(%1*TB)").arg(DemoClip::FramesPerSecond);
        return filters.join(QLatin1Char(','));
    }
    filters << QStringLiteral("trim=end_frame=%1").arg(LoopPictures);
    if (segment.direction < 0)
        filters << QStringLiteral("reverse");
    filters << QStringLiteral("loop=loop=-1:size=%1").arg(LoopPictures)
            << QStringLiteral("trim=start_frame=%1").arg(segment.direction < 0 ? LoopPictures - 1 - first : first)
            // A fine time base: the speed's division must not round pictures onto one another.
            << QStringLiteral("settb=AVTB") << QStringLiteral("setpts=PTS-STARTPTS");
    if (!segment.skips.isEmpty()) {
        // The skipped spans, in recorded time from the start, go; the pictures after them close up.
        QStringList inside;
        QStringList before;
        qint64 skippedMs = 0;
        for (const DemoPlayerStream::Segment::Skip &skip : segment.skips) {
            const qint64 from = skip.shownMs + skippedMs;
            inside << QStringLiteral("gte(t,%1)*lt(t,%2)").arg(seconds(from), seconds(from + skip.skippedMs));
            before << QStringLiteral("gte(T,%1)*%2").arg(seconds(from + skip.skippedMs), seconds(skip.skippedMs));
            skippedMs += skip.skippedMs;
        }
        filters << QStringLiteral("select='not(%1)'").arg(inside.join(QLatin1Char('+')))
                << QStringLiteral("setpts='PTS-(%1)/TB'").arg(before.join(QLatin1Char('+')));
    }
    filters << QStringLiteral("setpts=PTS/%1").arg(segment.speed, 0, 'g', 6)
            << QStringLiteral("fps=%1:round=up").arg(DemoClip::FramesPerSecond);
    return filters.join(QLatin1Char(','));
}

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

qint64 DemoPlayerStream::pictureOf(qint64 time)
{
    return time * DemoClip::FramesPerSecond / 1000;
}

qint64 DemoPlayerStream::pictureStart(qint64 picture)
{
    return (picture * 1000 + DemoClip::FramesPerSecond - 1) / DemoClip::FramesPerSecond;
}

QStringList DemoPlayerStream::pictureArguments(const Segment &segment)
{
    QStringList arguments =
        DemoPlayerStream::arguments({segment.source, segment.title, segment.start, 0, 1.0, 0}, Pacing::AsMade);
    // The encoder's options follow the filters: the picture goes out as one JPEG instead.
    arguments = arguments.mid(0, arguments.indexOf(QStringLiteral("-vf")) + 2);
    return arguments + QStringList{"-frames:v", "1", "-f", "image2", "-c:v", "mjpeg", "-q:v", "4", "pipe:1"};
}

QStringList DemoPlayerStream::arguments(const Segment &segment, Pacing pacing)
{
    const QString source = segment.source.section(QLatin1Char(','), 0, 0);
    QStringList filters;
    if (!segment.source.section(QLatin1Char(','), 1).isEmpty())
        filters << segment.source.section(QLatin1Char(','), 1);
    filters << patternFilters(segment);
    const QString seconds = clockExpression(segment);
    // The clock stands under the camera's name: the player's date label lies at the picture's foot.
    filters << DemoClipMaker::label(DemoClipMaker::quoted(segment.title), QStringLiteral("x=16:y=16"), 30)
            << DemoClipMaker::label(clockText(seconds), QStringLiteral("x=16:y=70"), 30) << codeRow(seconds);
    // Paced after the pattern: the pictures before the segment's first go by at once. A still
    // picture is shown as a stream of its own for a while: the viewer shows no picture of a
    // stream that stops after a few.
    if (pacing == Pacing::Shown)
        filters << QStringLiteral("realtime");
    // The generated input needs no probing: its first picture goes out at once.
    QStringList arguments{"-hide_banner", "-loglevel", "error", "-probesize", "32", "-analyzeduration", "0"};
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
