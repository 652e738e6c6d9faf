// The pan-tilt-zoom road end to end through the real client: on the demo server's 2 x 2 mosaic,
// a drag in the picture of the pan-tilt-zoom camera turns it at speeds that follow the pointer
// (left and up of the picture's middle: negative pan, positive tilt) and the release stops it;
// the key pad's "6" turns it right until half a second after the key; and with the horizontal
// control shown from the camera's menu, a click in its picture gives it the arrow keys, which
// turn it a degree at a time.
#include "democatalogue.h"
#include "demoroad.h"
#include "omtest.h"
#include "xdisplay.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int GroupId = 1;
const QSize ScreenSize(1280, 800);
constexpr int ClientMs = 20000;
constexpr int PicturesMs = 30000;
// A move reaches the server within a tick of the cell's 250 ms timer; the wait allows for a
// loaded machine.
constexpr int MoveMs = 10000;
constexpr int VividSaturation = 100;

} // namespace

class TestPtzRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void steeringReachesTheCamera();

private:
    void saveScreen(const QString &name);
    bool waitForPicture(const QRect &area);
    // The speeds of the turns the server logged since `from` (its output's size then).
    QList<QPoint> turnsSince(int from);
    // The header button "PTZ" of the focused cell around a point of the window (in its
    // coordinates), found from the cell's focus frame and its recording button; (-1, -1) when
    // they are not seen.
    QPoint ptzButton(const QRect &window, const QPoint &inside) const;
    static bool isColour(const QImage &screen, const QPoint &point, const QColor &colour);

    QTemporaryDir m_home;
    XDisplay m_display;
    QProcess m_client;
    DemoRoad::ServerProcess m_server;
};

void TestPtzRoad::initTestCase()
{
    QVERIFY2(m_display.isOpen(), "The test's X server cannot be reached.");
    QVERIFY(QFile::exists(DemoRoad::binary(QStringLiteral("omclient"))));
    QVERIFY(m_home.isValid());
    // The demo's mosaic shows its pan-tilt-zoom camera in the bottom right cell.
    QCOMPARE(DemoCatalogue::group(GroupId).cameras.value(3), DemoCatalogue::ptzCameraId());
}

void TestPtzRoad::cleanup()
{
    DemoRoad::stopClient(m_client);
    m_server.stop();
}

void TestPtzRoad::saveScreen(const QString &name)
{
    DemoRoad::saveScreen(QStringLiteral("ptzroad"), name, m_server, m_home.path());
}

// The test patterns are vivid, the client's surfaces grey: the picture plays there when a good
// part of the area is vivid.
bool TestPtzRoad::waitForPicture(const QRect &area)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < PicturesMs && m_client.state() == QProcess::Running) {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        int vivid = 0;
        int sampled = 0;
        for (int y = area.top(); y <= area.bottom(); y += 2) {
            for (int x = area.left(); x <= area.right(); x += 2, ++sampled) {
                const QColor colour = screen.pixelColor(x, y);
                if (colour.hsvSaturation() >= VividSaturation && colour.value() >= 64)
                    ++vivid;
            }
        }
        if (sampled > 0 && vivid * 2 >= sampled)
            return true;
        QTest::qWait(500);
    }
    return false;
}

QList<QPoint> TestPtzRoad::turnsSince(int from)
{
    static const QRegularExpression turn(QStringLiteral("ptz: the camera turns at pan (-?\\d+) tilt (-?\\d+)"));
    QList<QPoint> speeds;
    const QString output = QString::fromLatin1(m_server.output().mid(from));
    for (auto it = turn.globalMatch(output); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        speeds.append(QPoint(match.captured(1).toInt(), match.captured(2).toInt()));
    }
    return speeds;
}

bool TestPtzRoad::isColour(const QImage &screen, const QPoint &point, const QColor &colour)
{
    const QColor seen = screen.pixelColor(point);
    return qAbs(seen.red() - colour.red()) + qAbs(seen.green() - colour.green())
               + qAbs(seen.blue() - colour.blue()) < 30;
}

QPoint TestPtzRoad::ptzButton(const QRect &window, const QPoint &inside) const
{
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const auto at = [&](int x, int y) { return window.topLeft() + QPoint(x, y); };
    // The focus frame, in the profile's colour #95c3c2: its top above the point, its right side.
    const QColor frame(0x95, 0xc3, 0xc2);
    int top = inside.y();
    while (top >= 0 && !isColour(screen, at(inside.x(), top), frame))
        --top;
    int right = inside.x();
    while (right < window.width() && !isColour(screen, at(right, inside.y()), frame))
        ++right;
    if (top < 0 || right >= window.width())
        return QPoint(-1, -1);
    // In the header below the frame's top, the green "REC" of a recording camera; "PTZ" is the
    // button before "ALM", left of it.
    const QColor recording(126, 211, 33);
    const int header = top + 13;
    int recEnd = right;
    while (recEnd > inside.x() && !isColour(screen, at(recEnd, header), recording))
        --recEnd;
    int recStart = recEnd;
    while (recStart > inside.x() && isColour(screen, at(recStart - 1, header), recording))
        --recStart;
    if (recEnd <= inside.x())
        return QPoint(-1, -1);
    return QPoint((recStart + recEnd) / 2 - 82, header);
}

void TestPtzRoad::steeringReachesTheCamera()
{
    QString url;
    QString error;
    QVERIFY2(m_server.start(0, &url, &error), qPrintable(error));
    QVERIFY2(DemoRoad::writeProfile(m_home.path(), url, GroupId, &error), qPrintable(error));
    QVERIFY(DemoRoad::startClient(m_client, m_home.path()));
    XDisplay::Window window;
    if (!DemoRoad::waitForWindow(m_display, m_client, DemoCatalogue::ServerName, ClientMs, &window)) {
        saveScreen(QStringLiteral("no-window"));
        QFAIL("The client showed no window of the demo server.");
    }
    QVERIFY(m_server.waitForOutput("control: a client logged in", ClientMs));

    // The bottom right cell: its picture fills the cell's left part, the preset list its right.
    const QRect &geometry = window.geometry;
    const int top = geometry.height() / 8;
    const QRect cell(geometry.width() / 2, top + (geometry.height() - top) / 2, geometry.width() / 2,
                     (geometry.height() - top) / 2);
    const QPoint from(cell.left() + cell.width() * 3 / 10, cell.top() + cell.height() * 6 / 10);
    const QPoint to(cell.left() + cell.width() / 20, cell.top() + cell.height() * 3 / 10);
    if (!waitForPicture(QRect(geometry.topLeft() + from, QSize(10, 10)))) {
        saveScreen(QStringLiteral("no-picture"));
        QFAIL("The pan-tilt-zoom camera's cell shows no picture.");
    }

    // A drag towards the picture's top left corner: the camera turns left and up, at speeds
    // that grow with the distance, and stops at the release.
    int mark = int(m_server.output().size());
    QVERIFY(m_display.drag(window.id, from, to, 10, 150));
    if (!m_server.waitForOutput("ptz: the camera turns at pan -", MoveMs)) {
        saveScreen(QStringLiteral("no-drag-move"));
        QFAIL("A drag in the picture sent the camera no move.");
    }
    QVERIFY2(m_server.waitForOutput("ptz: the camera stops turning", MoveMs), "The release did not stop the camera.");
    const QList<QPoint> dragged = turnsSince(mark);
    QVERIFY(!dragged.isEmpty());
    QVERIFY2(dragged.last().x() < 0 && dragged.last().y() > 0, "Left and up of the middle is negative pan, positive tilt.");
    QVERIFY(qAbs(dragged.last().x()) > qAbs(dragged.first().x()));
    // At most one move per tick of 250 ms while the pointer moved for about 1.6 s.
    QVERIFY(dragged.size() <= 10);

    // The key pad's 6 turns the camera right at 20 and stops it half a second after the key.
    mark = int(m_server.output().size());
    QVERIFY(m_display.focus(window.id));
    QVERIFY(m_display.typeKey(window.id, '6'));
    QElapsedTimer clock;
    clock.start();
    while (turnsSince(mark).isEmpty() && clock.elapsed() < MoveMs)
        QTest::qWait(100);
    QCOMPARE(turnsSince(mark), QList<QPoint>{QPoint(20, 0)});
    const QByteArray stop = "ptz: the camera stops turning";
    clock.restart();
    while (!m_server.output().mid(mark).contains(stop) && clock.elapsed() < MoveMs)
        QTest::qWait(100);
    QVERIFY2(m_server.output().mid(mark).contains(stop), "The key's move never stopped.");

    // The camera turns to positions too: its menu shows the horizontal control.
    const QPoint menuButton = ptzButton(geometry, from);
    if (menuButton.x() < 0) {
        saveScreen(QStringLiteral("no-ptz-button"));
        QFAIL("The pan-tilt-zoom cell's header button was not found after the drag.");
    }
    QVERIFY(m_display.click(window.id, menuButton));
    QTest::qWait(500);
    // From the menu's last entry, "Show PTZ controls", into its first, "Horizontal".
    for (XDisplay::Key key : {XDisplay::Key::Up, XDisplay::Key::Right, XDisplay::Key::Return}) {
        QVERIFY(m_display.typeKey(window.id, key));
        QTest::qWait(300);
    }
    // Another cell takes the focus, then a click in the picture gives it back with the keys.
    QVERIFY(m_display.click(window.id, QPoint(geometry.width() / 4, top + (geometry.height() - top) / 4)));
    QTest::qWait(500);
    QVERIFY(m_display.click(window.id, from));
    QTest::qWait(500);
    mark = int(m_server.output().size());
    QVERIFY(m_display.typeKey(window.id, XDisplay::Key::Right));
    if (!m_server.waitForOutput("ptz: the camera turns to pan 1 tilt 0", MoveMs)) {
        saveScreen(QStringLiteral("no-arrow-move"));
        QFAIL("The right arrow after a click in the picture did not turn the camera to its next position.");
    }
}

int main(int argc, char **argv)
{
    return DemoRoad::runRoad<TestPtzRoad>(argc, argv, ScreenSize);
}
#include "tst_ptzroad.moc"
