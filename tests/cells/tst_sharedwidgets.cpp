/*
 * Checks the shared widgets of the cells: the busy spinner, the blink animations shared per
 * colour, the tab bar whose tabs can be dragged out, and the placing of a hover popup. The widgets
 * are driven directly, with rotate() calls, hand-made mouse events and plain rectangles, and their
 * state is read back through getters, signal spies or grabbed pixels. The tests of ticking,
 * blinking and dragging also need real windows or real time, so they wait for exposure or let the
 * event loop run. The blink animations come from one shared instance and outlive a test, so the
 * two blink tests follow different colours.
 */
#include "cellsuites.h"

#include "cells/blinkanimation.h"
#include "cells/blinkanimations.h"
#include "cells/cellspinner.h"
#include "cells/detachabletabbar.h"
#include "cells/onhoverbutton.h"
#include "cells/waitingspinnerwidget.h"
#include "profiles/servers/omcolorinfoserver.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

namespace {

// Sends one mouse event to the widget with an explicit global position, as a real drag would
// deliver it to the widget that holds the implicit mouse grab.
void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &local, Qt::MouseButtons buttons)
{
    const QPointF global = widget->mapToGlobal(QPointF(local));
    // A move has no button of its own, only the buttons held during it; a press or release names
    // the left one. On release the held buttons are already empty, so the caller passes them
    // separately.
    QMouseEvent event(type, QPointF(local), QPointF(local), global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A top-level window holding a tab bar of the given tabs at a fixed place on the screen.
struct TabWindow
{
    QWidget window;
    // A child of the window above, which deletes it; nobody else may.
    DetachableTabBar *bar = nullptr;

    TabWindow(const QPoint &at, int tabs)
    {
        bar = new DetachableTabBar(&window);
        for (int i = 0; i < tabs; ++i)
            bar->addTab(QStringLiteral("Server %1").arg(i));
        window.setGeometry(QRect(at, QSize(300, 120)));
        // The bar gets the full window width whatever its tabs need, so a point such as (250, 15)
        // lies inside the bar.
        bar->setGeometry(0, 0, 300, 30);
        window.show();
    }

    // Presses on the first tab, drags it straight down past the start distance, then releases
    // it at a point given in this bar's coordinates.
    void dragFirstTabTo(const QPoint &release)
    {
        const QPoint press = bar->tabRect(0).center();
        sendMouse(bar, QEvent::MouseButtonPress, press, Qt::LeftButton);
        // One move is enough if it exceeds the start distance: with a distance of 10 it covers 15
        // pixels. Going straight down keeps it from being a sideways reordering of tabs.
        sendMouse(bar, QEvent::MouseMove, press + QPoint(0, QApplication::startDragDistance() + 5), Qt::LeftButton);
        // The release goes to this bar even when the point lies far outside it, so the coordinates
        // may be negative or larger than the bar.
        sendMouse(bar, QEvent::MouseButtonRelease, release, Qt::NoButton);
    }
};

} // namespace

class TestSharedWidgets : public QObject
{
    Q_OBJECT

private slots:
    void spinnerGeometry_data();
    void spinnerGeometry();
    void spinnerTrail();
    void spinnerClampsParameters();
    void spinnerStartStop();
    void spinnerTicksOnlyWhileSeen();
    void blinkSharedPerColour();
    void blinkRunsWhileFollowed();
    void tabDragOut_data();
    void tabDragOut();
    void tabWithoutColoursPaintsDefaults();
    void popupPlacement_data();
    void popupPlacement();
};

// The default interval follows from 20 lines and pi / 2 turns a second: 1000 / (20 * 1.5708) =
// 31.8, cut to 31 milliseconds.
void TestSharedWidgets::spinnerGeometry_data()
{
    QTest::addColumn<bool>("cellSpinner");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("interval");
    QTest::newRow("default") << false << QSize(40, 40) << 31;
    QTest::newRow("cell spinner") << true << QSize(46, 46) << 9;
}

void TestSharedWidgets::spinnerGeometry()
{
    QFETCH(bool, cellSpinner);
    QFETCH(QSize, size);
    QFETCH(int, interval);
    CellSpinner box;
    WaitingSpinnerWidget plain(nullptr, false, false);
    WaitingSpinnerWidget *spinner = cellSpinner ? box.spinner() : &plain;
    QCOMPARE(spinner->size(), size);
    QCOMPARE(spinner->timerInterval(), interval);
    // The spinner inside a CellSpinner already spins after construction, without being shown; a
    // plain one waits for start().
    QCOMPARE(spinner->isSpinning(), cellSpinner);
}

void TestSharedWidgets::spinnerTrail()
{
    WaitingSpinnerWidget spinner(nullptr, false, false);
    // Leading line 0: line i lies 20 - i steps behind it. The 16 lines behind the leader fade in
    // equal steps, the last three keep the minimum alpha.
    QCOMPARE(spinner.lineColour(0).alphaF(), 1.0f);
    const double minimum = 3.141592653589793 / 100.0;
    for (int distance = 1; distance <= 19; ++distance) {
        // The step is sized for 17 parts, so the fade would meet the minimum of about 0.031 at
        // distance 17. Distance 1 gives 0.943, distance 16 still 0.088, and 17 to 19 stay at the
        // minimum.
        const double expected = distance > 16 ? minimum : 1.0 - distance * (1.0 - minimum) / 17.0;
        QVERIFY2(qAbs(spinner.lineColour(20 - distance).alphaF() - expected) < 0.002,
                 qPrintable(QStringLiteral("distance %1").arg(distance)));
    }
    spinner.rotate();
    QCOMPARE(spinner.counter(), 1);
    QCOMPARE(spinner.lineColour(1).alphaF(), 1.0f);
}

void TestSharedWidgets::spinnerClampsParameters()
{
    WaitingSpinnerWidget spinner(nullptr, false, false);
    spinner.setRoundness(150);
    QCOMPARE(spinner.roundness(), 100.0);
    spinner.setRoundness(-5);
    QCOMPARE(spinner.roundness(), 0.0);

    // Zero lines or a zero speed would divide by zero in the interval and the angles.
    spinner.setLineCount(0);
    QCOMPARE(spinner.lineCount(), 1);
    spinner.setRevolutionsPerSecond(0);
    QVERIFY(spinner.revolutionsPerSecond() > 0);
    QVERIFY(spinner.timerInterval() > 0);
    // With a single line the counter wraps at once, from 0 back to 0.
    spinner.rotate();
    QCOMPARE(spinner.counter(), 0);
    // Grabbing forces a paint, which runs the angle and colour arithmetic with the clamped values.
    QVERIFY(!spinner.grab().isNull());
}

void TestSharedWidgets::spinnerStartStop()
{
    QWidget parent;
    parent.resize(200, 100);
    auto *spinner = new WaitingSpinnerWidget(&parent, true, true);
    parent.show();
    spinner->start();
    QVERIFY(spinner->isSpinning());
    QVERIFY(spinner->isVisible());
    QVERIFY(!parent.isEnabled());
    // Centred on the parent: half of 200 x 100 less half of the spinner's own 40 x 40, that is
    // (80, 30).
    QCOMPARE(spinner->pos(), QPoint(100 - 20, 50 - 20));
    // Two steps move the counter off 0, otherwise the reset below could not be told from no
    // change.
    spinner->rotate();
    spinner->rotate();
    // A new line count while spinning restarts the trail with the new interval.
    spinner->setLineCount(10);
    QCOMPARE(spinner->counter(), 0);
    // 1000 / (10 * 1.5708) = 63.7, cut to 63: half the lines at the same speed double the time for
    // a step.
    QCOMPARE(spinner->timerInterval(), int(1000 / (10 * 1.5707963267948966)));
    spinner->stop();
    QVERIFY(!spinner->isSpinning());
    QVERIFY(!spinner->isVisible());
    QVERIFY(parent.isEnabled());
}

// Every cell and loading mosaic keeps a busy box for its whole life; a box that is not on the
// screen (put away by its owner, on a tab not shown, in a hidden window) must not tick.
void TestSharedWidgets::spinnerTicksOnlyWhileSeen()
{
    QTabWidget tabs;
    auto *shown = new CellSpinner;
    auto *behind = new CellSpinner;
    tabs.addTab(shown, QStringLiteral("shown"));
    tabs.addTab(behind, QStringLiteral("behind"));
    // Two separate states: isSpinning() tells what was asked for, isTicking() whether the timer
    // really runs. Before the window is shown only the first may be true.
    QVERIFY(shown->spinner()->isSpinning());
    QVERIFY(!shown->spinner()->isTicking());
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    QVERIFY(shown->spinner()->isTicking());
    QVERIFY(!behind->spinner()->isTicking());

    // Changing the page hides one box and shows the other within this call, so both timers can be
    // checked without waiting.
    tabs.setCurrentIndex(1);
    QVERIFY(!shown->spinner()->isTicking());
    QVERIFY(behind->spinner()->isTicking());
    // Its owner puts the box away: the spinner still spins, unseen.
    behind->hide();
    QVERIFY(behind->spinner()->isSpinning());
    QVERIFY(!behind->spinner()->isTicking());
    behind->show();
    QVERIFY(behind->spinner()->isTicking());

    // Hiding the window hides the page with it, though the page itself was not put away; showing
    // the window must bring the ticking back.
    tabs.hide();
    QVERIFY(!behind->spinner()->isTicking());
    tabs.show();
    QVERIFY(behind->spinner()->isTicking());
    behind->spinner()->stop();
    QVERIFY(!behind->spinner()->isTicking());
}

void TestSharedWidgets::blinkSharedPerColour()
{
    BlinkAnimation *red = BlinkAnimations::instance()->animation(QColor(255, 0, 0));
    QCOMPARE(BlinkAnimations::instance()->animation(QColor(QStringLiteral("#ff0000"))), red);
    // Same name, other alpha: the same animation.
    QCOMPARE(BlinkAnimations::instance()->animation(QColor(255, 0, 0, 20)), red);
    QVERIFY(BlinkAnimations::instance()->animation(Qt::green) != red);
    QCOMPARE(red->duration(), 250);
    // The request with alpha 20 has not changed the end value: it is still the opaque red.
    QCOMPARE(red->endValue().value<QColor>(), QColor(255, 0, 0));

    // Two followers receive the same values at the same moments.
    QList<QColor> first;
    QList<QColor> second;
    // The receivers are declared after the lists and so destroyed before them, which cuts the
    // connections while the lists the lambdas write to still exist.
    QObject a;
    QObject b;
    connect(red, &QVariantAnimation::valueChanged, &a, [&first](const QVariant &v) { first << v.value<QColor>(); });
    connect(red, &QVariantAnimation::valueChanged, &b, [&second](const QVariant &v) { second << v.value<QColor>(); });
    QTest::qWait(300);
    // Without this check two empty lists would compare as equal. The wait of 300 ms covers one
    // pass of 250 ms.
    QVERIFY(first.size() > 2);
    QCOMPARE(first, second);
}

void TestSharedWidgets::blinkRunsWhileFollowed()
{
    BlinkAnimation *blue = BlinkAnimations::instance()->animation(QColor(0, 0, 255));
    QCOMPARE(blue->state(), QAbstractAnimation::Stopped);
    QObject other;
    // Only followers of valueChanged count: a connection to another signal leaves the animation
    // stopped.
    connect(blue, &QAbstractAnimation::finished, &other, [] {});
    QCOMPARE(blue->state(), QAbstractAnimation::Stopped);

    // These receivers live on the heap so that the test can destroy one at a chosen moment.
    auto *a = new QObject;
    auto *b = new QObject;
    const auto ca = connect(blue, &QVariantAnimation::valueChanged, a, [] {});
    connect(blue, &QVariantAnimation::valueChanged, b, [] {});
    QCOMPARE(blue->state(), QAbstractAnimation::Running);
    // The animation runs back and forth: after a full period it still runs.
    QTest::qWait(600);
    QCOMPARE(blue->state(), QAbstractAnimation::Running);
    // One of two followers goes, and the short wait gives a belated stop the chance to show
    // itself; the other follower must keep the animation running.
    disconnect(ca);
    QTest::qWait(20);
    QCOMPARE(blue->state(), QAbstractAnimation::Running);
    // Here the last follower disappears by being destroyed, without a disconnect. The stop may
    // come a little later, so the state is polled.
    delete b;
    QTRY_COMPARE(blue->state(), QAbstractAnimation::Stopped);
    delete a;

    // A stopped animation is kept and handed out again, and a new follower starts it anew.
    QCOMPARE(BlinkAnimations::instance()->animation(QColor(0, 0, 255)), blue);
    QObject c;
    connect(blue, &QVariantAnimation::valueChanged, &c, [] {});
    QCOMPARE(blue->state(), QAbstractAnimation::Running);
}

// The last two columns are the expected numbers of signals: detach requests from the dragged bar
// and attach requests from the other bar. A bar with one tab does not give it away to empty space.
void TestSharedWidgets::tabDragOut_data()
{
    QTest::addColumn<int>("tabs");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("detached");
    QTest::addColumn<int>("attached");
    QTest::newRow("onto nothing, two tabs") << 2 << "nothing" << 1 << 0;
    QTest::newRow("onto nothing, one tab") << 1 << "nothing" << 0 << 0;
    QTest::newRow("onto the other bar") << 2 << "other bar" << 0 << 1;
    QTest::newRow("onto a child of the other bar") << 2 << "child of other bar" << 0 << 1;
    QTest::newRow("onto its own bar") << 2 << "own bar" << 0 << 0;
}

void TestSharedWidgets::tabDragOut()
{
    QFETCH(int, tabs);
    QFETCH(QString, target);
    QFETCH(int, detached);
    QFETCH(int, attached);

    TabWindow source(QPoint(0, 0), tabs);
    TabWindow other(QPoint(500, 0), 1);
    auto *child = new QWidget(other.bar);
    child->setGeometry(200, 2, 20, 20);
    // A child added to a window already on the screen stays hidden until it is shown, and a hidden
    // one would not be found under the mouse.
    child->show();
    QVERIFY(QTest::qWaitForWindowExposed(&source.window));
    QVERIFY(QTest::qWaitForWindowExposed(&other.window));

    QSignalSpy detachSpy(source.bar, &DetachableTabBar::tabDetachRequested);
    QSignalSpy attachSpy(other.bar, &DetachableTabBar::tabAttachRequested);
    QSignalSpy selfAttachSpy(source.bar, &DetachableTabBar::tabAttachRequested);

    // Both windows are 120 high and start at the top of the screen, so a point at height 600 lies
    // below them.
    QPoint releaseGlobal(250, 600);
    if (target == "other bar")
        releaseGlobal = other.bar->mapToGlobal(QPoint(100, 15));
    else if (target == "child of other bar")
        releaseGlobal = child->mapToGlobal(QPoint(5, 5));
    else if (target == "own bar")
        releaseGlobal = source.bar->mapToGlobal(QPoint(250, 15));
    // The release point is turned into the source bar's coordinates, and sendMouse() turns it
    // back, so the bar sees the intended screen position.
    source.dragFirstTabTo(source.bar->mapFromGlobal(releaseGlobal));

    QCOMPARE(detachSpy.count(), detached);
    if (detached)
        QCOMPARE(detachSpy.at(0).at(0).toInt(), source.bar->currentIndex());
    QCOMPARE(attachSpy.count(), attached);
    // The receiving bar emits the attach request, and its argument is the bar the tab comes from.
    if (attached)
        QCOMPARE(attachSpy.at(0).at(0).value<DetachableTabBar *>(), source.bar);
    QCOMPARE(selfAttachSpy.count(), 0);
    // However the drag ended, the drag cursor must be taken off again and the dragging state
    // cleared.
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(!source.bar->isDragging());
}

void TestSharedWidgets::tabWithoutColoursPaintsDefaults()
{
    // Paint a bar whose first tab carries red colours and whose second carries none; the
    // second is painted in the default server colours.
    DetachableTabBar bar;
    bar.addTab(QStringLiteral("red"));
    bar.addTab(QStringLiteral("plain"));
    bar.setTabData(0, QVariant::fromValue(OmColorInfoServer(Qt::red, Qt::white)));
    bar.resize(bar.sizeHint());
    const QImage image = bar.grab().toImage();
    // Counts each pixel value in the rectangle and returns the most frequent one. The tab's text
    // covers fewer pixels than its background, so the background wins.
    auto dominant = [&image](const QRect &rect) {
        QMap<QRgb, int> counts;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                ++counts[image.pixel(x, y)];
        QRgb best = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                best = it.key();
            }
        return QColor(best);
    };
    // The grabbed image is in device pixels while tab rectangles are in logical ones: at a ratio
    // of 2, a left edge at 10 is read at 20.
    const qreal ratio = image.devicePixelRatio();
    auto scaled = [ratio](const QRect &r) {
        return QRect(int(r.left() * ratio), int(r.top() * ratio), int(r.width() * ratio), int(r.height() * ratio));
    };
    // The style shades the tab slightly: near the colour is enough.
    auto near = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) < 12 && qAbs(a.green() - b.green()) < 12 && qAbs(a.blue() - b.blue()) < 12;
    };
    QVERIFY(near(dominant(scaled(bar.tabRect(0).adjusted(3, 3, -3, -3))), Qt::red));
    QVERIFY(near(dominant(scaled(bar.tabRect(1).adjusted(3, 3, -3, -3))), QColor(QStringLiteral("#1d1d1d"))));
}

void TestSharedWidgets::popupPlacement_data()
{
    const QRect screen(0, 0, 1000, 800);
    QTest::addColumn<QRect>("label");
    QTest::addColumn<QSize>("popup");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("topLeft");
    QTest::newRow("tops and lefts") << QRect(100, 100, 40, 20) << QSize(80, 60) << 5 << screen << QPoint(100, 100);
    // Bottom at 119, centre column (100 + 139) / 2 = 119, left = 119 - 39.
    QTest::newRow("default: bottoms, centred") << QRect(100, 100, 40, 20) << QSize(80, 60) << 18 << screen
                                               << QPoint(80, 60);
    // QRect edges are inclusive: the label's middle row is (100 + 119) / 2 = 109, and 109 - 59 / 2
    // = 80 is the top.
    QTest::newRow("centred both ways") << QRect(100, 100, 40, 20) << QSize(80, 60) << 0 << screen << QPoint(80, 80);
    QTest::newRow("rights") << QRect(100, 100, 40, 20) << QSize(80, 60) << 8 << screen << QPoint(60, 80);
    // Centred, the popup would start at 979 - 99 = 880 and end at 1079; the screen ends at 999, so
    // it moves left by 80.
    QTest::newRow("pushed left at the right edge") << QRect(960, 100, 40, 20) << QSize(200, 60) << 18 << screen
                                                   << QPoint(800, 60);
    QTest::newRow("pushed down at the top edge") << QRect(100, 0, 40, 20) << QSize(80, 60) << 18 << screen
                                                 << QPoint(80, 0);
    // It would start at (-480, -780). Neither direction fits, so one edge wins in each: left at 0,
    // and bottom at 799, which puts the top at 799 - 899 = -100.
    QTest::newRow("larger than the screen keeps bottom and left") << QRect(100, 100, 40, 20) << QSize(1200, 900)
                                                                  << 18 << screen << QPoint(0, -100);
    QTest::newRow("no screen: no clamp") << QRect(960, 100, 40, 20) << QSize(200, 60) << 18 << QRect()
                                         << QPoint(880, 60);
}

void TestSharedWidgets::popupPlacement()
{
    QFETCH(QRect, label);
    QFETCH(QSize, popup);
    QFETCH(int, flags);
    QFETCH(QRect, screen);
    QFETCH(QPoint, topLeft);
    const QRect placed = OnHoverButton::placePopup(label, popup, flags, screen);
    QCOMPARE(placed.topLeft(), topLeft);
    // Fitting to the screen may only move the popup, not shrink it.
    QCOMPARE(placed.size(), popup);
}

CELL_SUITE(TestSharedWidgets);

#include "tst_sharedwidgets.moc"
