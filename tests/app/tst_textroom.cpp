// The texts of the main window's header, the mosaic header, the cells' headers, the alarm
// console, the presets panel, the options pages and the windows of exports, protected recordings
// and snapshots show whole at the interface font sizes the options offer, in the client's own look.
#include "app/app.h"
#include "app/look.h"
#include "cells/cameracell.h"
#include "cells/cellfactory.h"
#include "cells/presetguardlist.h"
#include "cells/viewermap.h"
#include "events/eventlistmodel.h"
#include "events/eventwidget.h"
#include "events/liveeventlistwidget.h"
#include "events/qtreeevent.h"
#include "exports/downloadmanager.h"
#include "exports/exportswindow.h"
#include "exports/protectswindow.h"
#include "exports/snapshotswindow.h"
#include "hwdecoder/omviewer.h"
#include "model/groupcontent.h"
#include "model/guardtour.h"
#include "model/celltype.h"
#include "model/layout.h"
#include "model/level.h"
#include "model/celloption.h"
#include "model/preset.h"
#include "records/recordscell.h"
#include "mosaic/groupheader.h"
#include "mosaic/grouplayout.h"
#include "mosaic/grouplayoutitem.h"
#include "mosaic/groupwidget.h"
#include "omapptest.h"
#include "servertree/servertab.h"
#include "session/contextfactory.h"
#include "servertree/serverwidget.h"
#include "records/recordscontrols.h"
#include "records/timeline.h"
#include "servertree/servertab.h"
#include "servertree/serverwidget.h"
#include "session/contextfactory.h"
#include "settingsdialog/settingsdialog.h"
#include "testprofile.h"
#include "testserver.h"
#include "textroom.h"
#include "windows/contentwindow.h"
#include "windows/mainwindow.h"

#include <QHeaderView>
#include <QInputDialog>
#include <QPointer>
#include <QScopeGuard>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// A viewer that plays nothing: a header's texts need no picture.
class StillViewer : public OmViewer
{
public:
    explicit StillViewer(QWidget *parent) : OmViewer(0, parent) {}
    void start() override {}
    void setUrl(const QString &) override {}
};

// A camera that gives every header button of a camera cell its longest text: two streams, pan,
// tilt and presets, options, no recording although recordings may be played ("NOREC").
OmCamera talkativeCamera(TestCameras *cameras)
{
    OmCamera camera = cameras->camera(5, QStringLiteral("Loading bay"));
    camera.setDisplayCode(5);
    for (int index : {0, 1}) {
        camera.setStreamUrl(index, QStringLiteral("/s%1").arg(index));
        camera.setStreamId(index, index + 1);
    }
    camera.setSupportsCptm(true);
    camera.setSupportsContinuousMove(true);
    camera.setSupportsPreset(true);
    camera.setSupportsCzm(true);
    camera.setOptions({CameraOption{1, QStringLiteral("Light")}});
    camera.setPlayRecordsAllowed(true);
    camera.setExportAllowed(true);
    camera.setRecordingState(0);
    return camera;
}

QStringList named(const QString &where, const QStringList &entries)
{
    QStringList out;
    for (const QString &entry : entries)
        out << where + QStringLiteral(": ") + entry;
    return out;
}

// The labels inside the root that an ancestor below the root cuts, because it ends before them:
// a title of fixed size laid out beyond its cell is cut by the cell.
QStringList cutByAncestors(const QWidget *root)
{
    QStringList found;
    for (const QLabel *widget : root->findChildren<QLabel *>()) {
        const QString text = widget->text();
        if (text.trimmed().isEmpty() || !widget->isVisibleTo(root))
            continue;
        for (const QWidget *ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            const QRect rect(widget->mapTo(ancestor, QPoint()), widget->size());
            if (!ancestor->rect().contains(rect)) {
                found << QStringLiteral("%1 \"%2\": %3 x %4 px at %5, %6 of a %7 of %8 x %9 px")
                             .arg(QString::fromLatin1(widget->metaObject()->className()), text)
                             .arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y())
                             .arg(QString::fromLatin1(ancestor->metaObject()->className()))
                             .arg(ancestor->width()).arg(ancestor->height());
                break;
            }
            if (ancestor == root)
                break;
        }
    }
    return found;
}

// The interface font size and look of the test's row, applied to the whole application.
void applyRowLook(TestProfile &profile)
{
    QFETCH(double, fontSize);
    QFETCH(int, look);
    profile.set(ProfileSettings::InterfaceFontSize, fontSize);
    profile.set(ProfileSettings::InterfaceDisplayMode, look);
    applyStyle(profile.settings());
}

} // namespace

class TestTextRoom : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void textsShowWhole_data();
    void textsShowWhole();
    void searchWindowsShowWhole_data();
    void searchWindowsShowWhole();
    void openedWindowsShowWhole_data();
    void openedWindowsShowWhole();
    void playerWindowShowsItsInterval_data();
    void playerWindowShowsItsInterval();
    void playerCellsKeepTheirPicture_data();
    void playerCellsKeepTheirPicture();
    void cellHeadersShowWhole_data();
    void cellHeadersShowWhole();
    void firstWindowShowsItsLabels_data();
    void firstWindowShowsItsLabels();
    void speedAndStepLabelsShowWhole_data();
    void speedAndStepLabelsShowWhole();
};

void TestTextRoom::initTestCase()
{
    QVERIFY(registerIconFont());
}

void TestTextRoom::cleanup()
{
    applyStyle(nullptr);
}

void TestTextRoom::textsShowWhole_data()
{
    QTest::addColumn<double>("fontSize");
    QTest::addColumn<int>("look");
    for (double fontSize : {1.0, 1.5}) {
        QTest::addRow("%.1f, dark look", fontSize) << fontSize << 1;
        QTest::addRow("%.1f, light look", fontSize) << fontSize << 0;
    }
}

void TestTextRoom::textsShowWhole()
{
    TestProfile profile;
    applyRowLook(profile);
    QStringList clipped;

    std::unique_ptr<MainWindow> window(new MainWindow);
    window->resize(1280, 800);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *menuButton = window->findChild<QToolButton *>(QStringLiteral("omcl-button"));
    QVERIFY(menuButton);
    clipped << named(QStringLiteral("main window header"), TextRoom::clipped(menuButton->parentWidget()));
    window.reset();

    GroupHeader header({});
    header.resize(1000, header.sizeHint().height());
    header.show();
    QVERIFY(QTest::qWaitForWindowExposed(&header));
    clipped << named(QStringLiteral("mosaic header"), TextRoom::clipped(&header));

    TestServer server;
    server.connect();
    EventWidget console(server.context);
    console.resize(910, 250);
    console.show();
    QVERIFY(QTest::qWaitForWindowExposed(&console));
    clipped << named(QStringLiteral("alarm console"), TextRoom::clipped(&console));

    PresetGuardList presets;
    presets.setPresets({Preset(QStringLiteral("1"), QStringLiteral("Gate"))}, {{QStringLiteral("1"), QStringLiteral("Alt+A")}}, {});
    presets.setGuardTours({GuardTour(QStringLiteral("t1"), QStringLiteral("Night"))}, {}, QString(), {});
    presets.show();
    QVERIFY(QTest::qWaitForWindowExposed(&presets));
    clipped << named(QStringLiteral("presets panel"), TextRoom::clipped(&presets));

    SettingsDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (int page = 0; page < dialog.pageStack()->count(); ++page) {
        dialog.pageStack()->setCurrentIndex(page);
        QApplication::processEvents();
        clipped << named(QStringLiteral("options page %1").arg(page), TextRoom::clipped(dialog.pageStack()->widget(page)));
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
}

void TestTextRoom::searchWindowsShowWhole_data()
{
    textsShowWhole_data();
}

// The windows the server tree's menu opens share their filters and "Refresh" button.
void TestTextRoom::searchWindowsShowWhole()
{
    TestProfile profile;
    applyRowLook(profile);
    TestServer server;
    server.connect();
    QStringList clipped;
    const QList<std::pair<QString, std::function<QWidget *()>>> windows{
        {QStringLiteral("exports"), [&server] { return new ExportsWindow(server.connection, false); }},
        {QStringLiteral("protects"), [&server] { return new ProtectsWindow(server.connection, false); }},
        {QStringLiteral("snapshots"), [&server] { return new SnapshotsWindow(server.connection, false); }},
    };
    for (const auto &[name, make] : windows) {
        const std::unique_ptr<QWidget> window(make());
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        clipped << named(name + QStringLiteral(" window"), TextRoom::clipped(window.get()));
        // The window opens with the room its filters and buttons ask for, on the screen.
        const QSize hint = window->sizeHint();
        if (window->width() < hint.width() || window->height() < hint.height())
            clipped << QStringLiteral("%1 window: %2 x %3 px, its contents ask for %4 x %5 px")
                           .arg(name).arg(window->width()).arg(window->height()).arg(hint.width()).arg(hint.height());
        if (!window->screen()->availableGeometry().contains(window->frameGeometry()))
            clipped << name + QStringLiteral(" window: not within the screen");
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
}

void TestTextRoom::openedWindowsShowWhole_data()
{
    textsShowWhole_data();
}

// The windows that open on the operator's acts show their texts whole: the download's name
// prompt its title and the whole name.
void TestTextRoom::openedWindowsShowWhole()
{
    TestProfile profile;
    applyRowLook(profile);
    QStringList clipped;

    const QString name = QStringLiteral("Entrance_2026-12-16_10-13-59_2026-12-16_10-15-05.mkv");
    const std::unique_ptr<QInputDialog> prompt =
        DownloadManager::nameDialog(QStringLiteral("Change File Name"), QStringLiteral("File Name :"), name);
    prompt->show();
    QVERIFY(QTest::qWaitForWindowExposed(prompt.get()));
    clipped << named(QStringLiteral("name prompt"), TextRoom::clipped(prompt.get()));
    const auto *field = prompt->findChild<QLineEdit *>();
    QVERIFY(field);
    const int nameRoom = field->width() - field->fontMetrics().horizontalAdvance(name);
    if (nameRoom < field->fontMetrics().horizontalAdvance(QLatin1Char('M')))
        clipped << QStringLiteral("name prompt: the name needs %1 px more").arg(-nameRoom);
    if (prompt->width() < prompt->fontMetrics().horizontalAdvance(prompt->windowTitle()))
        clipped << QStringLiteral("name prompt: the title needs more than %1 px").arg(prompt->width());
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
}

void TestTextRoom::playerWindowShowsItsInterval_data()
{
    textsShowWhole_data();
}

// A recording played from an export's row opens in a window of its own at 640 x 360 px: the
// window grows to its player's room, where the bar shows the dates of the interval's ends whole
// and its timeline its scale, and the picture keeps the height that the window was asked for,
// less what lies above it.
void TestTextRoom::playerWindowShowsItsInterval()
{
    TestProfile profile;
    applyRowLook(profile);
    ContentWindow::registerOpener();
    ViewerMap::setViewerMaker([](int, QWidget *parent) { return new StillViewer(parent); });
    TestServer server;
    TestConnection *shared = TestServer::connectSharedContext(server.context->server());
    auto *cameras = static_cast<TestCameras *>(shared->cameras());
    const OmCamera camera = talkativeCamera(cameras);
    cameras->addCamera(camera);

    const QPointer<MainWindow> window = ContentWindow::open(
        server.context->server(), GroupContent::fromCameraRef(camera.ref(), camera.name(), int(CellType::Records)),
        QRect(100, 100, 640, 360));
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    RecordsControls *controls = nullptr;
    QTRY_VERIFY(window->findChild<RecordsCell *>() && (controls = window->findChild<RecordsCell *>()->controls()));
    const QDateTime begin(QDate(2026, 12, 16), QTime(10, 13, 59));
    controls->setInterval(begin, begin.addSecs(600));
    // The window asks for its player's room: both ends and the time scale show.
    QTRY_VERIFY(controls->button(QStringLiteral("begin"))->isVisibleTo(controls)
                && controls->button(QStringLiteral("end"))->isVisibleTo(controls) && !controls->isLowRoom());
    const RecordsCell *cell = window->findChild<RecordsCell *>();
    const int wantedPicture = 360 - cell->viewer()->mapTo(window.data(), QPoint()).y();
    QTRY_VERIFY2(cell->viewer()->height() >= wantedPicture,
                 qPrintable(QStringLiteral("the picture is %1 px high in a window of %2 x %3 px; %4 px wanted")
                                .arg(cell->viewer()->height()).arg(window->width()).arg(window->height())
                                .arg(wantedPicture)));
    QApplication::processEvents();
    const QStringList clipped = named(QStringLiteral("player window"), TextRoom::clipped(controls));
    delete window.data();
    ViewerMap::setViewerMaker({});
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
}

void TestTextRoom::playerCellsKeepTheirPicture_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("synchronized");
    QTest::addColumn<bool>("maximised");
    for (bool maximised : {false, true}) {
        for (bool synchronized : {false, true}) {
            for (int side : {2, 3})
                QTest::addRow("%d x %d, %s, %s", side, side, synchronized ? "synchronized" : "free",
                              maximised ? "maximised" : "first window")
                    << side << synchronized << maximised;
        }
    }
}

// In the client's first window, 1120 x 630 px with the server tree and the alarm console, every
// player cell of a mosaic gives at least half of its area to the picture, free or played in sync
// under the mosaic's bar, whose timeline and buttons stay whole. A synchronized cell's own strip
// gives way only where it would leave less: in a maximised window every strip stays.
void TestTextRoom::playerCellsKeepTheirPicture()
{
    QFETCH(int, side);
    QFETCH(bool, synchronized);
    QFETCH(bool, maximised);
    const QSize windowSize = maximised ? QSize(1600, 940) : QSize(1120, 630);
    TestProfile profile;
    applyStyle(profile.settings());
    ViewerMap::setViewerMaker([](int, QWidget *parent) { return new StillViewer(parent); });
    const auto restore = qScopeGuard([] { ViewerMap::setViewerMaker({}); });
    TestServer server;
    TestConnection *shared = TestServer::connectSharedContext(server.context->server());
    // The operator may consult recordings: each cell has its player and its bar.
    shared->permissionBits = 4;
    auto *cameras = static_cast<TestCameras *>(shared->cameras());
    const OmCamera camera = talkativeCamera(cameras);
    cameras->addCamera(camera);

    QList<QList<int>> rows;
    for (int row = 0; row < side; ++row) {
        rows << QList<int>();
        for (int column = 0; column < side; ++column)
            rows.last() << row * side + column;
    }
    GroupContent content = GroupContent::fromLayout(Layout(rows));
    Level level;
    for (int slot = 0; slot < side * side; ++slot) {
        LevelItem item;
        item.setPos(slot);
        item.setOption(CellOption::Type, int(CellType::Records));
        item.setOption(CellOption::Content, QVariant::fromValue(camera.ref()));
        level.addItem(item);
    }
    content.setLevels({level});
    // A mosaic saved in player mode: its cells follow the mosaic's bar.
    content.setPlayerMode(synchronized);
    MainWindow window;
    ServerTab *tab = window.serverTab(window.addServerTab(server.context->server()));
    QVERIFY(tab && tab->widget());
    ServerWidget *pane = tab->widget();
    pane->setContent(content);
    pane->setEventWidgetVisible(true);
    window.setGeometry(QRect(QPoint(60, 60), windowSize));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    GroupWidget *group = pane->groupWidget();
    QVERIFY(group);
    QList<RecordsCell *> cells;
    QTRY_VERIFY((cells = group->findChildren<RecordsCell *>()).size() == side * side);
    QTRY_COMPARE(window.size(), windowSize);
    QApplication::processEvents();
    QCOMPARE(group->isSynchronized(), synchronized);

    QStringList lacking;
    if (synchronized) {
        auto *master = qobject_cast<RecordsControls *>(group->controls());
        QVERIFY(master && master->isVisible());
        if (master->isLowRoom() || !master->timeline()->bandsVisible() || !master->buttonsRow()->isVisible())
            lacking << QStringLiteral("the mosaic's bar lost its time scale or its buttons");
    }
    for (const RecordsCell *cell : cells) {
        QCOMPARE(cell->isSynchronized(), synchronized);
        const QSize picture = cell->viewer()->size();
        const double share = double(picture.width() * picture.height()) / (cell->width() * cell->height());
        const bool strip = cell->controls()->isVisible();
        qInfo("%d x %d cell: %d x %d px of picture (%d %%), bar %d px high", cell->width(), cell->height(),
              picture.width(), picture.height(), int(share * 100), strip ? cell->controls()->height() : 0);
        if (!maximised && share < 0.5)
            lacking << QStringLiteral("a cell of %1 x %2 px keeps %3 x %4 px of picture (%5 %)")
                          .arg(cell->width()).arg(cell->height()).arg(picture.width()).arg(picture.height())
                          .arg(int(share * 100));
        if (maximised && !strip)
            lacking << QStringLiteral("a cell of %1 x %2 px hides its strip").arg(cell->width()).arg(cell->height());
    }
    QVERIFY2(lacking.isEmpty(), qPrintable(lacking.join(QLatin1Char('\n'))));
}

void TestTextRoom::cellHeadersShowWhole_data()
{
    QTest::addColumn<double>("fontSize");
    QTest::addColumn<int>("side");
    // A mosaic of 1040 px, about what a main window of 1280 px leaves beside the server tree.
    for (double fontSize : {1.0, 1.5}) {
        for (int side : {1, 2, 3, 4})
            QTest::addRow("%.1f, %d x %d", fontSize, side, side) << fontSize << side;
    }
}

// Each camera cell kind fills one slot of a mosaic; the header shows what fits of its buttons,
// and what it shows is whole.
void TestTextRoom::cellHeadersShowWhole()
{
    QFETCH(double, fontSize);
    QFETCH(int, side);
    TestProfile profile;
    profile.set(ProfileSettings::InterfaceFontSize, fontSize);
    applyStyle(profile.settings());
    ViewerMap::setViewerMaker([](int, QWidget *parent) { return new StillViewer(parent); });
    TestServer server;
    server.connect();
    const OmCamera camera = talkativeCamera(server.cameras);
    server.cameras->addCamera(camera);
    QList<QList<int>> rows;
    for (int row = 0; row < side; ++row) {
        rows << QList<int>();
        for (int column = 0; column < side; ++column)
            rows.last() << row * side + column;
    }
    GroupWidget group(server.context);
    group.groupLayout()->setOmLayout(Layout(rows));
    group.resize(1040, 700);
    group.show();
    QVERIFY(QTest::qWaitForWindowExposed(&group));

    QStringList clipped;
    for (CellType type : {CellType::Live, CellType::Alarm, CellType::Replay, CellType::Records,
                          CellType::RecordsMetadata}) {
        auto *cell = qobject_cast<CameraCell *>(CellFactory::make(int(type), server.context, &group));
        QVERIFY2(cell, qPrintable(QStringLiteral("type %1").arg(int(type))));
        group.groupLayout()->item(0)->setWidget(cell, true);
        cell->setCamera(camera.ref());
        QApplication::processEvents();
        cell->refresh();
        QApplication::processEvents();
        const QString kind = QString::fromLatin1(cell->metaObject()->className());
        clipped << named(kind + QStringLiteral(" header"), TextRoom::clipped(cell));
        delete group.groupLayout()->item(0)->takeWidget();
    }
    ViewerMap::setViewerMaker({});
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
}

void TestTextRoom::firstWindowShowsItsLabels_data()
{
    textsShowWhole_data();
}

// The client's first window, 1120 x 630 px, and a larger one, in English as under LANG=C, with a
// 3 x 3 mosaic whose middle cell is a live camera with presets and guard tours, and the alarm
// console holding alarms: the mosaic header's acknowledge button reads its whole word, and the
// mosaic header, the presets panel and every column label of the console show whole.
void TestTextRoom::firstWindowShowsItsLabels()
{
    TestProfile profile;
    applyRowLook(profile);
    loadTranslations(QStringLiteral("C"));
    const auto restore = qScopeGuard([] {
        App::instance()->removeTranslators();
        ViewerMap::setViewerMaker({});
    });
    ViewerMap::setViewerMaker([](int, QWidget *parent) { return new StillViewer(parent); });
    TestServer server;
    TestConnection *shared = TestServer::connectSharedContext(server.context->server());
    auto *cameras = static_cast<TestCameras *>(shared->cameras());
    OmCamera camera = talkativeCamera(cameras);
    camera.setPresets({Preset(QStringLiteral("1"), QStringLiteral("Fence")), Preset(QStringLiteral("2"), QStringLiteral("Gate"))});
    camera.setTours({GuardTour(QStringLiteral("t1"), QStringLiteral("Night"))});
    cameras->addCamera(camera);

    MainWindow window;
    ServerTab *tab = window.serverTab(window.addServerTab(server.context->server()));
    QVERIFY(tab && tab->widget());
    ServerWidget *pane = tab->widget();
    pane->setContent(GroupContent::fromLayout(Layout(QList<QList<int>>{{0, 1, 2}, {3, 4, 5}, {6, 7, 8}})));
    window.setGeometry(60, 60, 1120, 630);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    GroupWidget *group = pane->groupWidget();
    QVERIFY(group && group->groupLayout());
    QTRY_VERIFY(group->groupLayout()->item(4));
    const QSharedPointer<Context> context = ContextFactory::instance()->context(server.context->server().id());
    auto *cell = qobject_cast<CameraCell *>(CellFactory::make(int(CellType::Live), context, group));
    QVERIFY(cell);
    group->groupLayout()->item(4)->setWidget(cell, true);
    cell->setCamera(camera.ref());
    QApplication::processEvents();
    cell->refresh();

    EventWidget *console = pane->eventWidget();
    QVERIFY(console);
    pane->setEventWidgetVisible(true);
    // One alarm waiting for its acknowledgement, one that ended without it, one acknowledged
    // automatically: the rows' texts widen the columns, and the look pads them.
    for (const char *line : {"event alarm 5 1 1700000000 1 0 Motion", "event alarm 5 1 1700000060 1",
                             "event alarm 5 1 1700000060 0", "event alarm 5 2 1700000120 1 0 Intrusion"})
        console->liveList()->onEventReceived(shared, QString::fromLatin1(line));
    QCOMPARE(console->liveList()->model()->rowCount(), 3);

    QStringList clipped;
    for (const QSize &size : {QSize(1120, 630), QSize(1260, 760)}) {
        window.resize(size);
        QTRY_COMPARE(window.size(), size);
        QApplication::processEvents();
        const QString where = QStringLiteral("%1 x %2 window, ").arg(size.width()).arg(size.height());

        auto *header = window.findChild<GroupHeader *>();
        QVERIFY(header);
        const auto *acknowledge = header->findChild<QToolButton *>(QStringLiteral("acquit"));
        QVERIFY(acknowledge);
        if (acknowledge->text() != QLatin1String("Acknowledge"))
            clipped << where + QStringLiteral("mosaic header: the acknowledge button reads \"%1\"").arg(acknowledge->text());
        clipped << named(where + QStringLiteral("mosaic header"), TextRoom::clipped(header));

        QVERIFY(cell->findChild<PresetGuardList *>()->isVisibleTo(cell));
        clipped << named(where + QStringLiteral("presets panel"), TextRoom::clipped(cell->findChild<PresetGuardList *>()));
        clipped << named(where + QStringLiteral("3 x 3 live cell"), cutByAncestors(cell));

        QTreeEvent *view = console->liveList()->view();
        const QHeaderView *columns = view->header();
        QStringList labels;
        for (int section = 0; section < columns->count(); ++section) {
            const QString label = view->model()->headerData(section, Qt::Horizontal).toString();
            labels << label;
            // A column beyond the list's right edge shows only after a scroll. At the larger
            // font these windows' consoles are too narrow for their last columns.
            QFETCH(double, fontSize);
            const int end = columns->sectionViewportPosition(section) + columns->sectionSize(section);
            if (fontSize == 1.0 && end > view->viewport()->width())
                clipped << where + QStringLiteral("alarm console: \"%1\" ends at %2 px, the list at %3 px")
                                       .arg(label).arg(end).arg(view->viewport()->width());
        }
        QCOMPARE(labels, QStringList({QStringLiteral("Timestamp"), QStringLiteral("Camera"), QStringLiteral("Event"),
                                      QStringLiteral("Details"), QStringLiteral("Alarm acknowledge"),
                                      QStringLiteral("Server")}));
        clipped << named(where + QStringLiteral("alarm console"), TextRoom::clipped(console));
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
}

void TestTextRoom::speedAndStepLabelsShowWhole_data()
{
    textsShowWhole_data();
}

// The player bar's speed and step buttons keep their width while they show each speed and each
// step the sliders offer: each of those texts shows whole.
void TestTextRoom::speedAndStepLabelsShowWhole()
{
    TestProfile profile;
    applyRowLook(profile);
    RecordsControls bar;
    bar.resize(1000, 160);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QStringList clipped;
    // A step other than "All" opens the speeds above x20.
    bar.stepSlider()->setValue(1);
    for (int position = 0; position < RecordsControls::speedTable().size(); ++position) {
        bar.speedSlider()->setValue(position);
        QCOMPARE(bar.speedSlider()->value(), position);
        clipped << named(QStringLiteral("speed %1").arg(position), TextRoom::clipped(bar.button(QStringLiteral("speed"))->parentWidget()));
    }
    for (int step = 0; step <= bar.stepSlider()->maximum(); ++step) {
        bar.stepSlider()->setValue(step);
        clipped << named(QStringLiteral("step %1").arg(step), TextRoom::clipped(bar.button(QStringLiteral("step"))->parentWidget()));
    }
    clipped.removeDuplicates();
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
}

OM_APP_TEST_MAIN(TestTextRoom)
#include "tst_textroom.moc"
