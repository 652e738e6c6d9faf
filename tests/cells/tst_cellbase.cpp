/*
 * Checks what cells have in common: title and header, closing, enlarging, focus, context menu,
 * loading, blinking, background, joystick, window state and creation from a type number. Tests of
 * a single cell need a TestServer context alone, while those about slots, focus or enlarging put
 * cells into a MosaicFixture, because a cell outside a mosaic ignores these requests. Settings are
 * written to the test's profile, and the blinking and background tests rely on cells reacting to
 * them at once. The table of cell makers outlives a single test, so a test that registers makers
 * must see them taken out again, by itself or by cleanup().
 */
#include "cellsuites.h"
#include "mosaicfixture.h"
#include "testwindow.h"

#include "cells/blinkanimation.h"
#include "cells/borderoverlay.h"
#include "cells/cellfactory.h"
#include "cells/cellspinner.h"
#include "cells/emptycell.h"
#include "events/devicecell.h"
#include "events/metadatacamcell.h"
#include "maps/mapcell.h"
#include "model/celloption.h"
#include "model/celltype.h"
#include "mosaic/groupwidgetplaceholder.h"
#include "profiles/joysticksettingslist.h"
#include "records/recordscells.h"
#include "servertree/servertab.h"
#include "servertree/serverwidget.h"
#include "session/omwindow.h"
#include "windows/mainwindow.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QToolButton>
#include <QtTest>

namespace {

// Releases the left mouse button over the cell.
void releaseOn(QWidget *cell)
{
    // The button that caused a release is no longer among the pressed ones, hence LeftButton
    // followed by NoButton. No press is sent first, as the focus tests need the release alone.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), cell->mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent() delivers before it returns, so the event can live on the stack and the caller
    // can check the focus at once.
    QApplication::sendEvent(cell, &release);
}

// A stand-in for a cell class of another folder, reporting a type of its own.
class StandInCell : public Cell
{
public:
    StandInCell(const QSharedPointer<Context> &context, QWidget *parent, int type) : Cell(context, parent), m_type(type) {}
    // The number comes from the constructor, so one class can stand for several registered types
    // and a test can tell which maker was called.
    int type() const override { return m_type; }

private:
    int m_type;
};

} // namespace

// A slot ending in _data supplies the rows for the slot named before it, and init() and cleanup()
// run around every row.
class TestCellBase : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void title();
    void headerWidth_data();
    void headerWidth();
    void closeCell_data();
    void closeCell();
    void enlargeAndShrink();
    void enlargeHiddenInOneSlot();
    void focusMovesWithTheFrame_data();
    void focusMovesWithTheFrame();
    void movingFocusClearedByAFocusMove();
    void unfocusableCellsIgnoreFocus();
    void contextMenuOnlyWithHiddenHeader_data();
    void contextMenuOnlyWithHiddenHeader();
    void loadingShowsTheSpinner();
    void blinkingSharedAndStopped();
    void resetHeaderColourKeepsFocusStyle();
    void background();
    void joystickEnlarges();
    void windowStateRelayed();
    void serverPaneShowsTheMosaic();
    void windowJoystickReachesTheFocusedCell();
    void factoryTable_data();
    void factoryTable();
    void storedTypeNumbers_data();
    void storedTypeNumbers();
    void cloneKeepsStateButNoSlot();
    void emptyCellSign_data();
    void emptyCellSign();

private:
    std::unique_ptr<TestProfile> m_profile;
};

void TestCellBase::init()
{
    m_profile = std::make_unique<TestProfile>();
}

void TestCellBase::cleanup()
{
    m_profile.reset();
    CellFactory::registerType(5, {});
    CellFactory::registerType(13, {});
}

void TestCellBase::title()
{
    TestServer server;
    TestCell cell(server.context, nullptr);
    // A new cell has no widgets yet, so the label and buttons used below have to be built first.
    cell.setupUi();
    cell.setTitle(QStringLiteral("Gate"));
    QCOMPARE(cell.title(), QStringLiteral(" Gate"));
    QCOMPARE(cell.titleLabel->text(), QStringLiteral(" Gate"));
    // The property is the width a header widget claims when updateHeaderLayout() shares out the
    // room. It is measured on the shown text, leading blank included, plus 20 pixels.
    QCOMPARE(cell.titleLabel->property("textWidth").toInt(),
             cell.titleLabel->fontMetrics().horizontalAdvance(QStringLiteral(" Gate")) + 20);
    cell.setToolTip(QStringLiteral("tip"));
    QCOMPARE(cell.titleLabel->toolTip(), QStringLiteral("tip"));
    // The buttons claim a fixed 25 pixels, whatever their font makes of the sign.
    QCOMPARE(cell.menuButton->property("textWidth").toInt(), 25);
    QCOMPARE(cell.enlargeButton->property("textWidth").toInt(), 25);
    QCOMPARE(cell.menuButton->text(), QString(QChar(0x0080)));
    QCOMPARE(cell.menuButton->toolTip(), QStringLiteral("Cell Menu"));
}

void TestCellBase::headerWidth_data()
{
    QTest::addColumn<QList<int>>("claims");
    QTest::addColumn<QList<bool>>("visibled");
    QTest::addColumn<bool>("hideMenu");
    QTest::addColumn<QList<bool>>("shown");
    const QList<bool> all{true, true, true};
    // Widgets are taken in order against a room of 175 pixels: 100 fits, 120 would make 220 and is
    // hidden, and 50 makes 150 and fits. A widget that is too wide does not end the search.
    QTest::newRow("a wide one hidden, a later narrow one shown")
        << QList<int>{100, 120, 50} << all << false << QList<bool>{true, false, true};
    QTest::newRow("all fit") << QList<int>{50, 50, 50} << all << false << QList<bool>{true, true, true};
    // Marks the limit exactly: 175 fits, one more pixel does not, and a claim of 0 still fits into
    // a full header.
    QTest::newRow("exactly full") << QList<int>{175, 1, 0} << all << false << QList<bool>{true, false, true};
    QTest::newRow("none fits") << QList<int>{180, 190, 200} << all << false << QList<bool>{false, false, false};
    // A widget kept out of the allocation is neither shown nor hidden nor counted.
    QTest::newRow("kept out") << QList<int>{100, 120, 50} << QList<bool>{true, false, true} << false
                              << QList<bool>{true, false, true};
    // Were the 160 counted, 10 would still fit at 170 but 30 would not at 200. The third widget
    // therefore shows that one kept out takes no room.
    QTest::newRow("kept out frees room") << QList<int>{160, 10, 30} << QList<bool>{false, true, true} << false
                                         << QList<bool>{false, true, true};
    QTest::newRow("hidden menu leaves them") << QList<int>{100, 120, 50} << all << true
                                             << QList<bool>{false, false, false};
}

void TestCellBase::headerWidth()
{
    QFETCH(QList<int>, claims);
    QFETCH(QList<bool>, visibled);
    QFETCH(bool, hideMenu);
    QFETCH(QList<bool>, shown);

    TestServer server;
    TestCell cell(server.context, nullptr);
    cell.setupUi();
    cell.resize(200, 100);
    cell.show();
    // isVisible() is true only when the whole chain of parents is shown, and the header gets its
    // real width from the layout, so the window must be up before either is checked.
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    QCOMPARE(cell.headerWidget()->width(), 200);
    QList<QWidget *> widgets;
    for (int i = 0; i < claims.size(); ++i) {
        auto *widget = new QLabel(cell.headerWidget());
        widget->setProperty("textWidth", claims.at(i));
        // Only false is written. A widget without the property takes part in the allocation.
        if (!visibled.at(i))
            widget->setProperty("visibled", false);
        // Each widget starts hidden, so one seen later was shown by the allocation, and one kept
        // out stays as it was left here.
        widget->hide();
        widgets << widget;
        cell.headerWidgets << widget;
    }
    if (hideMenu)
        cell.setOptions({{CellOption::HideMenu, true}});
    // The widgets were appended straight to the list, so the allocation has to be asked for by
    // hand.
    cell.updateHeaderLayout();
    for (int i = 0; i < widgets.size(); ++i)
        QCOMPARE(widgets.at(i)->isVisible(), shown.at(i));
}

void TestCellBase::closeCell_data()
{
    // Each inner list is a row of the mosaic, holding slot numbers.
    QTest::addColumn<QList<QList<int>>>("rows");
    QTest::newRow("one slot") << QList<QList<int>>{{0}};
    QTest::newRow("four slots") << QList<QList<int>>{{0, 1}, {2, 3}};
}

void TestCellBase::closeCell()
{
    QFETCH(QList<QList<int>>, rows);
    MosaicFixture mosaic(rows);
    const int slotCount = mosaic.group.groupLayout()->count();
    // A QPointer turns null when its cell is destroyed, which lets the test check the deletion
    // without touching a dead pointer.
    QList<QPointer<TestCell>> cells;
    for (int slot = 0; slot < slotCount; ++slot)
        cells << mosaic.put(slot);
    mosaic.group.show();
    QSignalSpy cleared(&mosaic.group, &GroupWidget::cleared);

    const int closed = slotCount - 1;
    cells.at(closed)->close();
    // The closed cell goes away by a deferred delete, so it has to be carried out before the
    // pointer can be expected to be null.
    mosaic.processDeferredDeletes();
    // With one slot, closing the cell clears the whole mosaic, and the group says so through its
    // signal. There is no neighbour left to compare.
    if (slotCount == 1) {
        QCOMPARE(cleared.count(), 1);
        return;
    }
    QCOMPARE(cleared.count(), 0);
    QVERIFY(!cells.at(closed));
    // With several slots the group stays: an empty cell, type 0, takes the slot, and the other
    // slots keep their cells.
    auto *replacement = qobject_cast<Cell *>(mosaic.at(closed));
    QVERIFY(replacement);
    QCOMPARE(replacement->type(), 0);
    QCOMPARE(replacement->parentWidget(), &mosaic.group);
    for (int slot = 0; slot < closed; ++slot)
        QCOMPARE(mosaic.at(slot), cells.at(slot).data());
}

void TestCellBase::enlargeAndShrink()
{
    MosaicFixture mosaic;
    QList<TestCell *> cells;
    for (int slot = 0; slot < 4; ++slot)
        cells << mosaic.put(slot);
    mosaic.group.show();
    TestCell *cell = cells.at(2);
    QVERIFY(cell->enlargeButton->isVisibleTo(cell));

    // The same button works in both directions; its text and tool tip tell which one the next
    // click takes.
    cell->enlargeButton->click();
    QCOMPARE(mosaic.group.groupLayout()->zoomedItem(), mosaic.group.groupLayout()->item(2));
    QCOMPARE(cell->enlargeButton->toolTip(), QStringLiteral("Shrink Cell"));
    QCOMPARE(cell->enlargeButton->text(), QString(QChar(0x0089)));
    // Enlarging also gives the cell the focus, although nothing has focused it before.
    QVERIFY(cell->omFocus());
    QVERIFY(!cells.at(0)->isVisible());

    // The second click must bring back the hidden neighbours as well as end the zoom.
    cell->enlargeButton->click();
    QVERIFY(!mosaic.group.groupLayout()->zoomedItem());
    QCOMPARE(cell->enlargeButton->toolTip(), QStringLiteral("Enlarge Cell"));
    QCOMPARE(cell->enlargeButton->text(), QString(QChar(0x0088)));
    QVERIFY(cells.at(0)->isVisible());

    // Outside a mosaic nothing happens.
    TestCell alone(mosaic.server.context, nullptr);
    alone.setupUi();
    alone.toggleEnlarged();
    QCOMPARE(alone.enlargeButton->text(), QString(QChar(0x0088)));
}

void TestCellBase::enlargeHiddenInOneSlot()
{
    MosaicFixture mosaic(QList<QList<int>>{{0}});
    TestCell *cell = mosaic.put(0);
    mosaic.group.show();
    QVERIFY(!cell->enlargeButton->isVisibleTo(cell));
    // The property keeps the button out of the header allocation, so it takes no room from other
    // widgets. Hiding it alone would not be enough, as the allocation could show it again.
    QCOMPARE(cell->enlargeButton->property("visibled").toBool(), false);
}

void TestCellBase::focusMovesWithTheFrame_data()
{
    QTest::addColumn<bool>("frameOnFocus");
    QTest::newRow("frame on") << true;
    QTest::newRow("frame off") << false;
}

void TestCellBase::focusMovesWithTheFrame()
{
    QFETCH(bool, frameOnFocus);
    m_profile->set(ProfileSettings::InterfaceFrameOnFocusEnabled, frameOnFocus);
    // A colour other than the default proves that overlay and style sheet both read the setting.
    m_profile->set(ProfileSettings::CellBorderColor, QStringLiteral("#ff8800"));
    MosaicFixture mosaic;
    TestCell *first = mosaic.put(0);
    TestCell *second = mosaic.put(1);
    mosaic.group.show();

    releaseOn(first);
    QVERIFY(first->omFocus());
    QCOMPARE(mosaic.group.focusedCell(), first);
    // The setting governs the frame's visibility alone. The overlay's colour and the header's
    // background, checked next, must be right in both rows.
    QCOMPARE(first->focusOverlay()->isVisibleTo(first), frameOnFocus);
    QCOMPARE(first->focusOverlay()->color(), QColor(QStringLiteral("#ff8800")));
    QVERIFY(first->styleSheet().contains(QStringLiteral("background-color : #ff8800")));

    // Nothing tells the first cell to give up the focus. The group has one focused cell, so
    // focusing the second has to take it from the first, frame and background included.
    releaseOn(second);
    QVERIFY(second->omFocus());
    QVERIFY(!first->omFocus());
    QCOMPARE(mosaic.group.focusedCell(), second);
    QVERIFY(!first->focusOverlay()->isVisibleTo(first));
    QCOMPARE(second->focusOverlay()->isVisibleTo(second), frameOnFocus);
    QVERIFY(first->styleSheet().contains(QStringLiteral("background-color : transparent")));
}

void TestCellBase::movingFocusClearedByAFocusMove()
{
    MosaicFixture mosaic;
    TestCell *first = mosaic.put(0);
    TestCell *second = mosaic.put(1);
    mosaic.group.show();

    // Moving focus brings the plain focus with it, so the cell need not be focused beforehand.
    first->setMovingGroupFocus(true);
    QVERIFY(first->omFocus());
    QVERIFY(first->hasMovingGroupFocus());
    // Once the focus goes to another cell, the first must leave this mode too, or two cells would
    // compete for the joystick's axes.
    second->setOmFocus(true);
    QVERIFY(!first->omFocus());
    QVERIFY(!first->hasMovingGroupFocus());
    // Returning to the first cell restores the plain focus only; the mode has to be switched on
    // anew.
    first->setOmFocus(true);
    QVERIFY(!first->hasMovingGroupFocus());
}

void TestCellBase::unfocusableCellsIgnoreFocus()
{
    MosaicFixture mosaic;
    TestCell *cell = mosaic.put(0, false);
    mosaic.group.show();
    // The cell was put in with false, so it must refuse both ways to the focus: the mouse release
    // here and the moving focus below.
    releaseOn(cell);
    QVERIFY(!cell->omFocus());
    cell->setMovingGroupFocus(true);
    QVERIFY(!cell->hasMovingGroupFocus());
    // Outside a mosaic a focusable cell takes no focus either.
    TestCell alone(mosaic.server.context, nullptr);
    alone.setupUi();
    alone.setOmFocus(true);
    QVERIFY(!alone.omFocus());
}

void TestCellBase::contextMenuOnlyWithHiddenHeader_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QVariant>("headers");
    QTest::addColumn<QVariant>("passiveHeaders");
    QTest::addColumn<bool>("menu");
    // Without a connection the header stays although the setting is off, so no context menu is
    // needed.
    QTest::newRow("no connection") << false << 0 << QVariant(false) << QVariant() << false;
    QTest::newRow("user, headers by default") << true << 0 << QVariant() << QVariant() << false;
    QTest::newRow("user, headers off") << true << 0 << QVariant(false) << QVariant() << true;
    // In mode 1 the passive setting decides and CellHeadersEnabled does not. This row and the next
    // give the two settings opposite effects, so reading the wrong one would turn the result
    // round.
    QTest::newRow("screen, passive headers by default off") << true << 1 << QVariant(true) << QVariant() << true;
    QTest::newRow("screen, passive headers on") << true << 1 << QVariant(false) << QVariant(true) << false;
}

void TestCellBase::contextMenuOnlyWithHiddenHeader()
{
    QFETCH(bool, connected);
    QFETCH(int, mode);
    QFETCH(QVariant, headers);
    QFETCH(QVariant, passiveHeaders);
    QFETCH(bool, menu);
    if (headers.isValid())
        m_profile->set(ProfileSettings::CellHeadersEnabled, headers);
    if (passiveHeaders.isValid())
        m_profile->set(ProfileSettings::PassiveCellHeadersEnabled, passiveHeaders);
    // The settings are written before the cell exists, so it finds them when it is built.
    MosaicFixture mosaic;
    if (connected)
        mosaic.server.connect(mode);
    TestCell *cell = mosaic.put(0);
    mosaic.group.show();
    // A connected cell that is loading hides its header whatever the settings say, so loading is
    // ended first to leave the settings as the one cause.
    cell->setLoading(false);
    QCOMPARE(cell->headerWidget()->isVisibleTo(cell), !menu);
    // The custom policy goes with the hidden header: the menu is reachable either from the
    // header's button or by a right click, not by both.
    QCOMPARE(cell->contextMenuPolicy(), menu ? Qt::CustomContextMenu : Qt::NoContextMenu);

    bool opened = false;
    // The timer is started before the event is sent, because a menu that runs its own event loop
    // would hold sendEvent() until someone closes it.
    QTimer::singleShot(50, [&opened] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            opened = true;
            popup->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), cell->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(cell, &event);
    QCOMPARE(opened, menu);
}

void TestCellBase::loadingShowsTheSpinner()
{
    TestServer server;
    server.connect();
    TestCell cell(server.context, nullptr);
    // setupUi() was not called, so loading has to build the widgets itself; the next check
    // confirms it.
    cell.setLoading(true);
    QVERIFY(cell.hasLayout());
    QVERIFY(cell.spinner()->isVisibleTo(&cell));
    // The spinner takes the place of both content and header as long as the server is connected.
    QVERIFY(!cell.contentWidget()->isVisibleTo(&cell));
    QVERIFY(!cell.headerWidget()->isVisibleTo(&cell));
    cell.setLoading(false);
    QVERIFY(!cell.spinner()->isVisibleTo(&cell));
    QVERIFY(cell.contentWidget()->isVisibleTo(&cell));
    QVERIFY(cell.headerWidget()->isVisibleTo(&cell));

    // Without a connection the header shows even while loading.
    TestServer offline;
    TestCell waiting(offline.context, nullptr);
    waiting.setLoading(true);
    QVERIFY(waiting.headerWidget()->isVisibleTo(&waiting));
}

void TestCellBase::blinkingSharedAndStopped()
{
    TestServer server;
    TestCell first(server.context, nullptr);
    TestCell second(server.context, nullptr);
    first.setupUi();
    second.setupUi();

    // CellsBlinking unset reads false: nothing blinks.
    first.blinkHeader(true, Qt::red);
    QVERIFY(!first.blinkAnimation());

    m_profile->set(ProfileSettings::CellsBlinking, true);
    first.blinkHeader(true, Qt::red);
    // The same red written in another form. The colour's value must decide whether two cells share
    // an animation, so that headers of one colour blink in step.
    second.blinkHeader(true, QColor(QStringLiteral("#ff0000")));
    QVERIFY(first.blinkAnimation());
    QCOMPARE(first.blinkAnimation(), second.blinkAnimation());
    QPointer<QVariantAnimation> animation = first.blinkAnimation();
    // The colour moves only while the event loop runs the animation, so the check is repeated
    // until the header differs from the default palette.
    QTRY_VERIFY(first.headerWidget()->palette().color(QPalette::Window) != QPalette().color(QPalette::Window));

    // The cells follow the setting directly: both have dropped the animation and the header has
    // its normal colour again before any event is processed.
    m_profile->set(ProfileSettings::CellsBlinking, false);
    QVERIFY(!first.blinkAnimation());
    QVERIFY(!second.blinkAnimation());
    QCOMPARE(first.headerWidget()->palette().color(QPalette::Window), QPalette().color(QPalette::Window));
    QTRY_COMPARE(animation->state(), QAbstractAnimation::Stopped);
}

void TestCellBase::resetHeaderColourKeepsFocusStyle()
{
    m_profile->set(ProfileSettings::CellsBlinking, true);
    MosaicFixture mosaic;
    TestCell *cell = mosaic.put(0);
    mosaic.group.show();
    cell->setOmFocus(true);
    // Kept whole, so that the comparison below notices any change of the style, not just a missing
    // colour.
    const QString focused = cell->styleSheet();
    // No border colour was set in this test, so this is the default one.
    QVERIFY(focused.contains(QStringLiteral("#95c3c2")));
    cell->blinkHeader(true, Qt::red);
    // Ending the blink resets the header's colour. It must do so without clearing the cell's style
    // sheet, where the focus colour is kept.
    cell->blinkHeader(false, QColor());
    QCOMPARE(cell->styleSheet(), focused);
    QVERIFY(cell->omFocus());
}

void TestCellBase::background()
{
    TestServer server(QStringLiteral("Site"), QColor(QStringLiteral("#123456")));
    TestCell cell(server.context, nullptr);
    // Called once before there are widgets to colour, which must do no harm, and again after
    // setupUi(), which gives the colours checked below.
    cell.updateBackground();
    cell.setupUi();
    cell.updateBackground();
    QCOMPARE(cell.contentWidget()->styleSheet(), QStringLiteral("background-color:#123456;"));
    QCOMPARE(cell.spinner()->styleSheet(), QStringLiteral("background-color:#123456;"));
    // With this setting on, black replaces the server's colour; switching it off brings the colour
    // back. The cell repaints without a call from the test.
    m_profile->set(ProfileSettings::CellWithoutBgColor, true);
    QCOMPARE(cell.contentWidget()->styleSheet(), QStringLiteral("background-color:#000000;"));
    m_profile->set(ProfileSettings::CellWithoutBgColor, false);
    OmServer record = server.context->server();
    record.setColorInfo(OmColorInfoServer(QColor(QStringLiteral("#654321")), Qt::white));
    // A changed server record recolours existing cells too, so the colour is not fixed when the
    // cell is built.
    server.context->setServer(record);
    QCOMPARE(cell.contentWidget()->styleSheet(), QStringLiteral("background-color:#654321;"));
}

void TestCellBase::joystickEnlarges()
{
    MosaicFixture mosaic;
    QList<TestCell *> cells;
    for (int slot = 0; slot < 4; ++slot)
        cells << mosaic.put(slot);
    mosaic.group.show();
    JoystickSettings defaults;
    // Button 3 is bound to action 14, which toggles the enlarged state of the focused cell. The
    // second list binds button 4 to the same action for this server alone.
    defaults.setAction(3, 14);
    JoystickSettings own;
    own.serverId = mosaic.server.context->server().id();
    own.setAction(4, 14);
    m_profile->set(ProfileSettings::Joystick, QVariant::fromValue(JoystickSettingsList{defaults, own}));

    // A press goes to the focused cell, so the focus decides that item 1 is the one enlarged.
    cells.at(1)->setOmFocus(true);
    mosaic.group.onJoystickButton(4);
    QCOMPARE(mosaic.group.groupLayout()->zoomedItem(), mosaic.group.groupLayout()->item(1));
    // The default binding under the null server identifier applies too.
    mosaic.group.onJoystickButton(3);
    QVERIFY(!mosaic.group.groupLayout()->zoomedItem());
    // Button 7 is in neither list, so the mosaic must stay as button 3 left it.
    mosaic.group.onJoystickButton(7);
    QVERIFY(!mosaic.group.groupLayout()->zoomedItem());
}

void TestCellBase::windowStateRelayed()
{
    TestServer server;
    TestWindow window;
    auto *cell = new TestCell(server.context, &window);
    window.setCentralWidget(cell);
    cell->setupUi();
    QSignalSpy normal(&window, &OmWindow::shownNormal);
    QSignalSpy minimized(&window, &OmWindow::shownMinimized);
    QSignalSpy shown(cell, &Cell::shown);
    QSignalSpy hidden(cell, &Cell::hidden);

    // Each change of state gives one signal at most: minimizing and returning to normal are
    // announced, while full screen below raises neither count.
    window.setWindowState(Qt::WindowMinimized);
    QCOMPARE(minimized.count(), 1);
    QCOMPARE(normal.count(), 0);
    window.setWindowState(Qt::WindowNoState);
    QCOMPARE(normal.count(), 1);
    window.setWindowState(Qt::WindowFullScreen);
    QCOMPARE(normal.count(), 1);
    QCOMPARE(minimized.count(), 1);

    // The cell follows its window's signals.
    const int hiddenBefore = int(hidden.count());
    const int shownBefore = int(shown.count());
    // The signals are emitted by hand, without a change of the window, so the cell's own signals
    // can only come from relaying them.
    emit window.shownMinimized();
    emit window.shownNormal();
    QCOMPARE(hidden.count(), hiddenBefore + 1);
    QCOMPARE(shown.count(), shownBefore + 1);
}

void TestCellBase::serverPaneShowsTheMosaic()
{
    TestServer server;
    server.connect();
    ServerWidget pane(server.context);
    pane.setContent(GroupContent::fromLayout(Layout(QList<QList<int>>{{0, 1}})));
    GroupWidget *group = pane.groupWidget();
    QCOMPARE(group->groupLayout()->count(), 2);
    // The slots were given no widgets, so the pane itself must have filled them with empty cells,
    // made with its own context.
    auto *first = qobject_cast<Cell *>(group->groupLayout()->widgetAt(0));
    QVERIFY(first);
    QCOMPARE(first->type(), 0);
    QCOMPARE(first->context(), server.context);
    // The group shares a stacked layout with the preset layouts, and the current widget tells
    // which of the two the user sees.
    QCOMPARE(qobject_cast<QStackedLayout *>(group->parentWidget()->layout())->currentWidget(), group);

    // Closing the cell of a one-slot mosaic shows the preset layouts again.
    pane.setContent(GroupContent::fromLayout(Layout(QList<QList<int>>{{0}})));
    qobject_cast<Cell *>(group->groupLayout()->widgetAt(0))->close();
    QVERIFY(pane.content().isLayoutEmpty());
    // The content is empty at once, but the stack is given time to switch while events run. The
    // cast makes both sides the same pointer type, as the comparison needs.
    QTRY_COMPARE(qobject_cast<QStackedLayout *>(group->parentWidget()->layout())->currentWidget(), static_cast<QWidget *>(pane.placeHolder()));
    MosaicFixture::processDeferredDeletes();
}

void TestCellBase::windowJoystickReachesTheFocusedCell()
{
    TestServer server;
    // Made on the heap so that the test can delete it at a chosen point, after the window list has
    // been prepared.
    auto *window = new MainWindow;
    ServerTab *tab = window->serverTab(window->addServerTab(server.context->server()));
    QVERIFY(tab);
    // The pane shows a mosaic once its server is connected.
    tab->context()->adoptConnection(new TestConnection(tab->context()->server()));
    tab->widget()->setContent(GroupContent::fromLayout(Layout(QList<QList<int>>{{0, 1}})));
    GroupWidget *group = tab->widget()->groupWidget();
    // Confirms that the layout was accepted and slot 1 exists before the cell is put there.
    QVERIFY(group->groupLayout()->item(1));
    auto *cell = new TestCell(tab->context(), group);
    group->groupLayout()->item(1)->setWidget(cell, true);
    window->show();
    JoystickSettings bindings;
    bindings.setAction(2, 14);
    m_profile->set(ProfileSettings::Joystick, QVariant::fromValue(JoystickSettingsList{bindings}));

    window->joystickAxesMoved(10, 20, 30);
    // Without a focused cell the axes go nowhere, so this move must not be delivered late when the
    // focus comes.
    QVERIFY(cell->axes.isEmpty());
    cell->setOmFocus(true);
    window->joystickAxesMoved(10, 20, 30);
    QCOMPARE(cell->axes.size(), 1);
    QCOMPARE(cell->axes.first(), (QList<int>{10, 20, 30}));
    // Button 2 is bound to action 14, so the press goes all the way from the window through the
    // tab's mosaic to the focused cell and enlarges it.
    window->joystickButtonPressed(2);
    QCOMPARE(group->groupLayout()->zoomedItem(), group->groupLayout()->item(1));
    // In navigation mode the axes move the focus, not the camera.
    cell->setMovingGroupFocus(true);
    window->joystickAxesMoved(1, 1, 1);
    // The count stays at 1 because this move was used for the focus and did not reach the cell.
    QCOMPARE(cell->axes.size(), 1);

    // Another window stays in the list, so that closing this one does not end the session.
    m_profile->shell().windows.prepend(nullptr);
    delete window;
    MosaicFixture::processDeferredDeletes();
}

void TestCellBase::factoryTable_data()
{
    QTest::addColumn<int>("type");
    // The type the finished cell must report, or -1 where no cell may be made.
    QTest::addColumn<int>("reported");
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("recordings, registered") << 5 << 5;
    // Number 6 is still accepted but gives a cell of type 13, so content stored with the older
    // number opens as the newer kind.
    QTest::newRow("older device number") << 6 << 13;
    QTest::newRow("image") << 7 << 7;
    QTest::newRow("video file") << 8 << 8;
    QTest::newRow("website") << 10 << 10;
    QTest::newRow("server mosaic position") << 11 << 11;
    QTest::newRow("date-time") << 12 << 12;
    QTest::newRow("camera administration") << 17 << 17;
    QTest::newRow("device") << 13 << 13;
    QTest::newRow("not registered") << 14 << -1;
    QTest::newRow("editor cell") << 16 << -1;
    // The test registers a maker for 18 as well, yet Cell::create() must return nothing.
    // CellFactory::make() does make this type, as storedTypeNumbers() checks.
    QTest::newRow("recordings with metadata") << 18 << -1;
    QTest::newRow("past the table") << 19 << -1;
    QTest::newRow("negative") << -1 << -1;
}

void TestCellBase::factoryTable()
{
    QFETCH(int, type);
    QFETCH(int, reported);
    // Each maker captures its own number, so the reported type shows which entry of the table was
    // used.
    for (int registered : {5, 13, 18}) {
        CellFactory::registerType(registered, [registered](const QSharedPointer<Context> &context, QWidget *parent) {
            return new StandInCell(context, parent, registered);
        });
    }
    TestServer server;
    QWidget parent;
    // Declared after the parent, so the cell is destroyed first and takes itself off the parent's
    // list of children; the parent does not delete it a second time.
    std::unique_ptr<Cell> cell(Cell::create(type, server.context, &parent));
    // cleanup() does not cover 18, so it is taken out here, before a check can leave the test
    // early.
    CellFactory::registerType(18, {});
    if (reported < 0) {
        QVERIFY(!cell);
        return;
    }
    QVERIFY(cell);
    QCOMPARE(cell->type(), reported);
    QCOMPARE(cell->parentWidget(), &parent);
    QCOMPARE(cell->context(), server.context);
    // Creation alone builds no widgets and sets no options; a caller that needs them has to follow
    // up with setupUi() or a state.
    QVERIFY(!cell->hasLayout());
    QVERIFY(cell->options().isEmpty());
}

// The numbers are stored in users' mosaics and window states and in the servers' mosaics: each
// name keeps its number, and each cell class reports the number of its name.
void TestCellBase::storedTypeNumbers_data()
{
    QTest::addColumn<CellType>("type");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("madeClass"); // empty: the factory makes no cell of this number
    // The empty cell has no meta-object of its own: it is known by its number alone.
    QTest::newRow("empty") << CellType::Empty << 0 << "Cell";
    QTest::newRow("live") << CellType::Live << 1 << "LiveCell";
    QTest::newRow("alarm") << CellType::Alarm << 2 << "AlarmCell";
    QTest::newRow("replay") << CellType::Replay << 3 << "ReplayCell";
    QTest::newRow("screens") << CellType::Screens << 4 << "ScreensCell";
    QTest::newRow("records") << CellType::Records << 5 << "RecordsCell";
    QTest::newRow("older device number") << CellType::OldV1Device << 6 << "";
    QTest::newRow("file") << CellType::File << 7 << "FileCell";
    QTest::newRow("video") << CellType::Video << 8 << "VideoCell";
    QTest::newRow("map") << CellType::Map << 9 << "MapCell";
    QTest::newRow("website") << CellType::Website << 10 << "WebsiteCell";
    QTest::newRow("group position") << CellType::Group << 11 << "GroupCell";
    QTest::newRow("date-time") << CellType::DateTime << 12 << "DateTimeCell";
    QTest::newRow("first device interface") << CellType::V1Device << 13 << "V1DeviceCell";
    QTest::newRow("second device interface") << CellType::V2Device << 14 << "V2DeviceCell";
    QTest::newRow("camera metadata") << CellType::MetadataCam << 15 << "MetadataCamCell";
    QTest::newRow("mosaic editor") << CellType::EditGroup << 16 << "";
    QTest::newRow("camera administration") << CellType::WebsiteEditCam << 17 << "WebsiteEditCamCell";
    QTest::newRow("records with metadata") << CellType::RecordsMetadata << 18 << "RecordsMetadataCell";
}

void TestCellBase::storedTypeNumbers()
{
    QFETCH(CellType, type);
    QFETCH(int, stored);
    QFETCH(QString, madeClass);
    // The number is checked for every row, including 6 and 16, which name no class and end the
    // test at the next step.
    QCOMPARE(int(type), stored);
    if (madeClass.isEmpty())
        return;
    // The classes of the other folders, as the application registers them.
    registerRecordsCells();
    DeviceCell::registerCellTypes();
    MapCell::registerCellType();
    MetadataCamCell::registerCellType();
    TestServer server;
    QWidget parent;
    // Asks the factory directly instead of going through Cell::create(), which refuses 18.
    std::unique_ptr<Cell> cell(CellFactory::make(stored, server.context, &parent));
    // The makers and the rule are taken out before the first check on the cell, because a failed
    // check returns at once and would leave the real classes registered for later tests.
    for (CellType registered : {CellType::Records, CellType::RecordsMetadata, CellType::V1Device, CellType::V2Device,
                                CellType::Map, CellType::MetadataCam})
        CellFactory::registerType(int(registered), {});
    CellFactory::setDeviceTypeRule({});
    QVERIFY(cell);
    // metaObject() is virtual, so this names the class that was really made and not the pointer's
    // type.
    QCOMPARE(QString::fromLatin1(cell->metaObject()->className()), madeClass);
    QCOMPARE(cell->type(), stored);
}

void TestCellBase::cloneKeepsStateButNoSlot()
{
    CellFactory::registerType(5, [](const QSharedPointer<Context> &context, QWidget *parent) {
        auto *cell = new StandInCell(context, parent, 5);
        cell->setFocusable(true);
        return cell;
    });
    MosaicFixture mosaic;
    auto *cell = Cell::create(5, mosaic.server.context, &mosaic.group);
    mosaic.group.groupLayout()->item(0)->setWidget(cell, true);
    mosaic.group.show();
    cell->setOptions({{CellOption::Stream, 2}, {CellOption::KeepRatio, true}});
    // The original is focused and sits in slot 0, so the copy's missing focus and position below
    // are real differences.
    cell->setOmFocus(true);
    QVERIFY(cell->omFocus());

    // The copy gets no parent, so the pointer is its only owner.
    std::unique_ptr<Cell> copy(cell->clone(nullptr));
    QVERIFY(copy);
    QCOMPARE(copy->type(), 5);
    // Unlike a cell fresh from Cell::create(), a copy already has its widgets, besides the options
    // and the focusable state.
    QVERIFY(copy->hasLayout());
    QCOMPARE(copy->options(), cell->options());
    QVERIFY(copy->isFocusable());
    QVERIFY(!copy->omFocus());
    // A cell that sits in no slot reports -1.
    QCOMPARE(copy->position(), -1);
}

void TestCellBase::emptyCellSign_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("pixels");
    // The size follows the interface font scale: 54 pixels at 1.0, and 54 times 2.0 gives 108.
    QTest::newRow("normal") << 1.0 << 54;
    QTest::newRow("double") << 2.0 << 108;
}

void TestCellBase::emptyCellSign()
{
    QFETCH(double, scale);
    QFETCH(int, pixels);
    m_profile->set(ProfileSettings::InterfaceFontSize, scale);
    TestServer server;
    EmptyCell cell(server.context, nullptr);
    // The first call builds the widgets and returns true. The second finds them in place and
    // returns false, so calling it again does not build them twice.
    QVERIFY(cell.setupUi());
    QVERIFY(!cell.setupUi());
    QCOMPARE(cell.type(), 0);
    QVERIFY(!cell.isFocusable());
    // The sign is found by its text, the empty-set character, so the test does not depend on where
    // the label sits in the cell.
    const QList<QLabel *> labels = cell.findChildren<QLabel *>();
    QLabel *sign = nullptr;
    for (QLabel *label : labels)
        if (label->text() == QString(QChar(0x2205)))
            sign = label;
    QVERIFY(sign);
    QCOMPARE(sign->font().pixelSize(), pixels);
    cell.show();
    // Checked after show(), since before it isVisible() would be false for the header in any case.
    QVERIFY(!cell.findChild<QWidget *>(QStringLiteral("header"))->isVisible());
}

CELL_SUITE(TestCellBase);

#include "tst_cellbase.moc"
