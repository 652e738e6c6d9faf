// The export road end to end through the real client: a camera of the demo's 2 x 2 mosaic goes
// to player mode; the operator narrows its timeline to 30 s by Shift selections and the
// timeline's "Zoom in", exports that interval from the cell's export button, keeps a duplicate
// on the server and downloads it: the file is a video of 30 s. The server menu's browse windows
// then list the export, the sequence protected from the same cell, and a snapshot taken of it:
// their rows read the camera's name (and the kind of recording) on the screen.
#include "democatalogue.h"
#include "demoroad.h"
#include "omtest.h"
#include "pictureclock.h"
#include "screentext.h"
#include "timelinestrip.h"
#include "xdisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

constexpr int GroupId = 1;
const QSize ScreenSize(1280, 800);
constexpr int ClientMs = 20000;
// A player's first picture waits for the channel, the stream and an ffmpeg start.
constexpr int PictureMs = 30000;
constexpr int ExportSeconds = 30;
// ffmpeg makes the 30 s file faster than they play; a busy machine takes longer.
constexpr int ExportMs = 60000;
// The focused cell's title.
const QRgb FocusedTitle = qRgb(149, 195, 194);
// The records cell's header buttons from the right: menu, enlarge, snapshot, metadata, export.
constexpr int SnapshotButton = 2;
constexpr int ExportButton = 4;
// The server tree's menu button, in the window.
const QPoint ServerMenuButton(15, 37);
// A selection keeps this far from the strip's ends.
constexpr int Margin = 8;
// The cursor's handle and its line hide the bar this far right of the cursor.
constexpr int HandleWidth = 6;

bool near(QRgb pixel, QRgb colour, int tolerance = 12)
{
    return std::abs(qRed(pixel) - qRed(colour)) < tolerance && std::abs(qGreen(pixel) - qGreen(colour)) < tolerance
        && std::abs(qBlue(pixel) - qBlue(colour)) < tolerance;
}

} // namespace

class TestExportRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void exportRoad();

private:
    struct Interval
    {
        qint64 begin = -1; // s
        qint64 end = -1;
        qint64 length() const { return end - begin; }
    };
    void saveScreen(const QString &name);
    QImage grab() const;
    QString clientOutput() const;
    // The last interval the records cell asked its player for.
    Interval shownInterval() const;
    int countInClient(const QString &text) const;
    // The first match of `pattern` in the server's output, waiting for one.
    QRegularExpressionMatch waitForServer(const QString &pattern, int timeoutMs);
    TimelineStrip strip() const;
    // A window of the client that was not there before; a null id without, within `timeoutMs`.
    XDisplay::Window waitForNewWindow(const QSet<quint32> &before, int timeoutMs, const QString &title = QString());
    QSet<quint32> windowIds() const;
    // Takes the window's place on the screen now: the window manager may still be placing it.
    void refresh(XDisplay::Window *window) const;
    // Narrows the shown interval to `seconds` from the cursor by a Shift selection and the
    // timeline's menu entry "Zoom in"; false when the client did not take it.
    bool zoomIn(qint64 seconds);
    // Clicks the records cell's header button `fromRight` (0 the rightmost).
    bool clickHeaderButton(int fromRight);
    // Opens a browse window from the server tree's server menu: entry `entry` (from 0).
    bool openBrowseWindow(int entry, const QString &title, XDisplay::Window *window);
    // Waits for a picture with its recorded clock in the records cell.
    bool waitForPicture();
    // Opens a browse window and waits for its list to read each of `phrases`.
    bool lists(int entry, const QString &title, const QStringList &phrases);
    // Clicks the lowest right button of a dialog (its "Ok").
    bool clickDialogButton(const XDisplay::Window &dialog);
    // What a browse window's list of results reads: the words under its comment field. False
    // when the window shows no comment field.
    bool listedWords(const XDisplay::Window &window, QList<ScreenText::Word> *words) const;

    QTemporaryDir m_home;
    XDisplay m_display;
    QProcess m_client;
    DemoRoad::ServerProcess m_server;
    XDisplay::Window m_window;
};

void TestExportRoad::initTestCase()
{
    QVERIFY2(m_display.isOpen(), "The test's X server cannot be reached.");
    QVERIFY(QFile::exists(DemoRoad::binary(QStringLiteral("omclient"))));
    QVERIFY(m_home.isValid());
}

void TestExportRoad::cleanup()
{
    DemoRoad::stopClient(m_client);
    m_server.stop();
}

void TestExportRoad::saveScreen(const QString &name)
{
    DemoRoad::saveScreen(QStringLiteral("exportroad"), name, m_server, m_home.path());
}

QImage TestExportRoad::grab() const
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

QString TestExportRoad::clientOutput() const
{
    QFile file(QDir(m_home.path()).filePath(QStringLiteral("client-output.txt")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

TestExportRoad::Interval TestExportRoad::shownInterval() const
{
    // "init <bar> <camera> <begin s> <end s> <slots> <cursor ms>"
    static const QRegularExpression init(QStringLiteral("Player output - init \\w+ \\d+ (\\d+) (\\d+) "));
    Interval interval;
    const QString output = clientOutput();
    for (auto it = init.globalMatch(output); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        interval.begin = match.captured(1).toLongLong();
        interval.end = match.captured(2).toLongLong();
    }
    return interval;
}

int TestExportRoad::countInClient(const QString &text) const
{
    return int(clientOutput().count(text));
}

QRegularExpressionMatch TestExportRoad::waitForServer(const QString &pattern, int timeoutMs)
{
    const QRegularExpression expression(pattern);
    QElapsedTimer clock;
    clock.start();
    QRegularExpressionMatch match;
    while (!(match = expression.match(QString::fromLatin1(m_server.output()))).hasMatch() && clock.elapsed() < timeoutMs)
        QTest::qWait(100);
    return match;
}

TimelineStrip TestExportRoad::strip() const
{
    return TimelineStrip::read(grab(), m_window.geometry);
}

QSet<quint32> TestExportRoad::windowIds() const
{
    QSet<quint32> ids;
    for (const XDisplay::Window &window : m_display.windowsOf(m_client.processId()))
        ids.insert(window.id);
    return ids;
}

void TestExportRoad::refresh(XDisplay::Window *window) const
{
    for (const XDisplay::Window &candidate : m_display.windowsOf(m_client.processId())) {
        if (candidate.id == window->id)
            window->geometry = candidate.geometry;
    }
}

XDisplay::Window TestExportRoad::waitForNewWindow(const QSet<quint32> &before, int timeoutMs, const QString &title)
{
    QElapsedTimer clock;
    clock.start();
    do {
        for (const XDisplay::Window &window : m_display.windowsOf(m_client.processId())) {
            if (!before.contains(window.id) && window.title.contains(title))
                return window;
        }
        QTest::qWait(100);
    } while (clock.elapsed() < timeoutMs && m_client.state() == QProcess::Running);
    return XDisplay::Window();
}

bool TestExportRoad::zoomIn(qint64 seconds)
{
    const Interval interval = shownInterval();
    TimelineStrip bars = strip();
    if (interval.length() <= 0 || bars.y < 0)
        return false;
    // At an end of the strip the cursor's handle is drawn off its time, and the selection needs
    // room on its right; the selected time is to be recorded (a gap of the camera's recordings
    // may fill a whole zoomed interval). Otherwise the cursor goes to recorded time near the
    // middle first, with the selection's pixels recorded after it.
    const QPoint origin = m_window.geometry.topLeft();
    const auto placed = [](const TimelineStrip &strip, int pixels) {
        if (strip.cursor < strip.left + Margin || strip.cursor + pixels > strip.right - Margin)
            return false;
        // The handle covers the bar where it stands.
        for (int x = strip.cursor + HandleWidth; x <= strip.cursor + pixels; ++x) {
            if (!strip.recorded.at(x - strip.left))
                return false;
        }
        return true;
    };
    int pixels = int((seconds * bars.width() + interval.length() / 2) / interval.length());
    if (!placed(bars, pixels)) {
        const int centre = bars.recordedNear(bars.left + bars.width() / 2 + pixels / 2, pixels / 2 + Margin);
        if (centre < 0 || !m_display.click(m_window.id, QPoint(centre - pixels / 2, bars.y) - origin))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (!placed(bars = strip(), pixels) && clock.elapsed() < ClientMs)
            QTest::qWait(100);
        if (!placed(bars, pixels))
            return false;
        // The handle stops where the player put the cursor.
        QTest::qWait(500);
        bars = strip();
        pixels = int((seconds * bars.width() + interval.length() / 2) / interval.length());
    }
    // The selection runs from the cursor's centre to the pointer.
    const QPoint to(qMin(bars.cursor + pixels, bars.right), bars.y);
    const QSet<quint32> before = windowIds();
    if (!m_display.holdShift(m_window.id, true) || !m_display.hover(m_window.id, to - origin))
        return false;
    QTest::qWait(300);
    const bool clicked = m_display.click(m_window.id, to - origin, false, XDisplay::Button::Right);
    m_display.holdShift(m_window.id, false);
    // The timeline's menu: "Zoom in" is its first entry.
    const XDisplay::Window menu = waitForNewWindow(before, ClientMs);
    if (!clicked || menu.id == 0)
        return false;
    const int inits = countInClient(QStringLiteral("Player output - init"));
    const int answers = countInClient(QStringLiteral("Player input - init"));
    if (!m_display.click(menu.id, QPoint(menu.geometry.width() / 2, menu.geometry.height() / 6)))
        return false;
    QElapsedTimer clock;
    clock.start();
    // The server answers with the new interval's bars, then its "init": on a busy machine that
    // takes seconds, and until then the strip still shows the bars of the interval before.
    while ((countInClient(QStringLiteral("Player output - init")) == inits
            || countInClient(QStringLiteral("Player input - init")) == answers)
           && clock.elapsed() < ClientMs)
        QTest::qWait(100);
    QTest::qWait(500);
    return countInClient(QStringLiteral("Player output - init")) > inits
           && countInClient(QStringLiteral("Player input - init")) > answers;
}

bool TestExportRoad::clickHeaderButton(int fromRight)
{
    // The records cell's header: the rows of its title, at the top of the cell, marked while the
    // cell has the focus, which a click on its picture gives it.
    const QRect &window = m_window.geometry;
    const TimelineStrip bars = strip();
    if (bars.y < 0 || !m_display.click(m_window.id, QPoint(bars.left + bars.width() / 2, bars.y / 2) - window.topLeft()))
        return false;
    // The mark comes with the client's next paint, which a busy machine may hold back.
    QImage screen;
    int top = -1;
    int bottom = -1;
    QElapsedTimer marking;
    marking.start();
    do {
        QTest::qWait(200);
        screen = grab();
        top = -1;
        bottom = -1;
        for (int y = window.top(); y < bars.y; ++y) {
            int titled = 0;
            for (int x = bars.left; x < bars.left + 200 && x <= window.right(); ++x)
                titled += near(screen.pixel(x, y), FocusedTitle) ? 1 : 0;
            if (titled >= 15) {
                top = top < 0 ? y : top;
                bottom = y;
            } else if (top >= 0 && bottom - top >= 8) {
                break;
            } else {
                top = -1;
            }
        }
    } while ((top < 0 || bottom - top < 8) && marking.elapsed() < ClientMs);
    if (top < 0 || bottom - top < 8)
        return false;
    // Its buttons are glyphs, light on the header's dark ground (a disabled one dimmer), from its
    // right end leftwards.
    const int y = (top + bottom) / 2;
    QList<int> centres;
    int runEnd = -1;
    int gap = 0;
    for (int x = bars.right; x > bars.left + 200; --x) {
        bool light = false;
        for (int dy = -4; dy <= 4 && !light; ++dy)
            light = qGray(screen.pixel(x, y + dy)) > 110;
        if (light) {
            runEnd = runEnd < 0 ? x : runEnd;
            gap = 0;
        } else if (runEnd >= 0 && ++gap > 6) {
            centres.append((runEnd + x + gap) / 2);
            runEnd = -1;
        }
    }
    if (centres.size() <= fromRight)
        return false;
    return m_display.click(m_window.id, QPoint(centres.at(fromRight), y) - window.topLeft());
}

bool TestExportRoad::openBrowseWindow(int entry, const QString &title, XDisplay::Window *window)
{
    // The client's log line of the answer to each window's search, by the window's entry.
    static const QHash<int, QString> answers{{1, QStringLiteral("GET /api/v1.1/exports => ")},
                                             {2, QStringLiteral("get /api/v1.2/precords => ")},
                                             {3, QStringLiteral("GET /api/v1.1/snapshots => ")}};
    const QString answer = answers.value(entry);
    const int answered = countInClient(answer);
    // The server menu behind the glyph button at the top left of the server tree.
    const QSet<quint32> before = windowIds();
    if (!m_display.click(m_window.id, ServerMenuButton))
        return false;
    const XDisplay::Window menu = waitForNewWindow(before, ClientMs);
    if (menu.id == 0)
        return false;
    QTest::qWait(300);
    for (int down = 0; down <= entry; ++down) {
        m_display.typeKey(menu.id, XDisplay::Key::Down);
        QTest::qWait(100);
    }
    m_display.typeKey(menu.id, XDisplay::Key::Return);
    *window = waitForNewWindow(before, ClientMs, title);
    if (window->id == 0)
        return false;
    // The window opens beside the tree, partly below the screen: the operator moves it up.
    const QRect shown(QPoint(ScreenSize.width() - window->geometry.width() - 10, 30), window->geometry.size());
    m_display.setGeometry(window->id, shown);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000 && window->geometry.topLeft() != shown.topLeft()) {
        QTest::qWait(100);
        refresh(window);
    }
    // The search runs once the window is shown; its rows show after its answer.
    while (countInClient(answer) == answered && clock.elapsed() < ClientMs)
        QTest::qWait(100);
    QTest::qWait(300);
    return true;
}

bool TestExportRoad::waitForPicture()
{
    QElapsedTimer clock;
    clock.start();
    // Above the records cell's strip: the alarms console below it shows pictures with a clock too.
    const auto above = [this](const TimelineStrip &bars) {
        return QRect(QPoint(bars.left, m_window.geometry.top()), QPoint(bars.right, bars.y - 1));
    };
    TimelineStrip bars;
    while (!(bars = strip()).isValid() || PictureClock::read(grab(), above(bars)) < 0) {
        if (clock.elapsed() > PictureMs || m_client.state() != QProcess::Running)
            return false;
        QTest::qWait(200);
    }
    return true;
}

bool TestExportRoad::listedWords(const XDisplay::Window &window, QList<ScreenText::Word> *listed) const
{
    // The window's lower part: the last filters, the comment field and the list under it (the
    // tool reads a part better than the whole window with its list of cameras). The filters
    // take less than half of a high window, so its lower three quarters are read after its half.
    QString error;
    QList<ScreenText::Word> words;
    QRect comment;
    for (const int top : {window.geometry.height() / 2, window.geometry.height() / 4}) {
        const QRect lower = window.geometry.adjusted(0, top, 0, 0);
        words = ScreenText::words(grab().copy(lower), ScreenText::Ink::Widgets, &error);
        comment = ScreenText::find(words, QStringLiteral("Comment"));
        if (!comment.isNull())
            break;
    }
    if (comment.isNull()) {
        qWarning("The window reads no comment field %s: %s", qPrintable(error), qPrintable(ScreenText::text(words)));
        return false;
    }
    listed->clear();
    for (const ScreenText::Word &word : words) {
        if (word.box.top() > comment.bottom())
            listed->append(word);
    }
    return true;
}

bool TestExportRoad::lists(int entry, const QString &title, const QStringList &phrases)
{
    XDisplay::Window window;
    if (!openBrowseWindow(entry, title, &window)) {
        qWarning("The server menu opened no %s window.", qPrintable(title));
        return false;
    }
    // The rows come with the search's answer.
    QElapsedTimer clock;
    clock.start();
    QList<ScreenText::Word> words;
    QStringList missing = phrases;
    while (!missing.isEmpty() && clock.elapsed() < ClientMs) {
        // Read where the window is now, should it have settled after the move.
        refresh(&window);
        if (listedWords(window, &words)) {
            missing.erase(std::remove_if(missing.begin(), missing.end(),
                                         [&words](const QString &phrase) { return !ScreenText::find(words, phrase).isNull(); }),
                          missing.end());
        }
        if (!missing.isEmpty())
            QTest::qWait(250);
    }
    qInfo("The %s window lists \"%s\"", qPrintable(title), qPrintable(ScreenText::text(words)));
    if (!missing.isEmpty()) {
        qWarning("It does not read \"%s\"", qPrintable(missing.join(QStringLiteral("\", \""))));
        saveScreen(title + QStringLiteral("-window-unlisted"));
    }
    m_display.close(window.id);
    QTest::qWait(500);
    return missing.isEmpty();
}

bool TestExportRoad::clickDialogButton(const XDisplay::Window &dialog)
{
    // Its text is the lightest thing of the dialog's bottom right corner.
    const QRect corner(dialog.geometry.right() - 150, dialog.geometry.bottom() - 45, 150, 45);
    const QImage screen = grab();
    QPoint sum;
    int count = 0;
    for (int y = corner.top(); y <= corner.bottom(); ++y) {
        for (int x = corner.left(); x <= corner.right(); ++x) {
            if (qGray(screen.pixel(x, y)) > 200) {
                sum += QPoint(x, y);
                ++count;
            }
        }
    }
    return count > 0 && m_display.click(dialog.id, sum / count - dialog.geometry.topLeft());
}

void TestExportRoad::exportRoad()
{
    QString url;
    QString error;
    QVERIFY2(m_server.start(0, &url, &error), qPrintable(error));
    // The browse windows open from the server tree's menu: this profile shows the tree.
    QVERIFY2(DemoRoad::writeProfile(m_home.path(), url, GroupId, &error, false), qPrintable(error));
    QVERIFY(DemoRoad::startClient(m_client, m_home.path()));
    if (!DemoRoad::waitForWindow(m_display, m_client, DemoCatalogue::ServerName, ClientMs, &m_window)) {
        saveScreen(QStringLiteral("no-window"));
        QFAIL("The client showed no window of the demo server.");
    }
    // Clicks go by the window's position: it counts once it is the one asked for.
    const QRect screen(QPoint(0, 0), ScreenSize);
    m_display.setGeometry(m_window.id, screen);
    QElapsedTimer sized;
    sized.start();
    while (sized.elapsed() < 5000 && m_window.geometry != screen) {
        QTest::qWait(200);
        DemoRoad::waitForWindow(m_display, m_client, DemoCatalogue::ServerName, 1000, &m_window);
    }
    QVERIFY2(m_window.geometry == screen, "The client's window did not take the screen's size.");
    QVERIFY2(m_server.waitForOutput("streaming to a viewer", ClientMs), "The mosaic's cells play nothing.");

    // The server menu shows its browse entries once the login told what the server offers
    // (the client then asks for the protected recordings) and its next tick of a second.
    QVERIFY2(m_server.waitForOutput("GET /api/v1.2/precords", ClientMs), "The client did not log in.");
    QTest::qWait(1500);

    // The three browse windows, empty while nothing was exported, protected or taken; each is to
    // list a row of the camera later, the exports and protections with their kind (a snapshot's
    // row is taller than its list: its comment is below the fold).
    const QString camera = DemoCatalogue::cameras().at(0).name;
    struct Browse
    {
        int entry;
        QString title;
        QStringList phrases;
    };
    const Browse browses[] = {{1, QStringLiteral("exports"), {camera, QStringLiteral("Regular")}},
                              {2, QStringLiteral("protects"), {camera, QStringLiteral("Regular recording sequence")}},
                              {3, QStringLiteral("snapshots"), {camera}}};
    for (const Browse &browse : browses) {
        XDisplay::Window window;
        if (!openBrowseWindow(browse.entry, browse.title, &window)) {
            saveScreen(QStringLiteral("no-") + browse.title + QStringLiteral("-window"));
            QFAIL(qPrintable(QStringLiteral("The server menu opened no %1 window.").arg(browse.title)));
        }
        QList<ScreenText::Word> words;
        if (!listedWords(window, &words) || !ScreenText::find(words, camera).isNull()) {
            saveScreen(QStringLiteral("no-empty-") + browse.title);
            QFAIL(qPrintable(QStringLiteral("The %1 window shows no empty list of results.").arg(browse.title)));
        }
        m_display.close(window.id);
        QTest::qWait(500);
    }

    // The top left camera fills the mosaic and goes to player mode by its key.
    const QRect &area = m_window.geometry;
    QVERIFY(m_display.click(m_window.id, QPoint(area.width() * 7 / 16, area.height() / 4), true));
    QVERIFY(m_display.focus(m_window.id));
    QTest::qWait(1000);
    QVERIFY(m_display.typeKey(m_window.id, 'p'));
    if (!m_server.waitForOutput("plays the recordings of camera", ClientMs)
        || !m_server.waitForOutput(": streaming to a viewer", PictureMs) || !waitForPicture()) {
        saveScreen(QStringLiteral("no-player"));
        QFAIL("The records cell shows no recorded picture after the key \"p\".");
    }

    // Shift selections from the cursor and "Zoom in" narrow the timeline to 30 s.
    for (int step = 0; step < 8 && shownInterval().length() > ExportSeconds + 1; ++step) {
        const qint64 length = shownInterval().length();
        // A tenth of a long interval first, so that the last selection has pixels to spare.
        if (!zoomIn(length >= 1200 ? length / 10 : ExportSeconds)) {
            saveScreen(QStringLiteral("no-zoom"));
            QFAIL(qPrintable(QStringLiteral("The timeline of %1 s took no Shift selection and \"Zoom in\".").arg(length)));
        }
    }
    const Interval shown = shownInterval();
    qInfo("The timeline shows %lld s", shown.length());
    if (std::abs(shown.length() - ExportSeconds) > 1) {
        saveScreen(QStringLiteral("no-30-seconds"));
        QFAIL(qPrintable(QStringLiteral("The timeline shows %1 s, not 30.").arg(shown.length())));
    }

    // The export button asks for the options: "mkv" is checked; the operator keeps a duplicate
    // on the server (its fourth focus from the first), validates, and keeps the download folder.
    QSet<quint32> before = windowIds();
    if (!clickHeaderButton(ExportButton)) {
        saveScreen(QStringLiteral("no-export-button"));
        QFAIL("The records cell's header shows no export button.");
    }
    XDisplay::Window chooser = waitForNewWindow(before, ClientMs, QStringLiteral("Ormelian Client"));
    if (chooser.id == 0) {
        saveScreen(QStringLiteral("no-export-options"));
        QFAIL("The export button opened no export options.");
    }
    QTest::qWait(500);
    for (int tab = 0; tab < 3; ++tab)
        m_display.typeKey(chooser.id, XDisplay::Key::Tab);
    m_display.typeKey(chooser.id, ' ');
    before = windowIds();
    m_display.typeKey(chooser.id, XDisplay::Key::Return);
    // The dialogs to come are new windows after this.
    const XDisplay::Window folder = waitForNewWindow(before, ClientMs, QStringLiteral("Download Directory"));
    if (folder.id == 0) {
        saveScreen(QStringLiteral("no-download-folder"));
        QFAIL("The validated export asked for no download folder.");
    }
    QTest::qWait(500);
    before = windowIds();
    m_display.typeKey(folder.id, XDisplay::Key::Return);
    const QRegularExpressionMatch created = waitForServer(QStringLiteral("export (\\d+): \\S+, (\\d+) s"), ClientMs);
    if (!created.hasMatch()) {
        saveScreen(QStringLiteral("no-export"));
        QFAIL("The server made no export.");
    }
    qInfo("The server exports %s s", qPrintable(created.captured(2)));
    // The Downloads window follows the export's progress until ffmpeg has cut it.
    const QString exportId = created.captured(1);
    const QRegularExpressionMatch made = waitForServer(QStringLiteral("export %1: made").arg(exportId), ExportMs);
    if (!made.hasMatch()) {
        saveScreen(QStringLiteral("export-not-made"));
        QFAIL("The export did not run to its end.");
    }
    const QByteArray poll = "GET /api/v1.1/exports/" + exportId.toLatin1() + "\n";
    QVERIFY2(m_server.output().left(made.capturedStart()).count(poll) >= 1,
             "The client did not follow the export's progress.");

    // The download ends with the name: the operator types one.
    const XDisplay::Window name = waitForNewWindow(before, ExportMs, QStringLiteral("Change File Name"));
    if (name.id == 0) {
        saveScreen(QStringLiteral("no-file-name"));
        QFAIL("The finished download asked for no file name.");
    }
    QTest::qWait(300);
    QVERIFY(m_display.typeText(name.id, QStringLiteral("Road export.mkv")));
    m_display.typeKey(name.id, XDisplay::Key::Return);
    const QString file = QDir(m_home.path()).filePath(QStringLiteral("Downloads/Ormelian/Road export.mkv"));
    QElapsedTimer saved;
    saved.start();
    while (!QFile::exists(file) && saved.elapsed() < ClientMs)
        QTest::qWait(200);
    if (!QFile::exists(file)) {
        saveScreen(QStringLiteral("no-file"));
        QFAIL("The download is not in the export folder under the typed name.");
    }
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file});
    QVERIFY(probe.waitForFinished(30000));
    const double duration = probe.readAllStandardOutput().trimmed().toDouble();
    qInfo("The downloaded file plays %.2f s", duration);
    QVERIFY2(std::abs(duration - ExportSeconds) <= 1, "The downloaded file is not a video of 30 s.");
    // The Downloads window, done with, goes away from the cell it covers.
    for (const XDisplay::Window &window : m_display.windowsOf(m_client.processId())) {
        if (window.title == QLatin1String("Downloads"))
            m_display.close(window.id);
    }
    QTest::qWait(500);

    // Kept as a duplicate, the export stays on the server: the exports window lists it.
    if (!lists(browses[0].entry, browses[0].title, browses[0].phrases)) {
        saveScreen(QStringLiteral("export-not-listed"));
        QFAIL("The exports window does not list the export.");
    }

    // The same button protects the sequence: "Protect the sequence" (two focuses on), then back
    // to the choices and "Do not export" above "mkv".
    before = windowIds();
    if (!clickHeaderButton(ExportButton)) {
        saveScreen(QStringLiteral("no-export-button-again"));
        QFAIL("The records cell's header shows no export button after the export.");
    }
    chooser = waitForNewWindow(before, ClientMs, QStringLiteral("Ormelian Client"));
    if (chooser.id == 0) {
        saveScreen(QStringLiteral("no-protect-options"));
        QFAIL("The export button opened no options to protect the sequence.");
    }
    QTest::qWait(500);
    m_display.typeKey(chooser.id, XDisplay::Key::Tab);
    m_display.typeKey(chooser.id, XDisplay::Key::Tab);
    m_display.typeKey(chooser.id, ' ');
    m_display.holdShift(chooser.id, true);
    m_display.typeKey(chooser.id, XDisplay::Key::Tab);
    m_display.typeKey(chooser.id, XDisplay::Key::Tab);
    m_display.holdShift(chooser.id, false);
    m_display.typeKey(chooser.id, XDisplay::Key::Up);
    m_display.typeKey(chooser.id, ' ');
    before = windowIds();
    m_display.typeKey(chooser.id, XDisplay::Key::Return);
    if (!waitForServer(QStringLiteral("protect: camera \\d+ from"), ClientMs).hasMatch()) {
        saveScreen(QStringLiteral("no-protect"));
        QFAIL("The protection did not reach the server.");
    }
    const XDisplay::Window protection = waitForNewWindow(before, ClientMs, QStringLiteral("Protection"));
    if (protection.id == 0) {
        saveScreen(QStringLiteral("no-protection-message"));
        QFAIL("The client did not tell the protection's outcome.");
    }
    // The operator reads it and closes it; the options close with it.
    QTest::qWait(500);
    QVERIFY(m_display.typeKey(protection.id, XDisplay::Key::Return));
    QElapsedTimer closing;
    closing.start();
    while ((windowIds().contains(protection.id) || windowIds().contains(chooser.id)) && closing.elapsed() < ClientMs)
        QTest::qWait(100);
    if (!lists(browses[1].entry, browses[1].title, browses[1].phrases)) {
        saveScreen(QStringLiteral("protect-not-listed"));
        QFAIL("The protected recordings window does not list the protected sequence.");
    }

    // The snapshot button: the server takes the picture at the cursor, the operator comments it.
    before = windowIds();
    if (!clickHeaderButton(SnapshotButton)) {
        saveScreen(QStringLiteral("no-snapshot-button"));
        QFAIL("The records cell's header shows no snapshot button.");
    }
    const QRegularExpressionMatch taken = waitForServer(QStringLiteral("snapshot (\\d+): camera"), ClientMs);
    const XDisplay::Window snapshot = waitForNewWindow(before, ClientMs, QStringLiteral("Entrance"));
    if (!taken.hasMatch() || snapshot.id == 0) {
        saveScreen(QStringLiteral("no-snapshot"));
        QFAIL("The snapshot button made no snapshot on the server, or showed none.");
    }
    QTest::qWait(500);
    QVERIFY(m_display.typeText(snapshot.id, QStringLiteral("Road snapshot")));
    if (!clickDialogButton(snapshot)
        || !waitForServer(QStringLiteral("PUT /api/v1.1/snapshots/") + taken.captured(1), ClientMs).hasMatch()) {
        saveScreen(QStringLiteral("no-snapshot-comment"));
        QFAIL("The snapshot's comment did not reach the server.");
    }
    if (!lists(browses[2].entry, browses[2].title, browses[2].phrases)) {
        saveScreen(QStringLiteral("snapshot-not-listed"));
        QFAIL("The snapshots window does not list the snapshot.");
    }
}

int main(int argc, char **argv)
{
    return DemoRoad::runRoad<TestExportRoad>(argc, argv, ScreenSize);
}
#include "tst_exportroad.moc"
