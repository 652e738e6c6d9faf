/*
 * Drives the dialog that adds or edits a mosaic against a fake HTTP server on the local machine.
 * Each test starts with two known groups fetched through the connection, fills in form fields by
 * object name and calls the dialog's slots directly, without showing it. There are two ways out:
 * editing levels checks the form and hands the group back without sending anything, while accept()
 * sends it and finishes only when the reply arrives. The results are read from the dialog, from
 * the recorded message boxes and from the requests the server received.
 */
#include "mosaichelpers.h"
#include "mosaicsuites.h"

#include "fakeconnection.h"
#include "localserver/fakegrouproutes.h"
#include "localserver/fakehttpserver.h"
#include "messagerecorder.h"
#include "model/v12groups.h"
#include "mosaic/groupdialog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

// The address differs from test to test because each one starts its own server, so the record is
// built anew each time.
OmServer record(const QUrl &url)
{
    OmServer server;
    server.setName(QStringLiteral("Main"));
    server.setUrl(url);
    return server;
}

// Finds a widget by object name and type and gives null if either does not match. Callers use the
// pointer unchecked, so the object names in the dialog's form are part of what these tests rely
// on.
template<class T>
T *field(QDialog &dialog, const char *name)
{
    return dialog.findChild<T *>(QString::fromLatin1(name));
}

// The body wraps the mosaic in a "group" member. A body of any other shape gives an empty object,
// so the comparison fails without a crash.
QJsonObject sentGroup(const FakeRequest &request)
{
    return QJsonDocument::fromJson(request.body).object().value("group").toObject();
}

} // namespace

class TestGroupDialog : public QObject
{
    Q_OBJECT

private:
    // The order of these three matters when they are taken down, see cleanup().
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<FakeGroupRoutes> m_routes;
    std::unique_ptr<FakeConnection> m_connection;

    // The id must be one that init() loaded, 5 or 7. The name replaces the loaded one on the
    // returned group; nameChecks passes "x" so that only the text typed later can decide the
    // check.
    OmGroup existing(int id, const QString &name) const
    {
        OmGroup group = m_connection->groups()->get(OmGroupRef(m_connection->rootId(), 0, id));
        group.setName(name);
        return group;
    }

private slots:
    // Runs before every test, so requests and routes of one test cannot show up in the next. The
    // server has to listen before its address is used, and the routes need their groups before
    // fetch() asks for them.
    void init()
    {
        m_server = std::make_unique<FakeHttpServer>();
        QVERIFY(m_server->listen());
        m_routes = std::make_unique<FakeGroupRoutes>(m_server.get());
        m_connection = std::make_unique<FakeConnection>(record(m_server->url()));
        m_connection->forwardTo(m_server->url());
        auto *groups = new V12Groups(m_connection.get(), m_connection.get());
        m_connection->setGroups(groups);
        m_routes->setGroups(FakeGroupRoutes::V12, QJsonArray{FakeGroupRoutes::v1Group(5, "Lobby"), FakeGroupRoutes::v1Group(7, "Hall")});
        // The spy exists before the fetch starts, and wait() then runs the event loop for up to
        // five seconds until the answer is in. Without this step the name checks would have no
        // names to compare with.
        QSignalSpy updated(groups, &OmGroups::updated);
        groups->fetch();
        QVERIFY(updated.wait(5000));
        QCOMPARE(groups->values().size(), 2);
    }

    // Goes backwards through init(): the connection talks to the server and the routes hold a raw
    // pointer to it, so the server goes last.
    void cleanup()
    {
        m_connection.reset();
        m_routes.reset();
        m_server.reset();
    }

    // An id of 0 means a new group, and an empty error means that the check passes.
    void nameChecks_data()
    {
        QTest::addColumn<int>("groupId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("blanks only") << 0 << "   " << "empty name !";
        const QString taken = "This name is already used for another Mosaic. Please rename it.";
        QTest::newRow("taken") << 0 << "Lobby" << taken;
        // The comparison with other names is exact: letter case and leading blanks make a
        // different name. Only the test for an empty name ignores blanks, as the first row shows.
        QTest::newRow("other letter case") << 0 << "lobby" << QString();
        QTest::newRow("leading blanks") << 0 << "  Lobby" << QString();
        // Group 5 is itself called "Lobby" on the server, so the check has to leave out the group
        // being edited.
        QTest::newRow("own name") << 5 << "Lobby" << QString();
        QTest::newRow("name of another") << 5 << "Hall" << taken;
    }

    // Checks pass or fail before anything is handed over; the flag follows only a pass.
    void nameChecks()
    {
        QFETCH(int, groupId);
        QFETCH(QString, name);
        QFETCH(QString, error);
        // Created before the dialog so that it catches the message boxes raised during the checks.
        MessageRecorder boxes;
        OmGroup group = groupId > 0 ? existing(groupId, "x") : OmGroup(m_connection.get());
        GroupDialog dialog(group);
        field<QLineEdit>(dialog, "groupName")->setText(name);
        dialog.onEditLevelsClicked();
        if (error.isEmpty()) {
            QVERIFY(boxes.boxes.isEmpty());
            // A QDialog starts with the result Rejected. Accepted therefore proves that the slot
            // finished, while Rejected in the other branch only says that the dialog was not
            // accepted.
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(dialog.editLevelsRequested());
            QCOMPARE(dialog.group().name(), name);
        } else {
            QCOMPARE(boxes.boxes.size(), 1);
            QCOMPARE(boxes.boxes.first().title, QStringLiteral("Error"));
            QCOMPARE(boxes.boxes.first().icon, QMessageBox::Critical);
            QCOMPARE(boxes.lastText(), error);
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QVERIFY(!dialog.editLevelsRequested());
        }
        QVERIFY(writes(*m_server, "/api/v1.2/groups").isEmpty());
    }

    // A new group's grid is numbered row by row; a failed check leaves no flag behind.
    void editLevelsOfNewGroup()
    {
        MessageRecorder boxes;
        GroupDialog dialog(OmGroup(m_connection.get()));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Mosaic"));
        // The dialog is not shown, so isVisible() would be false for each child; isHidden() tells
        // which ones were hidden on purpose.
        QVERIFY(field<QPushButton>(dialog, "m_saveBtn")->isHidden());
        QVERIFY(field<QWidget>(dialog, "stayOnTop")->isHidden());
        // "Lobby" belongs to group 5, so the first click fails its check. The same dialog must
        // then take the second name.
        field<QLineEdit>(dialog, "groupName")->setText("Lobby");
        dialog.onEditLevelsClicked();
        QVERIFY(!dialog.editLevelsRequested());
        field<QLineEdit>(dialog, "groupName")->setText("Gate");
        // Only the columns are changed, so the two rows in the result come from the form's
        // starting value: 2 rows of 3 give the cells 0 to 5.
        field<QSpinBox>(dialog, "columns")->setValue(3);
        dialog.onEditLevelsClicked();
        QVERIFY(dialog.editLevelsRequested());
        QCOMPARE(dialog.group().layout(), gridOf({{0, 1, 2}, {3, 4, 5}}));
        QCOMPARE(dialog.group().cols(), 3);
    }

    // The limit applies to the product and not to one side: 12 x 11 is 132 and refused, 12 x 10 is
    // 120 and accepted by the same dialog.
    void gridLimit()
    {
        MessageRecorder boxes;
        GroupDialog dialog(OmGroup(m_connection.get()));
        field<QLineEdit>(dialog, "groupName")->setText("Wall");
        field<QSpinBox>(dialog, "rows")->setValue(12);
        field<QSpinBox>(dialog, "columns")->setValue(11);
        dialog.onEditLevelsClicked();
        QCOMPARE(boxes.lastText(), QStringLiteral("A Mosaic cannot hold more than 128 cells."));
        QVERIFY(!dialog.editLevelsRequested());
        field<QSpinBox>(dialog, "columns")->setValue(10);
        dialog.onEditLevelsClicked();
        QVERIFY(dialog.editLevelsRequested());
        QCOMPARE(dialog.group().layout().count(), 120);
    }

    // Both rows start from a grid of 2 x 2. Three rows of two columns are numbered anew from 0 to
    // 5.
    void saveChangedGrid_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QJsonArray>("layout");
        QTest::newRow("rows changed") << 3 << QJsonArray{QJsonArray{0, 1}, QJsonArray{2, 3}, QJsonArray{4, 5}};
        QTest::newRow("unchanged") << 2 << QJsonArray{QJsonArray{0, 1}, QJsonArray{2, 3}};
    }

    // An edited group is replaced on the server; its grid is generated only when its size changed.
    void saveChangedGrid()
    {
        QFETCH(int, rows);
        QFETCH(QJsonArray, layout);
        MessageRecorder boxes;
        m_routes->acceptReplace(7);
        OmGroup group = existing(7, "Hall");
        group.setLayout(gridOf({{0, 1}, {2, 3}}));
        GroupDialog dialog(group);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Mosaic"));
        field<QSpinBox>(dialog, "rows")->setValue(rows);
        // Saving is asynchronous: right after the call the dialog is saving, and its result
        // changes only once the reply is handled, so the test has to keep the event loop running.
        dialog.accept();
        QVERIFY(dialog.isSaving());
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        // A successful save raises a box too, so a count of one with the Information icon is the
        // good case here.
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().icon, QMessageBox::Information);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Edit Mosaic"));
        QVERIFY(boxes.lastText().startsWith("Mosaic saved, but user rights must be assigned"));
        const QList<FakeRequest> puts = writes(*m_server, "/api/v1.2/groups/7");
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts.first().method, QByteArray("PUT"));
        const QJsonObject sent = sentGroup(puts.first());
        QCOMPARE(sent.value("name").toString(), QStringLiteral("Hall"));
        QCOMPARE(sent.value("rows").toInt(), rows);
        QCOMPARE(sent.value("layout").toArray(), layout);
        QVERIFY(!dialog.editLevelsRequested());
    }

    // In the grid {0, 0}, {1, 2} the first cell spans two columns. Numbering a 2 x 2 grid anew
    // would give {0, 1}, {2, 3}, so the "unchanged" row shows that the group's own grid was kept.
    void editLevelsOfChangedGrid_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<QList<int>>>("grid");
        QTest::newRow("rows changed") << 3 << QList<QList<int>>{{0, 1}, {2, 3}, {4, 5}};
        QTest::newRow("unchanged") << 2 << QList<QList<int>>{{0, 0}, {1, 2}};
    }

    // The editor gets the grid the form asks for; nothing is sent before the editor saves.
    void editLevelsOfChangedGrid()
    {
        QFETCH(int, rows);
        QFETCH(QList<QList<int>>, grid);
        MessageRecorder boxes;
        OmGroup group = existing(7, "Hall");
        group.setLayout(gridOf({{0, 0}, {1, 2}}));
        // Removes whatever levels the loaded group has, because a group with levels has its size
        // fields disabled, see levelsFreezeTheGrid().
        group.setLevels({});
        GroupDialog dialog(group);
        field<QSpinBox>(dialog, "rows")->setValue(rows);
        dialog.onEditLevelsClicked();
        QVERIFY(dialog.editLevelsRequested());
        QCOMPARE(dialog.group().layout(), gridOf(grid));
        QCOMPARE(dialog.group().rows(), rows);
        QVERIFY(writes(*m_server, "/api/v1.2/groups/7").isEmpty());
        QVERIFY(boxes.boxes.isEmpty());
    }

    // One level is enough to disable both size fields, even a default one without items.
    void levelsFreezeTheGrid()
    {
        OmGroup group = existing(7, "Hall");
        group.setLevels({Level()});
        GroupDialog dialog(group);
        QVERIFY(!field<QSpinBox>(dialog, "rows")->isEnabled());
        QVERIFY(!field<QSpinBox>(dialog, "columns")->isEnabled());
    }

    // A refused save keeps the dialog open with what was typed; the next save may go.
    void serverError()
    {
        MessageRecorder boxes;
        // A new group is sent with POST to the collection, unlike the PUT to a path with an id in
        // saveChangedGrid. The dialog shows the "error" text of the reply's body.
        m_server->route("POST", "/api/v1.2/groups", 409, "{\"error\":\"Name taken\"}");
        GroupDialog dialog(OmGroup(m_connection.get()));
        // Save mode swaps the two buttons: saving appears and editing levels is hidden, the
        // reverse of what editLevelsOfNewGroup sees.
        dialog.setSaveMode(true);
        QVERIFY(!field<QPushButton>(dialog, "m_saveBtn")->isHidden());
        QVERIFY(field<QPushButton>(dialog, "m_editLevelsBtn")->isHidden());
        field<QLineEdit>(dialog, "groupName")->setText("Gate");
        dialog.accept();
        // The end of the save is what to wait for, since the result is Rejected both before and
        // after a refused save.
        QTRY_VERIFY(!dialog.isSaving());
        QCOMPARE(boxes.lastText(), QStringLiteral("Name taken"));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(field<QLineEdit>(dialog, "groupName")->text(), QStringLiteral("Gate"));
        QVERIFY(field<QPushButton>(dialog, "m_saveBtn")->isEnabled());
        // The group keeps the id -1 of one that was never stored, so a later save still counts as
        // a new group.
        QCOMPARE(dialog.group().id(), -1);
    }

    // A second click while the first save runs sends nothing; the new id comes back.
    void oneSaveInFlight()
    {
        MessageRecorder boxes;
        m_routes->acceptCreate(31);
        OmGroup group(m_connection.get());
        // One row of three columns in which cell 1 spans the last two; a generated grid would read
        // 0, 1, 2.
        group.setLayout(gridOf({{0, 1, 1}}));
        GroupDialog dialog(group);
        dialog.setSaveMode(true);
        field<QLineEdit>(dialog, "groupName")->setText("Gate");
        auto *save = field<QPushButton>(dialog, "m_saveBtn");
        dialog.accept();
        QVERIFY(!save->isEnabled());
        // Calling accept() directly goes past the disabled button, so the dialog itself has to
        // ignore the second call while the first save runs.
        dialog.accept();
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(writes(*m_server, "/api/v1.2/groups").size(), 1);
        QCOMPARE(dialog.group().id(), 31);
        // In the save form the saved mosaic keeps its own grid.
        QCOMPARE(dialog.group().layout(), gridOf({{0, 1, 1}}));
        // The extra brackets around the expected array keep the macro from splitting it at its
        // commas.
        QCOMPARE(sentGroup(writes(*m_server, "/api/v1.2/groups").first()).value("layout").toArray(),
                 (QJsonArray{QJsonArray{0, 1, 1}}));
    }

    // Without the v1.2 group collection nothing is sent.
    void withoutV12Collection()
    {
        MessageRecorder boxes;
        // Gets no setGroups() call, unlike the connection from init(), so the dialog finds no v1.2
        // collection to save into.
        FakeConnection older(record(m_server->url()));
        OmGroup group(&older);
        group.setId(3);
        GroupDialog dialog(group);
        field<QLineEdit>(dialog, "groupName")->setText("Gate");
        dialog.accept();
        // The box is there as soon as accept() returns, with no waiting, because the check fails
        // before any request is made.
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Error"));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Braces are required: with round brackets this line would declare a function. The group
        // has no connection at all, and the message must be the same as for the older connection.
        GroupDialog orphan{OmGroup()};
        field<QLineEdit>(orphan, "groupName")->setText("Gate");
        orphan.onEditLevelsClicked();
        QCOMPARE(boxes.boxes.size(), 2);
        QCOMPARE(boxes.lastText(), boxes.boxes.first().text);
        QVERIFY(!orphan.editLevelsRequested());
        QVERIFY(writes(*m_server, "/api/v1.2/groups").isEmpty());
    }
};

MOSAIC_SUITE(TestGroupDialog);

#include "tst_groupdialog.moc"
