// Measures the viewer library on this machine and prints one table: decoder CPU against the
// ffmpeg tool, mosaics of real viewer widgets with either display, stop latency per source kind,
// and (with --soak) a long run with stalls. scripts/bench builds it, makes the clips and runs it
// under its own X server.
#include "benchtable.h"
#include "decoderbench.h"
#include "livestreamserver.h"
#include "localserver/mediapacketwriter.h"
#include "mediapacket.h"
#include "mosaicbench.h"
#include "soakbench.h"
#include "stopbench.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <unistd.h>
#include <map>
#include <memory>

namespace {

// An unreadable file and an empty one both come back as an empty array, so callers have to judge
// the content themselves.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What else ran on the machine: the figures mean little without it.
void addLoad(BenchTable &table, const QString &when)
{
    // The first field of /proc/loadavg is the one-minute average. If the file cannot be read, the
    // value becomes 0.
    const QList<QByteArray> load = readFile("/proc/loadavg").split(' ');
    table.add("machine", "load average over 1 minute, " + when, load.value(0).toDouble(), "",
              QString("%1 cores").arg(QThread::idealThreadCount()));
}

} // namespace

// The program has two roles. Started normally, it runs the chosen benchmarks and starts itself
// again for each mosaic; with --mosaic-rows it is such a child, which runs one mosaic, writes its
// rows to the file and exits. It returns 2 without a clip folder, and 1 when a live stream cannot
// be set up or a child cannot write its rows. A failed mosaic or an unwritable table file is
// reported on stderr and leaves the exit status at 0.
int main(int argc, char **argv)
{
    // Set before anything can open SDL audio; the dummy driver needs no sound device.
    qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Viewer library benchmarks");
    parser.addHelpOption();
    const QCommandLineOption clipsOption("clips", "Folder of the clips scripts/bench makes.", "folder");
    const QCommandLineOption onlyOption("only", "Comma-separated: decoder, stop, mosaic.", "list",
                                        "decoder,stop,mosaic");
    const QCommandLineOption windowOption("window", "Seconds measured per mosaic.", "seconds", "6");
    const QCommandLineOption warmupOption("warmup", "Seconds before a mosaic is measured.", "seconds", "3");
    const QCommandLineOption repeatsOption("repeats", "Runs per decoder figure.", "count", "3");
    const QCommandLineOption stopsOption("stops", "Stops per source kind.", "count", "8");
    const QCommandLineOption heightsOption("mosaic-heights", "Comma-separated stream heights: 720, 1080.",
                                           "list", "720,1080");
    const QCommandLineOption viewersOption("mosaic-viewers", "Comma-separated viewer counts.", "list",
                                           "4,9,16");
    const QCommandLineOption displaysOption("mosaic-displays", "Comma-separated: 0 Qt display, 1 OpenGL.",
                                            "list", "0,1");
    const QCommandLineOption sizeOption("mosaic-size", "Window of the mosaics (the whole X screen).",
                                        "WIDTHxHEIGHT", "1920x1080");
    const QCommandLineOption soakOption("soak", "Only the long run with stalls, for this long.", "minutes");
    const QCommandLineOption soakViewersOption("soak-viewers", "Viewers of the long run.", "count", "4");
    const QCommandLineOption rowsOption("mosaic-rows",
                                        "Runs the mosaics asked for here and writes their rows to the file "
                                        "(each mosaic of the matrix runs in a process of its own this way).",
                                        "file");
    const QCommandLineOption csvOption("csv", "Writes the table as CSV.", "file");
    const QCommandLineOption markdownOption("markdown", "Writes the table as Markdown.", "file");
    parser.addOptions({clipsOption, onlyOption, windowOption, warmupOption, repeatsOption, stopsOption,
                       heightsOption, viewersOption, displaysOption, sizeOption, soakOption, soakViewersOption, rowsOption, csvOption,
                       markdownOption});
    parser.process(app);
    const QDir clips(parser.value(clipsOption));
    // The option is tested by itself because a QDir made from an empty path means the current
    // directory, which exists.
    if (!parser.isSet(clipsOption) || !clips.exists()) {
        std::fprintf(stderr, "viewerbench: --clips FOLDER is needed (scripts/bench makes it)\n");
        return 2;
    }
    // The library's log lines would drown the table.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    // One endless live stream per height, from the clip of that height.
    std::map<int, std::unique_ptr<LiveStreamServer>> servers;
    QList<int> heights;
    for (const QString &text : parser.value(heightsOption).split(',')) {
        // Whatever is not 1080 counts as 720, and repeats are dropped: "720,1080,480" gives 720
        // and 1080.
        const int height = text.trimmed() == "1080" ? 1080 : 720;
        if (!heights.contains(height))
            heights << height;
    }
    // The stop and soak runs use the 720p stream; each mosaic's process streams its own height.
    const QStringList only = parser.value(onlyOption).split(',');
    const bool mosaicProcess = parser.isSet(rowsOption);
    QList<int> streams;
    // A child streams only the first height it is given. The parent needs a stream of its own for
    // the soak or stop runs alone; with --only decoder or --only mosaic the list stays empty and
    // no server is started here.
    if (mosaicProcess)
        streams << heights.value(0, 720);
    else if (parser.isSet(soakOption) || only.contains("stop"))
        streams << 720;
    QList<QByteArray> livePackets;
    for (int height : std::as_const(streams)) {
        const QString clip = clips.filePath(height == 1080 ? "h264_1080p.h264" : "h264_720p.h264");
        const QList<QByteArray> packets = MediaPacketWriter::fromAnnexB(
            'H', readFile(clip), height == 1080 ? 1920 : 1280, quint32(height), 25, 0);
        auto server = std::make_unique<LiveStreamServer>(packets, 25);
        if (!server->isListening() || packets.size() < 3) {
            // Written straight to stderr, since the message handler installed above discards
            // whatever goes through Qt's logging.
            std::fprintf(stderr, "viewerbench: no live stream (clip %s)\n", qPrintable(clip));
            return 1;
        }
        // Kept for the stop benchmark, whose WebSocket server sends these same packets.
        if (height == 720)
            livePackets = packets;
        // The map owns the servers until main returns, so the URLs and references handed to the
        // benchmarks stay good throughout.
        servers[height] = std::move(server);
    }
    // Gives 0 when the variable is not set.
    const pid_t xServer = pid_t(qEnvironmentVariableIntValue("OM_XVFB_PID"));

    BenchTable table;
    // A child leaves the load out, because its rows are added to the parent's table, where the
    // load would then be repeated for every mosaic.
    if (!mosaicProcess)
        addLoad(table, "at the start");
    // A soak run replaces the other benchmarks, whatever --only says.
    if (parser.isSet(soakOption)) {
        SoakBench(table, *servers[720], parser.value(soakViewersOption).toInt()).run(parser.value(soakOption).toInt());
    } else if (mosaicProcess) {
        // "1920x1080" gives 1920 and 1080; a missing or unreadable part becomes 0.
        const QStringList size = parser.value(sizeOption).split('x');
        MosaicBench mosaic(table, xServer, QSize(size.value(0).toInt(), size.value(1).toInt()));
        const int height = streams.first();
        // Display and viewer count are read as single numbers here, as the parent passes them. A
        // list such as "4,9,16" would convert to 0. The two times may be fractions of a second:
        // 0.5 becomes 500 ms.
        mosaic.run(QString::fromLatin1(servers[height]->url()), QString("%1p25").arg(height),
                   parser.value(displaysOption).toInt(), parser.value(viewersOption).toInt(),
                   int(parser.value(warmupOption).toDouble() * 1000),
                   int(parser.value(windowOption).toDouble() * 1000));
        // Leaves before the closing load row, the printed matrix and the CSV and Markdown output,
        // which belong to the parent.
        return table.writeRows(parser.value(rowsOption)) ? 0 : 1;
    } else {
        if (only.contains("decoder")) {
            DecoderBench decoder(table, parser.value(repeatsOption).toInt());
            decoder.run({"H.264", clips.filePath("h264_720p.h264"), VideoCodec::H264, 1280, 720});
            decoder.run({"H.264", clips.filePath("h264_1080p.h264"), VideoCodec::H264, 1920, 1080});
            decoder.run({"H.265", clips.filePath("hevc_720p.hevc"), VideoCodec::H265, 1280, 720});
            decoder.run({"MJPEG", clips.filePath("mjpeg_720p.mjpeg"), VideoCodec::JPEG, 1280, 720});
        }
        // The stream for 720 exists whenever this branch is taken, because the same test on the
        // list put 720 among the streams above.
        if (only.contains("stop"))
            StopBench(table, QString::fromLatin1(servers[720]->url()), livePackets, clips.filePath("h264_720p.mp4"),
                      parser.value(stopsOption).toInt())
                .run();
        if (only.contains("mosaic")) {
            // A process per mosaic: its memory is then that mosaic's alone, with nothing left
            // over from the runs before.
            table.setMatrixHeader(MosaicBench::matrixHeader());
            // The process id keeps two benchmark runs at the same time from sharing one rows file.
            const QString rows = QDir::temp().filePath(QString("viewerbench-%1.rows").arg(getpid()));
            // The children run one after another, so no two mosaics compete for the machine. The
            // default lists give 2 heights x 2 displays x 3 viewer counts, which is 12 processes.
            for (int height : std::as_const(heights)) {
                for (const QString &decoderType : parser.value(displaysOption).split(',')) {
                    for (const QString &viewers : parser.value(viewersOption).split(',')) {
                        QProcess child;
                        child.setProgram(QCoreApplication::applicationFilePath());
                        child.setArguments({"--clips", clips.path(), "--mosaic-heights", QString::number(height),
                                            "--mosaic-displays", decoderType, "--mosaic-viewers", viewers,
                                            "--mosaic-size", parser.value(sizeOption), "--warmup",
                                            parser.value(warmupOption), "--window", parser.value(windowOption),
                                            "--mosaic-rows", rows});
                        // The child's standard output is dropped, as its figures travel through
                        // the rows file; its errors still reach this process's stderr.
                        child.setStandardOutputFile(QProcess::nullDevice());
                        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                        // Without this, a child that wrote nothing could have the previous
                        // mosaic's rows counted as its own.
                        QFile::remove(rows);
                        child.start();
                        // Waits without a time limit. The rows are read only after a clean exit,
                        // and a failure costs just this mosaic: the loops go on with the next.
                        if (!child.waitForFinished(-1) || child.exitCode() != 0 || !table.addRowsFrom(rows))
                            std::fprintf(stderr, "viewerbench: the mosaic of %s x %dp with display %s failed\n",
                                         qPrintable(viewers), height, qPrintable(decoderType));
                    }
                }
            }
            // Removes what the last child left.
            QFile::remove(rows);
        }
    }
    addLoad(table, "at the end");
    table.printMatrix();
    if (parser.isSet(csvOption) && !table.writeCsv(parser.value(csvOption)))
        std::fprintf(stderr, "viewerbench: cannot write %s\n", qPrintable(parser.value(csvOption)));
    if (parser.isSet(markdownOption) && !table.writeMarkdown(parser.value(markdownOption)))
        std::fprintf(stderr, "viewerbench: cannot write %s\n", qPrintable(parser.value(markdownOption)));
    return 0;
}
