/*
 * Works through a list of requests with up to three ffmpeg processes side by side and keeps the
 * results in memory by key. make() fills the waiting list and calls startNext() once per slot; a
 * process that ends comes back through onProcessFinished(), which loads its file and calls
 * startNext() again, so a slot pulls work until the list is empty. A failure empties the list:
 * processes already running still end in their own time, but no new one starts. The call that
 * finds nothing waiting and nothing running emits finished().
 */
#include "democlipmaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

const QString FontFile = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
// At 15 pictures a second this makes 150 pictures, ten whole key frame intervals of 15.
constexpr int ClipSeconds = 10;

} // namespace

// A text for drawtext between single quotes: the quote itself and the filter's own specials.
QString DemoClipMaker::quoted(QString text)
{
    // Backslashes go first, or those added below for colons and percent signs would be doubled as
    // well. "50%: A" becomes '50\%\: A'.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\''), QLatin1String("\u2019"));
    text.replace(QLatin1Char(':'), QLatin1String("\\:"));
    text.replace(QLatin1Char('%'), QLatin1String("\\%"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString DemoClipMaker::label(const QString &text, const QString &position, int size)
{
    QString font = QFile::exists(FontFile) ? QStringLiteral("fontfile=") + FontFile : QStringLiteral("font=Sans");
    return QStringLiteral("drawtext=%1:text=%2:%3:fontsize=%4:fontcolor=white:box=1:"
                          "boxcolor=black@0.6:boxborderw=8")
        .arg(font, text, position)
        .arg(size);
}

DemoClipMaker::DemoClipMaker(const QString &mediaDir, QObject *parent)
    : QObject(parent), m_mediaDir(mediaDir)
{
}

// When all files are already there, finished() is emitted before this returns, so it has to be
// connected beforehand.
void DemoClipMaker::make(const QList<Request> &requests)
{
    QDir().mkpath(m_mediaDir);
    m_waiting = requests;
    m_error.clear();
    m_done = false;
    for (int i = 0; i < Parallel; ++i)
        startNext();
}

QString DemoClipMaker::pathOf(const Request &request) const
{
    return QDir(m_mediaDir).filePath(request.key + (request.still ? QStringLiteral(".png") : QStringLiteral(".h264")));
}

// The output format is named with "-f" for both kinds, because the part file's name ends in
// ".part-" and the process id, from which ffmpeg could not tell it.
QStringList DemoClipMaker::arguments(const Request &request, const QString &path)
{
    // Only the first comma divides: "testsrc2,hue=s=0,negate" gives the source "testsrc2" and the
    // filters "hue=s=0,negate". A clip appends its own "=size=..." to the source, so there it has
    // to be a bare name, while a still passes it on with its options.
    const QString source = request.source.section(QLatin1Char(','), 0, 0);
    QString filters = request.source.section(QLatin1Char(','), 1);
    if (!filters.isEmpty())
        filters += QLatin1Char(',');
    filters += label(quoted(request.title), QStringLiteral("x=16:y=16"), 30);
    if (request.still) {
        return {"-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", source, "-vf", filters,
                "-frames:v", "1", "-f", "image2", "-c:v", "png", path};
    }
    // The running clock brings its own quotes and bypasses quoted(), which would escape the
    // percent sign and so show the expression as plain text.
    filters += QLatin1Char(',') + label(QStringLiteral("'%{pts\\:hms}'"), QStringLiteral("x=16:y=h-th-16"), 24);
    return QStringList{"-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
            QStringLiteral("%1=size=%2x%3:rate=%4")
                .arg(source).arg(DemoClip::Width).arg(DemoClip::Height).arg(DemoClip::FramesPerSecond),
            "-t", QString::number(ClipSeconds), "-vf", filters}
        + encoding() + QStringList{path};
}

QStringList DemoClipMaker::encoding()
{
    // Baseline without B-frames: pictures go out in the order they are shown. A key frame every
    // second lets a viewer that joins start within a second.
    return {"-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-profile:v",
            "baseline", "-pix_fmt", "yuv420p", "-crf", "28", "-g",
            QString::number(DemoClip::FramesPerSecond), "-bf", "0", "-f", "h264"};
}

// Each server process writes its own part file: two servers started together on one media folder
// (the tests run in parallel) must not write into one file.
QString DemoClipMaker::partPathOf(const Request &request) const
{
    return pathOf(request) + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
}

void DemoClipMaker::startNext()
{
    // A file already on disk is loaded on the spot and the loop goes on, so a slot is used up only
    // by a real process.
    while (!m_waiting.isEmpty()) {
        const Request request = m_waiting.takeFirst();
        if (QFile::exists(pathOf(request))) {
            if (!load(request))
                m_waiting.clear();
            continue;
        }
        auto *process = new QProcess(this);
        process->setProcessChannelMode(QProcess::MergedChannels);
        connect(process, &QProcess::finished, this,
                [this, process, request] { onProcessFinished(process, request); });
        // QProcess does not emit finished() when the program fails to start, so that case is
        // passed on here. A crash reports both signals; letting it through as well would lower
        // m_running twice for one process.
        connect(process, &QProcess::errorOccurred, this, [this, process, request](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                onProcessFinished(process, request);
        });
        // Counted before start(), which may itself report a failure and so lead straight to the
        // decrement.
        ++m_running;
        process->start(QStringLiteral("ffmpeg"), arguments(request, partPathOf(request)));
        return;
    }
    // With an empty list the first of make()'s three calls already gets here; m_done keeps the
    // other two from emitting again.
    if (m_running == 0 && !m_done) {
        m_done = true;
        emit finished(m_error);
    }
}

void DemoClipMaker::onProcessFinished(QProcess *process, const Request &request)
{
    --m_running;
    process->deleteLater();
    const QString part = partPathOf(request);
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0
        || process->error() == QProcess::FailedToStart) {
        m_error = QStringLiteral("ffmpeg could not make the clip %1: %2")
                      .arg(request.key,
                           process->error() == QProcess::FailedToStart
                               ? process->errorString()
                               : QString::fromLocal8Bit(process->readAll()).trimmed());
        QFile::remove(part);
        m_waiting.clear();
    } else {
        // Renamed only once complete, so that a clip cut short is never reused.
        QFile::remove(pathOf(request));
        if (!QFile::rename(part, pathOf(request)) || !load(request))
            m_waiting.clear();
    }
    // Needed after a failure too: the last process to end is the one that gets finished() emitted.
    startNext();
}

bool DemoClipMaker::load(const Request &request)
{
    QFile file(pathOf(request));
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    if (request.still) {
        m_stills.insert(request.key, file.readAll());
        return true;
    }
    const DemoClip clip(file.readAll());
    if (clip.isEmpty()) {
        m_error = QStringLiteral("%1 holds no picture").arg(file.fileName());
        return false;
    }
    m_clips.insert(request.key, clip);
    return true;
}
