/*
 * Exercises the pane that joins a server's tree, mosaic, console, groupings bar and status line,
 * and checks its state through public accessors, saved JSON and button texts. The tests declare
 * their fixtures in the same order, profile first, then a shell where window or save requests
 * matter, then the server, so that the pane built last finds them and goes first. State travels in
 * a circle: buttons and signals change the parts, saveState turns them into JSON, and restoreState
 * or the conversion of an older binary format brings them back. Where a list of groupings or a
 * logger feeds the pane, the test drives the source by hand and watches the pane follow.
 */
#include "events/eventwidget.h"
#include "mosaic/groupwidget.h"
#include "servertree/selectionsbar.h"
#include "servertree/servertab.h"
#include "servertree/servertree.h"
#include "servertree/serverwidget.h"
#include "settingsdialog/systemressourceslogger.h"
#include "testserver.h"
#include "testshell.h"
#include "treefixture.h"
#include "treesuites.h"
#include "windows/mainwindow.h"

#include <QFrame>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The button texts are single code points, compared exactly. The glyph gives the direction in
// which a click moves the part: a shown tree has Left and a hidden one Right, a shown console has
// Down and a hidden one Up, while the bar at the top is the reverse of the console.
const QString Left = QString(QChar(0x8D));
const QString Right = QString(QChar(0x8E));
const QString Up = QString(QChar(0xA2));
const QString Down = QString(QChar(0xA3));

// The application with a resource logger of the test's own.
class LoggerShell : public TestShell
{
public:
    // Hands out whatever logger the test has set, or null until then. The shell does not own it:
    // the test keeps the logger on its stack and sets the pointer before it builds the pane.
    SystemRessourcesLogger *resourceLogger() const override { return logger; }
    SystemRessourcesLogger *logger = nullptr;
};

// A grouping as the server lists it, without its update stamp.
OmSelection plainGrouping(const QString &uuid, const QString &name, int weight)
{
    OmSelection selection;
    selection.uuid = uuid;
    selection.name = name;
    selection.weight = weight;
    return selection;
}

// Numbers run from 1, so groupings(2) gives u-1/G1 with weight 1 and u-2/G2 with weight 2. A count
// of 0 gives an empty list.
QList<OmSelection> groupings(int count)
{
    QList<OmSelection> list;
    for (int i = 1; i <= count; ++i)
        list.append(plainGrouping(QStringLiteral("u-%1").arg(i), QStringLiteral("G%1").arg(i), i));
    return list;
}

// Builds the older binary state of a pane: version word, two flags, the mosaic's bytes, the
// splitter's bytes. The order is the format, since nothing in the stream names its fields. The
// version goes in before setVersion, which does no harm because a quint32 takes the same four
// bytes in each stream version.
QByteArray legacyPane(quint32 version, bool treeHidden, bool eventHidden, const QByteArray &frame)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << version;
    stream.setVersion(QDataStream::Qt_5_0);
    stream << treeHidden << eventHidden << frame << QByteArray("splitter");
    return bytes;
}

// Lists the children from left to right or top to bottom. QSplitter::widget leaves out the
// handles, so the positions match those that isCollapsible takes.
QList<QWidget *> splitterChildren(const QSplitter *splitter)
{
    QList<QWidget *> children;
    for (int i = 0; i < splitter->count(); ++i)
        children.append(splitter->widget(i));
    return children;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and feeds a test from the slot
// of the same name ending in _data, so the two names have to change together.
class TestServerWidget : public QObject
{
    Q_OBJECT

private slots:
    void freshPaneState();
    void restoreAndSave_data();
    void restoreAndSave();
    void buttonsToggleAndAskForSaves();
    void framePageInTheState();
    void legacyState_data();
    void legacyState();
    void paneLayout();
    void serverSizes();
    void resourceLine_data();
    void resourceLine();
    void resourceLineFollowsTheLogger();
    void statusFollowsTheProfile();
    void openInPaneOrNewWindow_data();
    void openInPaneOrNewWindow();
    void groupingsComeAndGo();
    void groupingsOfALaterConnection();
};

void TestServerWidget::freshPaneState()
{
    TreeProfile profile;
    TreeServer server;
    ServerWidget pane(server.context);
    // The values are compared as QJsonValue and not through toBool, because a missing key would
    // read as false there and pass unnoticed.
    const QJsonObject state = pane.saveState().toObject();
    QCOMPARE(state.value("treeHidden"), QJsonValue(false));
    QCOMPARE(state.value("eventHidden"), QJsonValue(false));
    QCOMPARE(state.value("selectionBarHidden"), QJsonValue(true));
    QCOMPARE(pane.treeButton()->text(), Left);
    QCOMPARE(pane.eventButton()->text(), Down);
    QCOMPARE(pane.selectionButton()->text(), Down);
    // Not shown yet, the pane still answers for its parts.
    QVERIFY(pane.isTreeVisible());
    QVERIFY(pane.isEventWidgetVisible());
    QVERIFY(!pane.isSelectionBarVisible());
}

// The glyphs column joins the three button texts in the order tree, console, bar. With only the
// tree hidden that is Right, then Down for the shown console, then Up for the shown bar.
void TestServerWidget::restoreAndSave_data()
{
    QTest::addColumn<QJsonObject>("state");
    QTest::addColumn<bool>("treeHidden");
    QTest::addColumn<bool>("eventHidden");
    QTest::addColumn<bool>("barHidden");
    QTest::addColumn<QString>("glyphs");
    QTest::newRow("only the tree hidden") << QJsonObject{{"treeHidden", true}} << true << false << false
                                          << Right + Down + Up;
    QTest::newRow("everything hidden")
        << QJsonObject{{"treeHidden", true}, {"eventHidden", true}, {"selectionBarHidden", true}} << true << true
        << true << Right + Up + Down;
    QTest::newRow("console hidden") << QJsonObject{{"eventHidden", true}, {"selectionBarHidden", true}} << false
                                    << true << true << Left + Up + Down;
    // A key that is absent counts as not hidden. The bar therefore shows here, although a pane
    // that has had nothing restored starts with it hidden.
    QTest::newRow("empty object shows every part") << QJsonObject() << false << false << false << Left + Down + Up;
}

void TestServerWidget::restoreAndSave()
{
    QFETCH(QJsonObject, state);
    QFETCH(bool, treeHidden);
    QFETCH(bool, eventHidden);
    QFETCH(bool, barHidden);
    QFETCH(QString, glyphs);
    TreeProfile profile;
    TestShell shell;
    TreeServer server;
    ServerWidget pane(server.context);
    pane.restoreState(state);
    // Restoring is not a change made by the operator, so it must not ask the shell to save what
    // has just been read.
    QCOMPARE(shell.saveRequests, 0);
    // The pane is not on screen, so isVisible would be false for all its parts. isHidden reads the
    // explicit hide flag and tells them apart.
    QCOMPARE(pane.tree()->isHidden(), treeHidden);
    QCOMPARE(pane.eventWidget()->isHidden(), eventHidden);
    QCOMPARE(pane.selectionsBar()->isHidden(), barHidden);
    QCOMPARE(pane.treeButton()->text() + pane.eventButton()->text() + pane.selectionButton()->text(), glyphs);

    // What is saved restores the same parts in another pane.
    const QJsonObject saved = pane.saveState().toObject();
    // The second pane starts from its defaults and sees nothing but the saved object, so a part
    // that saveState dropped would come back with the wrong value in at least one row.
    ServerWidget other(server.context);
    other.restoreState(saved);
    QCOMPARE(other.saveState().toObject().value("treeHidden"), QJsonValue(treeHidden));
    QCOMPARE(other.saveState().toObject().value("eventHidden"), QJsonValue(eventHidden));
    QCOMPARE(other.saveState().toObject().value("selectionBarHidden"), QJsonValue(barHidden));
}

// The save counter runs on through the whole test: two clicks for the tree make 2, one for the
// console makes 3, and the mosaic's hide and show requests make 5. A step added in between shifts
// the later numbers.
void TestServerWidget::buttonsToggleAndAskForSaves()
{
    TreeProfile profile;
    TestShell shell;
    TreeServer server;
    ServerWidget pane(server.context);
    pane.resize(900, 600);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));

    pane.treeButton()->click();
    QVERIFY(!pane.isTreeVisible());
    QCOMPARE(pane.treeButton()->text(), Right);
    pane.treeButton()->click();
    QVERIFY(pane.isTreeVisible());
    QCOMPARE(pane.treeButton()->text(), Left);
    QCOMPARE(shell.saveRequests, 2);

    // The console stays hidden from here on, and the state saved next must agree with the button
    // although no restore was involved.
    pane.eventButton()->click();
    QVERIFY(!pane.isEventWidgetVisible());
    QCOMPARE(pane.eventButton()->text(), Up);
    QCOMPARE(pane.saveState().toObject().value("eventHidden"), QJsonValue(true));
    QCOMPARE(shell.saveRequests, 3);

    // The mosaic's own requests for the tree take the same road.
    emit pane.groupWidget()->hideTreeRequested();
    QVERIFY(!pane.isTreeVisible());
    emit pane.groupWidget()->showTreeRequested();
    QVERIFY(pane.isTreeVisible());
    QCOMPARE(shell.saveRequests, 5);
}

void TestServerWidget::framePageInTheState()
{
    TreeProfile profile;
    TreeServer server;
    ServerWidget pane(server.context);
    // Saves the state anew at each call, so every comparison below sees the page of that moment
    // and not an earlier snapshot.
    auto page = [&pane] { return pane.saveState().toObject().value("group").toObject().value("index"); };
    QCOMPARE(page(), QJsonValue(0));
    // One row with the two cells 0 and 1 is enough of a layout to move the mosaic from page 0, the
    // chooser, to page 2.
    pane.setContent(GroupContent::fromLayout(Layout(QList<QList<int>>{{0, 1}})));
    QCOMPARE(page(), QJsonValue(2));
    // The editor's unsaved edits are not kept: it is saved as the chooser.
    pane.editGroup(server.master->group(5, QStringLiteral("Wall")));
    // The page before this was 2, so the 0 comes from how the editor is saved and is not left over
    // from the fresh pane.
    QCOMPARE(page(), QJsonValue(0));
}

// The limit lies at 0x20000: 0x1FFFF, one below it, is still refused, and 0x20000 itself is the
// first word that is converted.
void TestServerWidget::legacyState_data()
{
    QTest::addColumn<quint32>("version");
    QTest::addColumn<bool>("converted");
    QTest::newRow("0x1FFFF") << quint32(0x1FFFF) << false;
    QTest::newRow("0x10500") << quint32(0x10500) << false;
    QTest::newRow("0x20000") << quint32(0x20000) << true;
    // Compared as unsigned: a word with the top bit set is a recent version, not a negative one.
    QTest::newRow("0x80000000") << quint32(0x80000000) << true;
}

void TestServerWidget::legacyState()
{
    QFETCH(quint32, version);
    QFETCH(bool, converted);
    // The mosaic's part is a stream of its own inside the pane's, with its own version word, then
    // the page as a qint8, then an empty byte array. Its version is fixed, so the rows differ by
    // the pane's version alone. The 2 written here comes back below as the group's index.
    QByteArray frame;
    {
        QDataStream stream(&frame, QIODevice::WriteOnly);
        stream << quint32(0x20000);
        stream.setVersion(QDataStream::Qt_5_0);
        stream << qint8(2) << QByteArray();
    }
    const QJsonObject state = ServerWidget::stateFromLegacy(legacyPane(version, true, true, frame)).toObject();
    // A version that is too old yields an empty object and no error, so there is nothing further
    // to compare in these rows.
    if (!converted) {
        QVERIFY(state.isEmpty());
        return;
    }
    QCOMPARE(state.value("treeHidden"), QJsonValue(true));
    QCOMPARE(state.value("eventHidden"), QJsonValue(true));
    // The older stream has flags for the tree and the console and none for the bar. The key has to
    // be left out, not written as false or guessed, and the restore below then treats the absent
    // key as shown.
    QVERIFY(!state.contains("selectionBarHidden"));
    // JSON has no type for raw bytes, so the splitter's state is carried as Base64 text, with its
    // content unchanged.
    QCOMPARE(state.value("hsplitter").toString(), QString::fromLatin1(QByteArray("splitter").toBase64()));
    QCOMPARE(state.value("group").toObject().value("index"), QJsonValue(2));

    // Restored, the older state shows the folder bar.
    TreeProfile profile;
    TreeServer server;
    ServerWidget pane(server.context);
    pane.restoreState(state);
    QVERIFY(!pane.isTreeVisible());
    QVERIFY(!pane.isEventWidgetVisible());
    QVERIFY(pane.isSelectionBarVisible());
    QCOMPARE(pane.selectionButton()->text(), Up);
}

// Pins the order of the widgets, since the saved splitter sizes go by position: a child put in
// between would give its neighbours the wrong sizes on restore.
void TestServerWidget::paneLayout()
{
    TreeProfile profile;
    TreeServer server;
    ServerWidget pane(server.context);
    QSplitter *across = pane.horizontalSplitter();
    QSplitter *down = pane.verticalSplitter();
    QCOMPARE(across->orientation(), Qt::Horizontal);
    QCOMPARE(splitterChildren(across), QList<QWidget *>({pane.tree(), pane.treeButton()->parentWidget(), down}));
    QCOMPARE(splitterChildren(down).size(), 4);
    // isAncestorOf is true for the widget itself as well as for a parent, so the mosaic may sit in
    // a container here.
    QVERIFY(splitterChildren(down).at(0)->isAncestorOf(pane.groupWidget()));
    QCOMPARE(splitterChildren(down).mid(1), QList<QWidget *>({pane.eventButton()->parentWidget(), pane.eventWidget(),
                                                               pane.statusLabel()}));
    // Dragging a handle can fold away the mosaic's side alone. The strips, the console and the
    // status line, like the three children of the outer splitter below, keep their minimum size
    // under the mouse and are hidden by other means.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(down->isCollapsible(i), i == 0);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!across->isCollapsible(i));
    // The sunken line between the tree's strip and the mosaic side.
    const auto *line = across->handle(2)->findChild<QFrame *>();
    QVERIFY(line);
    QCOMPARE(line->frameShape(), QFrame::VLine);
    QCOMPARE(line->frameShadow(), QFrame::Sunken);

    auto *column = qobject_cast<QVBoxLayout *>(pane.layout());
    QVERIFY(column);
    QCOMPARE(column->count(), 3);
    // The casts give both sides the same pointer type, which QCOMPARE needs to pick its template.
    QCOMPARE(column->itemAt(0)->widget(), static_cast<QWidget *>(pane.selectionsBar()));
    QCOMPARE(column->itemAt(1)->widget(), pane.selectionStrip());
    QCOMPARE(column->itemAt(2)->widget(), static_cast<QWidget *>(across));
    // The splitter takes the height that the bar and the strip leave over.
    QCOMPARE(column->stretch(2), 1);
    // This server offers no groupings, so the strip with the bar's button stays away.
    QVERIFY(pane.selectionStrip()->isHidden());
    QCOMPARE(pane.selectionStrip()->maximumHeight(), 10);
    QCOMPARE(pane.treeButton()->parentWidget()->maximumWidth(), 10);
    QCOMPARE(pane.eventButton()->parentWidget()->maximumHeight(), 10);

    const QList<std::pair<QPushButton *, QString>> buttons{
        {pane.treeButton(), "Show/hide left side Menu (object Menu)"},
        {pane.eventButton(), "Show/hide Alarms Console"},
        {pane.selectionButton(), "Show/hide Groups Menu"}};
    for (const auto &[button, tip] : buttons) {
        QCOMPARE(button->objectName(), QStringLiteral("collapseBtn"));
        QCOMPARE(button->toolTip(), tip);
        QCOMPARE(button->styleSheet(), QStringLiteral("border:none;"));
    }
    QCOMPARE(pane.statusLabel()->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(pane.statusLabel()->textFormat(), Qt::RichText);
}

void TestServerWidget::serverSizes()
{
    TreeProfile profile;
    TreeServer server;
    // The width belongs to the server's record and has to be there before the pane is built,
    // because the pane is not told of it afterwards in this test.
    server.context->server().setTreeWidth(180);
    ServerWidget pane(server.context);
    pane.resize(1000, 700);
    pane.show();
    // Splitter sizes settle with the layout, so they are read after the window is exposed. The
    // first value is the tree's 180, the second the strip, held at its maximum width of 10.
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QCOMPARE(pane.horizontalSplitter()->sizes().value(0), 180);
    QCOMPARE(pane.horizontalSplitter()->sizes().value(1), 10);
}

// Memory turns bold red when a tenth or less is left: 1600 of 16000 is exactly a tenth and red,
// 1601 is white. The same goes for the GPU, where 500 of 8192 is red and 7000 is not. A part
// without usable figures leaves its text out but keeps its gap, so two gaps then meet.
void TestServerWidget::resourceLine_data()
{
    QTest::addColumn<int>("memAvailable");
    QTest::addColumn<int>("memTotal");
    QTest::addColumn<int>("gpuAvailable");
    QTest::addColumn<int>("gpuTotal");
    QTest::addColumn<double>("cpu");
    QTest::addColumn<QString>("text");
    const QString gap = QStringLiteral("&nbsp;&nbsp;&nbsp;");
    const QString gpu = QStringLiteral("<font color='white'>GPU(available/total):7000/8192</font>");
    QTest::newRow("plenty of memory")
        << 4001 << 16000 << 7000 << 8192 << 12.345
        << "om-client:350 MB" + gap + "<font color='white'>Memory(available/total):4001/16000 MB</font>" + gap + gpu
               + gap + "CPU=12.3 %";
    QTest::newRow("exactly a tenth left")
        << 1600 << 16000 << 7000 << 8192 << 5.0
        << "om-client:350 MB" + gap + "<b><font color='red'>Memory(available/total):1600/16000 MB</font></b>" + gap
               + gpu + gap + "CPU=5.0 %";
    QTest::newRow("a tenth and one MB") << 1601 << 16000 << 7000 << 8192 << 5.0
                                        << "om-client:350 MB" + gap
                                               + "<font color='white'>Memory(available/total):1601/16000 MB</font>"
                                               + gap + gpu + gap + "CPU=5.0 %";
    QTest::newRow("no GPU") << 4001 << 16000 << -1 << -1 << 0.0
                            << "om-client:350 MB" + gap
                                   + "<font color='white'>Memory(available/total):4001/16000 MB</font>" + gap + gap
                                   + "CPU=0.0 %";
    // Zero available GPU memory drops the part just as -1 does, and does not show it in red.
    QTest::newRow("GPU memory used up") << 4001 << 16000 << 0 << 8192 << 0.0
                                        << "om-client:350 MB" + gap
                                               + "<font color='white'>Memory(available/total):4001/16000 MB</font>"
                                               + gap + gap + "CPU=0.0 %";
    // The CPU load has no such rule: -1 is printed as it is, with one decimal like the others, as
    // 12.345 becomes 12.3 in the first row.
    QTest::newRow("GPU low") << -1 << -1 << 500 << 8192 << -1.0
                             << "om-client:350 MB" + gap + gap
                                    + "<b><font color='red'>GPU(available/total):500/8192</font></b>" + gap
                                    + "CPU=-1.0 %";
}

void TestServerWidget::resourceLine()
{
    QFETCH(int, memAvailable);
    QFETCH(int, memTotal);
    QFETCH(int, gpuAvailable);
    QFETCH(int, gpuTotal);
    QFETCH(double, cpu);
    QFETCH(QString, text);
    // resourceText is static and works from the figures alone, so no pane, profile or server is
    // needed. The process memory is the same in all rows, which is why each expected text starts
    // with 350 MB.
    SystemRessourcesLogger::Figures figures;
    figures.processMemory = 350;
    figures.cpuLoad = cpu;
    figures.memAvailable = memAvailable;
    figures.memTotal = memTotal;
    figures.gpuAvailable = gpuAvailable;
    figures.gpuTotal = gpuTotal;
    QCOMPARE(ServerWidget::resourceText(figures), text);
}

void TestServerWidget::resourceLineFollowsTheLogger()
{
    TreeProfile profile;
    LoggerShell shell;
    SystemRessourcesLogger logger;
    shell.logger = &logger;
    TreeServer server;
    ServerWidget pane(server.context);

    // The logger announces from its own thread; the line is written on the pane's.
    std::unique_ptr<QThread> sampler(QThread::create([&logger] { emit logger.newValues(true); }));
    sampler->start();
    // wait blocks without running the event loop. The signal has been emitted by the time it
    // returns, but a queued call cannot have been delivered, so the label must still be empty. A
    // direct connection would already have written the text, from the wrong thread.
    QVERIFY(sampler->wait(5000));
    QVERIFY(pane.statusLabel()->text().isEmpty());
    QTRY_COMPARE(pane.statusLabel()->text(), ServerWidget::resourceText(logger.figures()));
    // No sample has been taken, so the logger still holds -1 for the process memory.
    QVERIFY(pane.statusLabel()->text().startsWith(QStringLiteral("om-client:-1 MB")));

    // With false the line is cleared and not left at the last figures. The check polls, so it
    // holds for a queued delivery too.
    emit logger.newValues(false);
    QTRY_VERIFY(pane.statusLabel()->text().isEmpty());
}

void TestServerWidget::statusFollowsTheProfile()
{
    TreeProfile profile;
    TreeServer server;
    ServerWidget pane(server.context);
    QVERIFY(pane.statusLabel()->isHidden());
    // The signal carries no value, so the setting is stored first and the pane reads it when the
    // signal arrives. In the other order it would read the old one.
    profile.profile->setValue(ProfileSettings::ShowMemoryInfo, true);
    emit profile.profile->showMemoryInfoChanged();
    QVERIFY(!pane.statusLabel()->isHidden());
    profile.profile->setValue(ProfileSettings::ShowMemoryInfo, false);
    emit profile.profile->showMemoryInfoChanged();
    QVERIFY(pane.statusLabel()->isHidden());
}

// The size depends on the number of distinct cells and not on the grid: {{0, 0}, {0, 0}} is a
// single cell over four places and gets 640x360 like {{0}}. Two cells get 1280x720, and so does a
// layout with none.
void TestServerWidget::openInPaneOrNewWindow_data()
{
    QTest::addColumn<QList<QList<int>>>("grid");
    QTest::addColumn<QSize>("size");
    QTest::newRow("one cell") << QList<QList<int>>{{0}} << QSize(640, 360);
    QTest::newRow("two cells") << QList<QList<int>>{{0, 1}} << QSize(1280, 720);
    QTest::newRow("one cell spanning four") << QList<QList<int>>{{0, 0}, {0, 0}} << QSize(640, 360);
    QTest::newRow("no cell") << QList<QList<int>>{} << QSize(1280, 720);
}

void TestServerWidget::openInPaneOrNewWindow()
{
    QFETCH(QList<QList<int>>, grid);
    QFETCH(QSize, size);
    TreeProfile profile;
    TestShell shell;
    TreeServer server;
    ServerWidget pane(server.context);
    GroupContent content = GroupContent::fromLayout(Layout(grid));
    content.setName(QStringLiteral("Opened"));

    // With false the content replaces what the pane shows and no window may appear. With true, as
    // in the console's request below, it goes to a window of its own.
    pane.open(content, false);
    QCOMPARE(pane.content().layout(), content.layout());
    QVERIFY(shell.windows.isEmpty());

    // The console's requests take the tree's road.
    TestServer::connectSharedContext(server.context->server());
    emit pane.eventWidget()->openRequested(content, true);
    QCOMPARE(shell.windows.size(), 1);
    MainWindow *window = shell.windows.first();
    // The unique_ptr takes the window over, so closing must not delete it as well. Being declared
    // last, it also destroys the window before the pane, the server and the shell go.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    std::unique_ptr<MainWindow> owned(window);
    QCOMPARE(window->geometry().size(), size);
    QCOMPARE(window->geometry().center(), QGuiApplication::primaryScreen()->geometry().center());
    // The static function must give the very geometry the window got, so that callers can rely on
    // it without opening one.
    QCOMPARE(ServerWidget::newWindowGeometry(content), window->geometry());
    // The new window's pane starts with tree and console hidden, leaving the room to the opened
    // content.
    ServerWidget *opened = window->serverTab(0)->widget();
    QVERIFY(!opened->isTreeVisible());
    QVERIFY(!opened->isEventWidgetVisible());
    QCOMPARE(opened->content().name(), QStringLiteral("Opened"));
    QCOMPARE(opened->content().layout(), content.layout());
}

void TestServerWidget::groupingsComeAndGo()
{
    TreeProfile profile;
    TreeServer server;
    TreeSelections *selections = server.master->offerSelections();
    // The groupings are there before the pane, so its constructor has to pick them up, as no
    // signal follows.
    selections->set(groupings(3), QDateTime::currentDateTime());
    ServerWidget pane(server.context);
    QCOMPARE(pane.selectionsBar()->selectionButtons().size(), 3);
    QVERIFY(!pane.selectionStrip()->isHidden());
    // The strip offers the bar; the bar itself stays as the operator left it.
    QVERIFY(pane.selectionsBar()->isHidden());
    QCOMPARE(pane.selectionButton()->text(), Down);
    pane.selectionButton()->click();
    QVERIFY(pane.isSelectionBarVisible());
    QCOMPARE(pane.selectionButton()->text(), Up);

    // The empty list carries a stamp one second after the first, so it cannot pass for the same
    // update. The refresh is called directly here.
    selections->set({}, QDateTime::currentDateTime().addSecs(1));
    pane.selectionsBar()->refresh();
    // The bar goes although the operator had just opened it, and with it the strip and the tree's
    // mode button, since there is nothing left for them to offer.
    QVERIFY(pane.selectionsBar()->isHidden());
    QVERIFY(pane.selectionStrip()->isHidden());
    QVERIFY(pane.tree()->showingModeButton()->isHidden());
}

void TestServerWidget::groupingsOfALaterConnection()
{
    TreeProfile profile;
    OmServer record;
    record.setId(QUuid::createUuid());
    record.setName(QStringLiteral("Later"));
    record.setUrl(QUrl(QStringLiteral("http://u:p@127.0.0.1:1")));
    QSharedPointer<Context> context(new Context);
    context->setServer(record);
    // A connection that is there before the pane: the pane waits for its groupings.
    auto *first = new TreeConnection(record);
    first->setUsable(OmConnection::Connected);
    context->adoptConnection(first);
    // Counted after the context has taken the connection, so the difference below is the pane's
    // own handler and nothing else.
    const int before = first->selectionsCreatedReceivers();
    ServerWidget pane(context);
    QCOMPARE(first->selectionsCreatedReceivers(), before + 1);
    // The list is filled before the signal is sent, because the handler reads the groupings when
    // it is called.
    first->offerSelections()->set(groupings(2), QDateTime::currentDateTime());
    emit first->selectionsCreated();
    QCOMPARE(pane.selectionsBar()->selectionButtons().size(), 2);
    QVERIFY(!pane.selectionStrip()->isHidden());
    // Connected once: the handler is gone after its first call.
    QCOMPARE(first->selectionsCreatedReceivers(), before);
}

TREE_SUITE(TestServerWidget);
#include "tst_serverwidget.moc"
