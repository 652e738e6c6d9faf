/*
 * Drives EditGroupWidget the way an operator would: through its buttons and menus, the signals of
 * its cells, dropped cameras and the modal level dialog. Every test gets a new profile and test
 * server from init, builds a group with the helpers, loads it with setGroup and then checks the
 * grid, the levels and the title. The save tests also forward the connection to a local HTTP
 * server and look at the requests it received. Because the level dialog blocks its caller, its
 * answer has to be queued before the call that opens it.
 */
#include "mosaichelpers.h"
#include "mosaicsuites.h"

#include "cells/editgroupcell.h"
#include "localserver/fakegrouproutes.h"
#include "localserver/fakehttpserver.h"
#include "messagerecorder.h"
#include "model/celloption.h"
#include "model/v12groups.h"
#include "mosaic/editgroupwidget.h"
#include "mosaic/grouplayout.h"
#include "mosaic/groupwidgetplaceholder.h"
#include "mosaic/levelinfodialog.h"
#include "servertree/servertree.h"
#include "servertree/serverwidget.h"
#include "testprofile.h"
#include "testserver.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// What the next level dialog proposed, and the answer given to it.
struct LevelAnswer
{
    QString proposedName;
    int proposedSeconds = 0;
    // Stays false when no level dialog was open at the time of the answer, which is how a test
    // notices that the dialog did not appear.
    bool seen = false;
};

// Answers the level dialog that the next call opens: the name and duration typed (when given),
// then OK or Cancel.
void answerLevelDialog(QObject *context, LevelAnswer *seen, const QString &name = QString(), int seconds = 0,
                       bool accept = true)
{
    // The zero timer fires inside the dialog's own event loop, while the caller is still blocked
    // in it. The lambda copies the pointer, not the answer, so the LevelAnswer has to live until
    // the dialog closes.
    QTimer::singleShot(0, context, [=] {
        auto *dialog = qobject_cast<LevelInfoDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto *edit = dialog->findChild<QLineEdit *>();
        auto *duration = dialog->findChild<QSpinBox *>();
        // The proposals are read before anything is typed, otherwise they would show the test's
        // own values.
        seen->proposedName = edit->text();
        seen->proposedSeconds = duration->value();
        seen->seen = true;
        // An empty name or a duration of 0 leaves what the dialog proposed, so accepting then
        // takes the defaults.
        if (!name.isEmpty())
            edit->setText(name);
        if (seconds > 0)
            duration->setValue(seconds);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
}

// Finds one of the editor's own buttons by tool tip. Buttons whose direct parent is a cell are
// skipped, since the search goes down into the cells as well. An empty tool tip finds the first
// button that has none; null means no match.
QToolButton *button(const EditGroupWidget &editor, const QString &toolTip)
{
    for (QToolButton *found : editor.findChildren<QToolButton *>()) {
        if (found->toolTip() == toolTip && !qobject_cast<EditGroupCell *>(found->parentWidget()))
            return found;
    }
    return nullptr;
}

QMenu *mosaicMenu(const EditGroupWidget &editor)
{
    return button(editor, QStringLiteral("Mosaic Menu"))->menu();
}

// Hidden entries stay among the menu's actions, so visibility is tested here; separators are left
// out because they carry no text to compare.
QStringList visibleEntries(const QMenu *menu)
{
    QStringList entries;
    for (const QAction *action : menu->actions()) {
        if (action->isVisible() && !action->isSeparator())
            entries << action->text();
    }
    return entries;
}

// Follows the texts of a path down the submenus: {"Settings", "Menu", "Hide"} opens two menus and
// returns the action "Hide". Gives null when a text is not found, when a step before the last has
// no submenu, and for an empty path. If two entries of one menu share a text, the later one is
// taken.
QAction *entry(const QMenu *menu, const QStringList &path)
{
    const QMenu *at = menu;
    for (int i = 0; i < path.size(); ++i) {
        QAction *found = nullptr;
        for (QAction *action : at->actions()) {
            if (action->text() == path.at(i))
                found = action;
        }
        if (!found)
            return nullptr;
        if (i == path.size() - 1)
            return found;
        at = found->menu();
        if (!at)
            return nullptr;
    }
    return nullptr;
}

Layout rowsOf(const QList<QList<int>> &rows)
{
    return Layout(rows);
}

} // namespace

class TestEditGroupWidget : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<TestServer> m_server;

    // Refers to the camera through the id of the context's server, so the editor can find the
    // cameras that addCamera registers there.
    OmCameraRef camera(int id) const { return OmCameraRef(m_server->context->server().id(), 0, id); }

    // The slot comes from pos, not from the place in a list. Without a stream the option is left
    // unset, which differs from a stored stream 0.
    LevelItem cameraItem(int pos, int id, const QVariant &stream = QVariant()) const
    {
        LevelItem item;
        item.setPos(pos);
        item.setOption(CellOption::Type, 1);
        item.setOption(CellOption::Content, QVariant::fromValue(camera(id)));
        if (stream.isValid())
            item.setOption(CellOption::Stream, stream);
        return item;
    }

    // A camera with the given stream slots.
    void addCamera(int id, const QList<int> &streams)
    {
        // The numbers are the slots that get a url: {0, 2} leaves slot 1 without one, and a test
        // can then ask for a stream the camera lacks.
        OmCamera made = m_server->cameras->camera(id, QStringLiteral("Cam %1").arg(id));
        for (int stream : streams)
            made.setStreamUrl(stream, QStringLiteral("s%1").arg(stream));
        m_server->cameras->addCamera(made);
    }

    // The group has no id of its own, so a save creates it. Leaving out the layout gives a group
    // with only rows and columns, from which the editor has to make the grid.
    OmGroup group(int rows, int cols, const Layout &layout = Layout()) const
    {
        OmGroup made(m_server->connection);
        made.setName(QStringLiteral("Lobby"));
        made.setRows(rows);
        made.setCols(cols);
        made.setLayout(layout);
        return made;
    }

    static Level levelOf(const QString &name, const QList<LevelItem> &items)
    {
        Level level;
        level.setName(name);
        level.setSeconds(10);
        for (const LevelItem &item : items)
            level.addItem(item);
        return level;
    }

    void addLevel(EditGroupWidget &editor, const QString &name = QString(), int seconds = 0,
                  LevelAnswer *seen = nullptr)
    {
        LevelAnswer local;
        // Queued first, because addLevel returns only once the dialog is closed.
        answerLevelDialog(&editor, seen ? seen : &local, name, seconds);
        editor.addLevel();
        // A failed check here returns from this helper only; the calling test runs on, although it
        // is marked as failed.
        QVERIFY(seen ? seen->seen : local.seen);
    }

    void dropCamera(EditGroupWidget &editor, int slot, int id)
    {
        QMimeData data;
        data.setData(QLatin1String(OmCameraRef::mimeType), camera(id).toByteArray());
        // Goes straight to the cell's drop handling with the bytes of a camera reference, without
        // a real drag.
        QVERIFY(editor.cellAt(slot)->takeDrop(&data, nullptr));
    }

private slots:
    void init()
    {
        m_profile = std::make_unique<TestProfile>();
        m_server = std::make_unique<TestServer>();
        m_server->connect();
        // Camera 1 has only stream 1 and camera 2 has 0, 1 and 2. The stream test relies on this
        // difference to tell a fallback from a direct hit.
        addCamera(1, {1});
        addCamera(2, {0, 1, 2});
    }

    void cleanup()
    {
        // Widgets waiting for deleteLater are destroyed while the server and profile still exist;
        // the server then goes before the profile, the reverse of init.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_server.reset();
        m_profile.reset();
    }

    // A group without a grid gets one numbered row by row; without levels only the grid is edited.
    void loadsAGroupInTheLayoutState()
    {
        EditGroupWidget editor(m_server->context);
        OmGroup loaded = group(2, 3);
        loaded.setDisplayCode(7);
        editor.setGroup(loaded);
        // 2 rows of 3 give slots 0 to 5, the second row starting at 3.
        QCOMPARE(editor.groupLayout()->omLayout(), rowsOf({{0, 1, 2}, {3, 4, 5}}));
        for (int slot = 0; slot < 6; ++slot) {
            EditGroupCell *cell = editor.cellAt(slot);
            QVERIFY(cell);
            QCOMPARE(cell->levelCount(), 0);
            QVERIFY(cell->mergeMenu()->menuAction()->isVisible());
        }
        QCOMPARE(visibleEntries(mosaicMenu(editor)), QStringList{"Add level"});
        QVERIFY(!button(editor, "Save Mosaic")->isEnabled());
        QCOMPARE(editor.titleText(), QStringLiteral("(7) Lobby"));
        // The "(7)" in the title follows this setting at once, without loading the group again.
        m_profile->set(ProfileSettings::InterfaceCodeVueFrameEnabled, false);
        QCOMPARE(editor.titleText(), QStringLiteral("Lobby"));

        QSignalSpy closed(&editor, &EditGroupWidget::closeTriggered);
        // The close button has no tool tip, so it is found by the empty string.
        button(editor, QString())->click();
        QCOMPARE(closed.count(), 1);
    }

    void levelsAddedRemovedAndRenamed()
    {
        EditGroupWidget editor(m_server->context);
        editor.setGroup(group(2, 2));

        // A cancelled dialog adds nothing.
        LevelAnswer cancelled;
        answerLevelDialog(&editor, &cancelled, QString(), 0, false);
        editor.addLevel();
        QVERIFY(cancelled.seen);
        QVERIFY(editor.levels().isEmpty());

        LevelAnswer first;
        addLevel(editor, QString(), 0, &first);
        QCOMPARE(first.proposedName, QStringLiteral("level_1"));
        QCOMPARE(first.proposedSeconds, 10);
        QCOMPARE(editor.levels().size(), 1);
        // A new level gets one item for each slot of the 2 by 2 grid, even though no camera has
        // been placed yet.
        QCOMPARE(editor.levels().first().count(), 4);
        QCOMPARE(editor.currentLevel(), 0);
        QCOMPARE(editor.cellAt(3)->levelCount(), 1);
        QVERIFY(button(editor, "Save Mosaic")->isEnabled());
        QCOMPARE(visibleEntries(mosaicMenu(editor)),
                 (QStringList{"Add level", "Remove level", "Edit level", "Select level", "Settings", "Stream"}));
        QCOMPARE(editor.titleText(), QStringLiteral("Lobby - level_1"));

        // Puts camera 2 in slot 2 of the first level, so the next level can be recognised as a
        // copy by finding it there.
        dropCamera(editor, 2, 2);
        // The second level starts as a copy of the first, with what the dialog was given.
        LevelAnswer second;
        addLevel(editor, QStringLiteral("Night"), 300, &second);
        QCOMPARE(second.proposedName, QStringLiteral("level_2"));
        QCOMPARE(editor.levels().size(), 2);
        QCOMPARE(editor.currentLevel(), 1);
        QCOMPARE(editor.levels().at(1).name(), QStringLiteral("Night"));
        QCOMPARE(editor.levels().at(1).seconds(), 300);
        QCOMPARE(LevelItem::cameraRefOption(editor.levels().at(1).item(2), CellOption::Content), camera(2));

        LevelAnswer third;
        addLevel(editor, QString(), 0, &third);
        QCOMPARE(third.proposedName, QStringLiteral("level_3"));

        // Removing the middle level makes the former third current; removing the last, the one before.
        editor.selectLevel(1);
        // The levels are level_1, Night and level_3 with Night current. After the removal index 1
        // holds level_3; removing that one leaves only index 0.
        editor.removeLevel();
        QCOMPARE(editor.levels().size(), 2);
        QCOMPARE(editor.levels().at(editor.currentLevel()).name(), QStringLiteral("level_3"));
        editor.removeLevel();
        QCOMPARE(editor.currentLevel(), 0);
        QCOMPARE(editor.titleText(), QStringLiteral("Lobby - level_1"));

        // Renaming renames the entry of "Select level" and the title.
        LevelAnswer renamed;
        answerLevelDialog(&editor, &renamed, QStringLiteral("Morning"));
        editor.editLevel();
        QCOMPARE(renamed.proposedName, QStringLiteral("level_1"));
        QCOMPARE(editor.levels().first().name(), QStringLiteral("Morning"));
        // The submenu is read again from the menu, so this sees the entry as it stands after the
        // rename.
        QCOMPARE(entry(mosaicMenu(editor), {"Select level"})->menu()->actions().first()->text(), QStringLiteral("Morning"));
        QCOMPARE(editor.titleText(), QStringLiteral("Lobby - Morning"));

        // Without levels the grid is edited again.
        editor.removeLevel();
        QVERIFY(editor.levels().isEmpty());
        QCOMPARE(visibleEntries(mosaicMenu(editor)), QStringList{"Add level"});
        QVERIFY(!button(editor, "Save Mosaic")->isEnabled());
        // The cell drops the camera that belonged to the removed level but keeps its slot number,
        // which grid editing and a later level still need.
        QCOMPARE(editor.cellAt(2)->levelCount(), 0);
        QVERIFY(!editor.cellAt(2)->item().hasOption(CellOption::Content));
        QCOMPARE(editor.cellAt(2)->item().pos(), 2);
        QCOMPARE(editor.titleText(), QStringLiteral("Lobby"));
    }

    void gridEditsFromTheCells()
    {
        MessageRecorder boxes;
        EditGroupWidget editor(m_server->context);
        editor.setGroup(group(1, 3, rowsOf({{0, 0, 1}})));
        // Cell 0 covers two columns. Dividing it gives the right half number 1 and pushes the
        // former slot 1 to 2.
        emit editor.cellAt(0)->divide(QPoint(1, 0));
        QCOMPARE(editor.groupLayout()->omLayout(), rowsOf({{0, 1, 2}}));
        // Waited for, so the test does not require the cell of the new slot to exist as soon as
        // the signal returns.
        QTRY_VERIFY(editor.cellAt(2));

        editor.setGroup(group(2, 3, rowsOf({{0, 1, 2}, {3, 4, 5}})));
        // Cell 2 merges with its left neighbour under the lower number, 1, and the slots after it
        // move down by one: 3, 4, 5 become 2, 3, 4.
        emit editor.cellAt(2)->merge(QPoint(-1, 0));
        QCOMPARE(editor.groupLayout()->omLayout(), rowsOf({{0, 1, 1}, {2, 3, 4}}));
        QCOMPARE(editor.groupLayout()->count(), 5);
        for (int slot = 0; slot < 5; ++slot)
            QCOMPARE(editor.cellAt(slot)->levelCount(), 0);
        QVERIFY(boxes.boxes.isEmpty());

        // A grid of 128 slots takes no further division.
        QList<QList<int>> full;
        // Two rows of 65 make 130 squares, and the first three share slot 0, which leaves 128
        // slots. The numbers run on without a gap: x = 3 in the first row gives 1, x = 64 gives
        // 62, the second row starts at 65 - 2 = 63 and ends at 127.
        for (int y = 0; y < 2; ++y) {
            QList<int> row;
            for (int x = 0; x < 65; ++x)
                row << (y == 0 && x < 3 ? 0 : y * 65 + x - 2);
            full << row;
        }
        editor.setGroup(group(2, 65, Layout(full)));
        QCOMPARE(editor.groupLayout()->count(), 128);
        // Slot 0 is three columns wide, so it has room to be divided; it is the number of slots
        // that stops it. The grid stays as it was and one error box appears.
        editor.divideCell(0, QPoint(1, 0));
        QCOMPARE(editor.groupLayout()->count(), 128);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Error"));
    }

    // Streams 0, 1 and 2 are HD, SD and LD. A missing HD falls back to SD before LD, a missing LD
    // to SD, and a missing SD to LD when HD and LD are both there. A value outside these three,
    // such as 7, comes back unchanged although the camera has no such stream.
    void availableStream_data()
    {
        QTest::addColumn<QList<int>>("streams");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("given");
        QTest::newRow("HD present") << QList<int>{0, 1, 2} << 0 << 0;
        QTest::newRow("HD to SD") << QList<int>{1, 2} << 0 << 1;
        QTest::newRow("HD to LD") << QList<int>{2} << 0 << 2;
        QTest::newRow("SD to LD") << QList<int>{0, 2} << 1 << 2;
        QTest::newRow("SD to HD") << QList<int>{0} << 1 << 0;
        QTest::newRow("LD to SD") << QList<int>{0, 1} << 2 << 1;
        QTest::newRow("LD to HD") << QList<int>{0} << 2 << 0;
        QTest::newRow("other value kept") << QList<int>{0} << 7 << 7;
    }

    void availableStream()
    {
        QFETCH(QList<int>, streams);
        QFETCH(int, asked);
        QFETCH(int, given);
        // Camera 9 is not one of those made by init, so it has exactly the streams of the current
        // row.
        addCamera(9, streams);
        EditGroupWidget editor(m_server->context);
        QCOMPARE(editor.availableStream(cameraItem(0, 9), asked), given);
    }

    // "Stream" > "HD" goes into every level, each item getting the nearest stream its camera has.
    void mosaicWideOptions()
    {
        EditGroupWidget editor(m_server->context);
        OmGroup loaded = group(1, 2);
        loaded.setLevels({levelOf("a", {cameraItem(0, 1, 2), cameraItem(1, 2, 0)}),
                          levelOf("b", {cameraItem(0, 1), cameraItem(1, 2, 2)})});
        editor.setGroup(loaded);
        QCOMPARE(editor.currentLevel(), 0);
        entry(mosaicMenu(editor), {"Stream", "HD"})->trigger();
        const QList<Level> levels = editor.levels();
        // HD asks for 0. Camera 1 has only stream 1 and gets 1, while camera 2 gets 0. In level
        // "b" this also sets a stream on an item that had none and replaces the stored 2, although
        // level "a" is the one shown.
        QCOMPARE(levels.at(0).item(0).option(CellOption::Stream), QVariant(1));
        QCOMPARE(levels.at(0).item(1).option(CellOption::Stream), QVariant(0));
        QCOMPARE(levels.at(1).item(0).option(CellOption::Stream), QVariant(1));
        QCOMPARE(levels.at(1).item(1).option(CellOption::Stream), QVariant(0));
        QCOMPARE(editor.cellAt(0)->item().option(CellOption::Stream), QVariant(1));

        // These menu choices reach both levels too: the items, created with type 1, turn to type
        // 2, and the shown cell's menu action is unchecked to match.
        entry(mosaicMenu(editor), {"Settings", "Menu", "Hide"})->trigger();
        entry(mosaicMenu(editor), {"Settings", "Modes", "Alarm"})->trigger();
        for (const Level &level : editor.levels()) {
            for (int pos = 0; pos < 2; ++pos) {
                QCOMPARE(level.item(pos).option(CellOption::HideMenu), QVariant(true));
                QCOMPARE(level.item(pos).option(CellOption::Type), QVariant(2));
            }
        }
        QVERIFY(!editor.cellAt(1)->displayMenuAction()->isChecked());
    }

    // A level of the server may lack a slot's item: the slot's cell still edits its own slot.
    void levelWithoutTheSlotsItem()
    {
        EditGroupWidget editor(m_server->context);
        OmGroup loaded = group(2, 2);
        // Only slot 0 of the four has an item in this level.
        loaded.setLevels({levelOf("only first", {cameraItem(0, 1)})});
        editor.setGroup(loaded);
        QCOMPARE(editor.cellAt(3)->item().pos(), 3);
        dropCamera(editor, 3, 2);
        const Level level = editor.levels().first();
        // The drop adds an item for slot 3 and nothing for slots 1 and 2, so the count goes from 1
        // to 2.
        QCOMPARE(level.count(), 2);
        QCOMPARE(LevelItem::cameraRefOption(level.item(3), CellOption::Content), camera(2));
        QCOMPARE(LevelItem::cameraRefOption(level.item(0), CellOption::Content), camera(1));
    }

    // Without the v1.2 group collection nothing is sent.
    void saveNeedsTheV12Collection()
    {
        MessageRecorder boxes;
        EditGroupWidget editor(m_server->context);
        OmGroup loaded = group(1, 1);
        loaded.setLevels({levelOf("a", {cameraItem(0, 1)})});
        editor.setGroup(loaded);
        editor.save();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Error"));
        // The refusal comes before any request, so the editor is not left in its saving state and
        // no wait is needed here.
        QVERIFY(m_server->connection->requests.isEmpty());
        QVERIFY(!editor.isSaving());
    }

    void savedOnTheServer()
    {
        MessageRecorder boxes;
        FakeHttpServer http;
        QVERIFY(http.listen());
        FakeGroupRoutes routes(&http);
        routes.setGroups(FakeGroupRoutes::V12, QJsonArray());
        // Creation and replacement both answer with id 41, the id the editor has to take over from
        // the first save.
        routes.acceptCreate(41);
        routes.acceptReplace(41);
        m_server->connection->forwardTo(http.url());
        m_server->connection->setGroups(new V12Groups(m_server->connection, m_server->connection));

        EditGroupWidget editor(m_server->context);
        editor.setGroup(group(1, 3, rowsOf({{0, 0, 1}})));
        // Divided before the level is added, so the level covers three slots, and the camera then
        // goes into slot 1, the one the division made.
        emit editor.cellAt(0)->divide(QPoint(1, 0));
        addLevel(editor, QStringLiteral("day"), 20);
        dropCamera(editor, 1, 2);

        // A double click sends one request.
        QToolButton *save = button(editor, "Save Mosaic");
        save->click();
        save->click();
        QVERIFY(editor.isSaving());
        // The button is off while the answer is pending; that and isSaving are checked before the
        // event loop runs again.
        QVERIFY(!save->isEnabled());
        const QString path = FakeGroupRoutes::groupsPath(FakeGroupRoutes::V12);
        QTRY_VERIFY(!editor.isSaving());
        QCOMPARE(writes(http, path).size(), 1);
        QCOMPARE(writes(http, path).first().method, QByteArray("POST"));
        QCOMPARE(editor.group().id(), 41);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Edit Mosaic"));
        QVERIFY(save->isEnabled());

        const QJsonObject sent = QJsonDocument::fromJson(writes(http, path).first().body).object().value("group").toObject();
        QCOMPARE(sent.value("name"), QJsonValue("Lobby"));
        QCOMPARE(sent.value("layout").toArray(), (QJsonArray{QJsonArray{0, 1, 2}}));
        const QJsonArray levels = sent.value("levels").toArray();
        QCOMPARE(levels.size(), 1);
        QCOMPARE(levels.first().toObject().value("name"), QJsonValue("day"));
        QCOMPARE(levels.first().toObject().value("duration").toInt(), 20);
        const QJsonArray elements = levels.first().toObject().value("elements").toArray();
        // Slots without a camera are sent as well: three elements for one camera.
        QCOMPARE(elements.size(), 3);
        QJsonObject shown;
        // The element is looked up by its position field, so the check does not depend on the
        // order of the array.
        for (const QJsonValue &element : elements) {
            if (element.toObject().value("position").toInt() == 1)
                shown = element.toObject();
        }
        QCOMPARE(shown.value("cameraId").toInt(), 2);
        QCOMPARE(shown.value("mode"), QJsonValue("v"));

        // The next save replaces the same group.
        save->click();
        QTRY_VERIFY(!editor.isSaving());
        const QString groupPath = path + QStringLiteral("/41");
        QCOMPARE(writes(http, groupPath).size(), 1);
        QCOMPARE(writes(http, groupPath).first().method, QByteArray("PUT"));
        QCOMPARE(writes(http, path).size(), 1);
    }

    // A refused save keeps everything, so the operator can save again.
    void refusedSaveKeepsTheEdits()
    {
        MessageRecorder boxes;
        FakeHttpServer http;
        QVERIFY(http.listen());
        const QString path = FakeGroupRoutes::groupsPath(FakeGroupRoutes::V12);
        // The text shown to the operator is the "error" value of this body.
        http.route("POST", path, 409, QByteArray(R"({"error": "Name already used"})"));
        m_server->connection->forwardTo(http.url());
        m_server->connection->setGroups(new V12Groups(m_server->connection, m_server->connection));

        EditGroupWidget editor(m_server->context);
        OmGroup loaded = group(1, 2);
        loaded.setLevels({levelOf("a", {cameraItem(0, 1), cameraItem(1, 2)})});
        editor.setGroup(loaded);
        editor.save();
        QTRY_VERIFY(!editor.isSaving());
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Error"));
        QCOMPARE(boxes.boxes.first().text, QStringLiteral("Name already used"));
        // Still the id of a group that was never saved, so another save would create it, not
        // replace one.
        QCOMPARE(editor.group().id(), -1);
        QCOMPARE(editor.levels().first().count(), 2);
        QVERIFY(button(editor, "Save Mosaic")->isEnabled());
    }

    // The answer of a save belongs to the group saved: one loaded meanwhile keeps its id.
    void answerTiedToTheSavedGroup()
    {
        MessageRecorder boxes;
        FakeHttpServer http;
        QVERIFY(http.listen());
        const QString path = FakeGroupRoutes::groupsPath(FakeGroupRoutes::V12);
        FakeReply slow;
        slow.body = QByteArray(R"({"group": {"id": 41, "name": "Lobby"}})");
        // The delay leaves time to load the second group while the first one's answer is still on
        // its way.
        slow.delayMs = 300;
        http.route("POST", path, slow);
        m_server->connection->forwardTo(http.url());
        m_server->connection->setGroups(new V12Groups(m_server->connection, m_server->connection));

        EditGroupWidget editor(m_server->context);
        OmGroup fresh = group(1, 1);
        fresh.setLevels({levelOf("a", {cameraItem(0, 1)})});
        editor.setGroup(fresh);
        editor.save();
        OmGroup other = group(1, 1);
        other.setId(7);
        other.setLevels({levelOf("b", {cameraItem(0, 2)})});
        editor.setGroup(other);
        QTRY_VERIFY(!editor.isSaving());
        // The late answer brings id 41, which must not overwrite the 7 of the group now loaded.
        // The box still reports the save, and as it is checked right after the wait, isSaving has
        // to last until the answer arrives.
        QCOMPARE(editor.group().id(), 7);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Edit Mosaic"));
    }

    // The tree's edit request opens the editor in the pane; closing it leaves the pane empty.
    void reachedFromTheTree()
    {
        ServerWidget pane(m_server->context);
        pane.resize(800, 600);
        OmGroup edited = group(2, 2);
        edited.setId(5);
        // The tree's signal is emitted directly, so no menu or selection in the tree is involved.
        emit pane.tree()->editGroupContent(edited);
        // The pane itself is never shown, so isVisible would be false for its children whatever
        // their state; isHidden tells which of them the pane has put away.
        QVERIFY(!pane.editor()->isHidden());
        QCOMPARE(pane.editor()->group().id(), 5);
        QCOMPARE(pane.editor()->groupLayout()->count(), 4);
        emit pane.editor()->closeTriggered();
        QTRY_VERIFY(!pane.placeHolder()->isHidden());
        QVERIFY(pane.editor()->isHidden());
    }
};

// The macro defines a static registrar that adds a factory to mosaicSuites before main runs, so
// the suite needs no entry in a central list.
MOSAIC_SUITE(TestEditGroupWidget);

#include "tst_editgroupwidget.moc"
