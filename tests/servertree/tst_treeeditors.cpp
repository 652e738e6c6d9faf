/*
 * Drives the dialogs that edit, list and sort criteria and groupings against an HTTP server inside
 * the test. Input goes into the real widgets, accept or a row's button starts the request, and the
 * checks look at what reached the server, at the message boxes and at what the dialog shows after
 * the reply. Replies arrive through the event loop, so whatever follows a request is polled, while
 * refusals by the dialog itself are checked at once. EditorServer holds what the tests share: the
 * routes, the connection, the recorded boxes and the answer to give to questions.
 */
#include "connection/v12connection.h"
#include "fakeauxroutes.h"
#include "localserver/fakehttpserver.h"
#include "model/v12regexps.h"
#include "model/v12selections.h"
#include "servertree/editorpages.h"
#include "servertree/regexpeditdialog.h"
#include "servertree/regexplist.h"
#include "servertree/regexplistdialog.h"
#include "servertree/selectioneditdialog.h"
#include "servertree/selectionlist.h"
#include "servertree/selectionlistdialog.h"
#include "servertree/selectionsortlistdialog.h"
#include "servertree/treemessagebox.h"
#include "treefixture.h"
#include "treesuites.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// A v1.2 server on 127.0.0.1 whose criteria and groupings the real collections keep.
class EditorConnection : public V12Connection
{
public:
    // Puts the collections in place and declares itself connected in the constructor, so the
    // dialogs can work at once and no login has to be played through. Passing this twice makes the
    // connection their parent as well as their source.
    explicit EditorConnection(const OmServer &server) : V12Connection(server, nullptr)
    {
        m_regExps = new V12RegExps(this, this);
        m_selections = new V12Selections(this, this);
        cameras = new TreeCameras(this);
        setCameras(cameras);
        setState(Connected);
    }
    V12RegExps *rules() const { return m_regExps; }
    V12Selections *folders() const { return m_selections; }
    TreeCameras *cameras = nullptr;
};

// The order of the members matters: the routes take the address of the HTTP server, so it has to
// be constructed before them and destroyed after them.
struct EditorServer
{
    TreeProfile profile;
    FakeHttpServer http;
    FakeAuxRoutes routes{&http};
    QSharedPointer<Context> context{new Context};
    EditorConnection *connection = nullptr;
    QStringList boxes;
    QMessageBox::StandardButton answer = QMessageBox::Yes;

    EditorServer()
    {
        // The server listens before its URL is taken for the record, so that the connection gets
        // the address it is really reached at.
        http.listen();
        OmServer record;
        record.setId(QUuid::createUuid());
        record.setName(QStringLiteral("Hub"));
        record.setUrl(http.url(QStringLiteral("admin"), QStringLiteral("pw")));
        context->setServer(record);
        connection = new EditorConnection(record);
        context->adoptConnection(connection);
        // Takes the place of the modal boxes, which would block the test. Each box is kept as
        // title and text with a bar between, so an untitled one starts with the bar. The answer is
        // read at the moment of the call, which lets a test change it between two clicks.
        TreeMessageBox::setHandler([this](QMessageBox::Icon, const QString &title, const QString &text) {
            boxes.append(title + QLatin1Char('|') + text);
            return answer;
        });
    }
    // The handler is shared by the whole process and captures this object, so it has to be taken
    // out before the object goes.
    ~EditorServer() { TreeMessageBox::setHandler({}); }

    // Feeds the collection directly, as if the server had sent the list. No request is made, so
    // the counts of requests in the tests start at zero.
    void setRules(const QJsonArray &rules)
    {
        connection->rules()->setData(QJsonDocument(QJsonObject{{"regex", rules}}).toJson());
    }
    void setFolders(const QJsonArray &folders)
    {
        connection->folders()->setData(QJsonDocument(QJsonObject{{"folders", folders}}).toJson());
    }
    // Picks the requests that change something by leaving out each GET, so a list being read does
    // not disturb the counts.
    QList<FakeRequest> writes() const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : http.requests()) {
            if (request.method != "GET")
                found.append(request);
        }
        return found;
    }
};

QStringList rowTexts(const QTreeWidget &list, int column)
{
    QStringList texts;
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        texts.append(list.topLevelItem(row)->text(column));
    return texts;
}

// Counts the tool buttons within one cell from 0. The result is null when the cell has no widget
// or fewer buttons than asked for, since QList::value gives a default value outside its range.
QToolButton *rowButton(QTreeWidget &list, int row, int column, int which)
{
    QWidget *cell = list.itemWidget(list.topLevelItem(row), column);
    return cell ? cell->findChildren<QToolButton *>().value(which) : nullptr;
}

// QApplication::focusWidget has an answer only while a window of the application is active, so
// showing the dialog is not enough for tests that look at the focus.
void showActive(QWidget &widget)
{
    widget.show();
    widget.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&widget));
}

} // namespace

class TestTreeEditors : public QObject
{
    Q_OBJECT

private slots:
    void criterionValidation_data();
    void criterionValidation();
    void criterionAddOrUpdate_data();
    void criterionAddOrUpdate();
    void criterionRefusedKeepsTheInput();
    void criteriaListWaitsForTheServer();
    void busyPageTimesOut();
    void criteriaListScaled();
    void groupingOrderWeights();
    void groupingEdit();
    void groupingCriterionChoice();
    void groupingsListDeletes();
};

// The faults are collected in the order of the fields into one message, and the focus goes to the
// first bad field, hence 0 when all three are wrong. A group is optional, but a given one must be
// numbers with single commas between them: "1,6,7" and "12" pass, "1," and "1,,2" do not.
void TestTreeEditors::criterionValidation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus"); // 0 name, 1 value, 2 group, -1 none
    QTest::newRow("all three") << "" << "" << "1," << "Empty name!\nEmpty value!\nWrong group!\n" << 0;
    QTest::newRow("wrong value") << "Hall" << "(" << "" << "Wrong value!\n" << 1;
    QTest::newRow("wrong group only") << "Hall" << "." << "1,,2" << "Wrong group!\n" << 2;
    // The name is not trimmed, so three spaces are not empty.
    QTest::newRow("spaces are a name") << "   " << "." << "1,6,7" << "" << -1;
    QTest::newRow("one group") << "Hall" << "(\\d+)" << "12" << "" << -1;
}

void TestTreeEditors::criterionValidation()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, group);
    QFETCH(QString, message);
    QFETCH(int, focus);
    EditorServer server;
    // Needed by the rows with valid input, whose dialog closes when the server has confirmed the
    // new criterion.
    server.http.route("POST", "/api/v1.2/regex", 201, R"({"regex":{"id":4,"name":"x","value":".","group":""}})");
    RegExpEditDialog dialog(server.connection, OmRegExp());
    showActive(dialog);
    // The fields come back as name, value, group, the same order the focus column counts in.
    const QList<QLineEdit *> fields = dialog.findChildren<QLineEdit *>();
    QCOMPARE(fields.size(), 3);
    fields.at(0)->setText(name);
    fields.at(1)->setText(value);
    fields.at(2)->setText(group);
    dialog.accept();
    // Valid input shows no box. The result is polled because accept merely sends the request.
    if (focus < 0) {
        QVERIFY(server.boxes.isEmpty());
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        return;
    }
    QCOMPARE(server.boxes, QStringList{"|" + message});
    QCOMPARE(QApplication::focusWidget(), fields.at(focus));
    // Gives a request that was wrongly sent the time to arrive, as the list of writes would be
    // empty right after accept in any case.
    QTest::qWait(50);
    QVERIFY(server.writes().isEmpty());
}

// Only a positive id stands for a stored criterion: 3 is sent as PUT with the id in the path,
// while -1 and 0 are both added with POST.
void TestTreeEditors::criterionAddOrUpdate_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::newRow("new") << -1 << QByteArray("POST") << "/api/v1.2/regex";
    QTest::newRow("id 0") << 0 << QByteArray("POST") << "/api/v1.2/regex";
    QTest::newRow("stored") << 3 << QByteArray("PUT") << "/api/v1.2/regex/3";
}

void TestTreeEditors::criterionAddOrUpdate()
{
    QFETCH(int, id);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    EditorServer server;
    server.http.route("POST", "/api/v1.2/regex", 201, R"({"regex":{"id":9,"name":"Hall","value":".","group":"1"}})");
    server.http.route("PUT", "/api/v1.2/regex/3", 200, R"({"regex":{"id":3,"name":"Hall","value":".","group":"1"}})");
    OmRegExp criterion;
    criterion.id = id;
    criterion.name = QStringLiteral("Old");
    criterion.value = QStringLiteral(".");
    RegExpEditDialog dialog(server.connection, criterion);
    dialog.show();
    const QList<QLineEdit *> fields = dialog.findChildren<QLineEdit *>();
    fields.at(0)->setText(QStringLiteral("Hall"));
    fields.at(1)->setText(QStringLiteral("."));
    fields.at(2)->setText(QStringLiteral("1"));
    dialog.accept();
    // Checked before the event loop runs again, so the reply cannot have come yet. The disabled
    // buttons keep a second click from sending the criterion twice.
    QVERIFY(!dialog.findChild<QDialogButtonBox *>()->isEnabled());
    QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(server.writes().size(), 1);
    QCOMPARE(server.writes().first().method, method);
    QCOMPARE(server.writes().first().path, path);
    // The new criterion has the id 9 from the server's reply and not the -1 or 0 it was opened
    // with, so callers can use it as stored.
    QCOMPARE(dialog.criterion().id, id == 3 ? 3 : 9);
}

void TestTreeEditors::criterionRefusedKeepsTheInput()
{
    EditorServer server;
    server.http.route("POST", "/api/v1.2/regex", 400, R"({"error":"<b>name</b> already used"})");
    RegExpEditDialog dialog(server.connection, OmRegExp());
    dialog.show();
    const QList<QLineEdit *> fields = dialog.findChildren<QLineEdit *>();
    fields.at(0)->setText(QStringLiteral("Hall"));
    fields.at(1)->setText(QStringLiteral("."));
    // The group is left empty, which is allowed, so it is the server and not the dialog that
    // refuses this input.
    dialog.accept();
    QTRY_COMPARE(server.boxes.size(), 1);
    // The server's text is shown as it came, as plain text.
    QCOMPARE(server.boxes.first(), QStringLiteral("|<b>name</b> already used"));
    QVERIFY(dialog.isVisible());
    // Rejected is also the value a QDialog starts with, so together with the visible dialog this
    // says that it has not been closed at all.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.findChild<QDialogButtonBox *>()->isEnabled());
    QCOMPARE(fields.at(0)->text(), QStringLiteral("Hall"));
}

void TestTreeEditors::criteriaListWaitsForTheServer()
{
    EditorServer server;
    // Zeta comes first although it has the higher id and the later name: the list keeps the
    // server's order and does not sort. The id sits in the first column's user data, where the
    // rows are told apart by it.
    server.setRules({FakeAuxRoutes::rule(3, "Zeta", "z", {}), FakeAuxRoutes::rule(1, "Alpha", "(a)", {1}, true)});
    RegExpListDialog dialog(server.connection);
    RegExpList *list = dialog.list();
    QCOMPARE(rowTexts(*list, 0), (QStringList{"Zeta", "Alpha"}));
    QCOMPARE(list->topLevelItem(1)->data(0, Qt::UserRole).toInt(), 1);

    server.http.route("DELETE", "/api/v1.2/regex/3", 204);
    // The usual reply has to go first so that the one below answers. That one is held back a
    // little, or the busy page could come and go between two polls.
    server.http.removeRoutes("GET", "/api/v1.2/regex");
    server.http.route("GET", "/api/v1.2/regex",
                      FakeReply{200,
                                QJsonDocument(QJsonObject{{"regex", QJsonArray{FakeAuxRoutes::rule(1, "Alpha", "(a)", {1}, true)}}})
                                    .toJson(),
                                {}, 300});
    // A No sends nothing.
    server.answer = QMessageBox::No;
    // Column 4 holds the delete button. The click asks its question at once, and the short wait
    // then gives an unwanted request time to show up.
    rowButton(*list, 0, 4, 0)->click();
    QTest::qWait(50);
    QVERIFY(server.writes().isEmpty());
    server.answer = QMessageBox::Yes;
    rowButton(*list, 0, 4, 0)->click();
    // The row is not removed on the client's own account: the dialog changes to the busy page
    // until the new list is there.
    QTRY_COMPARE(dialog.pages()->currentIndex(), 1);
    QCOMPARE(server.writes().size(), 1);
    // The server is asked for its list again, and the list follows it.
    QTRY_COMPARE(dialog.pages()->currentIndex(), 0);
    QCOMPARE(rowTexts(*list, 0), QStringList{"Alpha"});
    // The criteria were set without a request, so this one read is the reload after the delete.
    QCOMPARE(server.http.count("/api/v1.2/regex"), 1);

    // A refused delete leaves the list as it was.
    server.http.route("DELETE", "/api/v1.2/regex/1", 403, R"({"error":"forbidden"})");
    // Alpha has moved up to row 0, so the same position now deletes id 1. The question is recorded
    // first and the refusal after it, hence the look at the last box.
    rowButton(*list, 0, 4, 0)->click();
    QTRY_COMPARE(server.boxes.last(), QStringLiteral("|forbidden"));
    QCOMPARE(dialog.pages()->currentIndex(), 0);
    QCOMPARE(rowTexts(*list, 0), QStringList{"Alpha"});
}

void TestTreeEditors::busyPageTimesOut()
{
    EditorServer server;
    server.setRules({FakeAuxRoutes::rule(3, "Zeta", "z", {})});
    // The server never sends its list again.
    server.http.route("GET", "/api/v1.2/regex", FakeReply{200, "{}", {}, 5000});
    RegExpListDialog dialog(server.connection);
    dialog.pages()->setTimeout(200);
    dialog.pages()->showBusy();
    QCOMPARE(dialog.pages()->currentIndex(), 1);
    // On timeout the list page returns with one box to tell the user, and the old rows are still
    // there.
    QTRY_COMPARE(dialog.pages()->currentIndex(), 0);
    QCOMPARE(server.boxes.size(), 1);
    QCOMPARE(rowTexts(*dialog.list(), 0), QStringList{"Zeta"});
}

// The font size works as a factor on all measures. At 1.5 a list of 810x375 means 540x250
// unscaled, and the columns 100, 200, 100, 60 and 60. The factor is set before each list is built,
// as the second one at 2.0 shows: 840x750 is 420x375 unscaled.
void TestTreeEditors::criteriaListScaled()
{
    EditorServer server;
    server.profile.profile->setValue(ProfileSettings::InterfaceFontSize, 1.5);
    RegExpList list(server.connection);
    QCOMPARE(list.size(), QSize(810, 375));
    const int widths[] = {150, 300, 150, 90, 90};
    for (int column = 0; column < 5; ++column)
        QCOMPARE(list.columnWidth(column), widths[column]);
    server.profile.profile->setValue(ProfileSettings::InterfaceFontSize, 2.0);
    SelectionList groupings(server.context);
    QCOMPARE(groupings.size(), QSize(840, 750));
    QCOMPARE(groupings.columnWidth(2), 180);
}

// Weights are given anew from the positions: with three rows the top one gets 3 and the last 1.
// The stored 30, 20 and 10 become 3, 2 and 1 even when nothing has been moved.
void TestTreeEditors::groupingOrderWeights()
{
    EditorServer server;
    server.setFolders({FakeAuxRoutes::folder("h", "Hall", 30, "2026-01-01T00:00:00Z"),
                       FakeAuxRoutes::folder("y", "Yard", 20, "2026-01-01T00:00:00Z"),
                       FakeAuxRoutes::folder("g", "Gate", 10, "2026-01-01T00:00:00Z")});
    QList<QByteArray> bodies;
    server.http.route("PATCH", "/api/v1.2/folders", [&bodies](const FakeRequest &request) {
        bodies.append(request.body);
        return FakeReply{204};
    });
    SelectionSortListDialog dialog(server.context);
    dialog.setSelections(server.connection->folders()->values());
    dialog.show();
    dialog.accept();
    QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
    // Gate dragged to the top.
    QListWidget *list = dialog.list();
    // takeItem removes Gate from row 2 before insertItem puts it at 0, which leaves Gate, Hall,
    // Yard and so the weights 3, 2 and 1 in that order.
    list->insertItem(0, list->takeItem(2));
    // Clears the Accepted of the first round, and the dialog is shown again because accepting has
    // hidden it.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    dialog.accept();
    QTRY_COMPARE(bodies.size(), 2);
    // Turns a body into pairs such as "h=3", in the order sent. QJsonObject::keys is sorted, so
    // the comparison works however the members were written, and any further member adds an entry
    // that makes the test fail.
    auto weights = [](const QByteArray &body) -> QStringList {
        QStringList pairs;
        for (const QJsonValue &entry : QJsonDocument::fromJson(body).object().value("folders").toArray()) {
            pairs.append(entry.toObject().value("uuid").toString() + "="
                         + QString::number(entry.toObject().value("weight").toInt()));
            if (entry.toObject().keys() != QStringList{"uuid", "weight"})
                pairs.append(QStringLiteral("extra members"));
        }
        return pairs;
    };
    QCOMPARE(weights(bodies.at(0)), (QStringList{"h=3", "y=2", "g=1"}));
    QCOMPARE(weights(bodies.at(1)), (QStringList{"g=3", "h=2", "y=1"}));
}

void TestTreeEditors::groupingEdit()
{
    EditorServer server;
    server.connection->cameras->add(OmCamera());
    OmCamera gate(server.connection);
    gate.setId(1);
    gate.setName(QStringLiteral("Gate"));
    server.connection->cameras->add(gate);
    QList<QByteArray> sent;
    // Both methods are answered, so a wrong choice between adding and updating shows in the
    // recorded text and not as a failed request. The method is captured by value because the loop
    // variable ends with each round.
    for (const QByteArray &method : {QByteArray("POST"), QByteArray("PUT")}) {
        const QString path = method == "POST" ? QStringLiteral("/api/v1.2/folders") : QStringLiteral("/api/v1.2/folders/u7");
        server.http.route(method, path, [&sent, method](const FakeRequest &request) {
            sent.append(method + ' ' + request.body);
            return FakeReply{method == "POST" ? 201 : 200, "{}"};
        });
    }

    // An empty name is refused before the content is looked at.
    SelectionEditDialog empty(server.context, OmSelection());
    empty.show();
    empty.accept();
    QCOMPARE(server.boxes, QStringList{"|Empty name!"});
    // Two spaces count as a name here too, so the check moves on to the content, which is still
    // empty.
    empty.nameField()->setText(QStringLiteral("  "));
    empty.accept();
    QCOMPARE(server.boxes.last(), QStringLiteral("|Empty content!"));

    OmSelection stored;
    // The uuid marks the grouping as stored, which is why it goes out as PUT to its own path.
    stored.uuid = QStringLiteral("u7");
    stored.name = QStringLiteral("Outside");
    stored.weight = 4;
    stored.items.cameras.append(gate.ref());
    SelectionEditDialog edit(server.context, stored);
    QCOMPARE(edit.nameField()->text(), QStringLiteral("Outside"));
    edit.show();
    edit.accept();
    QTRY_COMPARE(edit.result(), int(QDialog::Accepted));
    // One request in total also shows that the two refusals above sent nothing.
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent.first().startsWith("PUT "));
    // Drops the four characters "PUT " that the route put in front. The weight has no field
    // touched here and must still come back as 4, or saving an edit would change the grouping's
    // place in the order.
    const QJsonObject folder = QJsonDocument::fromJson(sent.first().mid(4)).object().value("folder").toObject();
    QCOMPARE(folder.value("weight").toInt(), 4);
    QCOMPARE(folder.value("name").toString(), QStringLiteral("Outside"));
}

void TestTreeEditors::groupingCriterionChoice()
{
    EditorServer server;
    server.setRules({FakeAuxRoutes::rule(1, "Alpha", "a", {}), FakeAuxRoutes::rule(2, "Beta", "b", {})});
    OmSelection grouping;
    grouping.uuid = QStringLiteral("u1");
    grouping.regexp.id = 2;
    SelectionEditDialog chosen(server.context, grouping);
    // An empty entry for no criterion stands in front of the two rules, so the count is 3 and
    // index 0 means none.
    QCOMPARE(chosen.criterionChoice()->count(), 3);
    QCOMPARE(chosen.criterionChoice()->currentText(), QStringLiteral("Beta"));
    // An id that no rule has falls back to the empty entry, so the dialog does not show some other
    // criterion as the chosen one.
    grouping.regexp.id = 77;
    SelectionEditDialog unknown(server.context, grouping);
    QCOMPARE(unknown.criterionChoice()->currentIndex(), 0);
    QCOMPARE(unknown.criterionChoice()->currentText(), QString());
}

void TestTreeEditors::groupingsListDeletes()
{
    EditorServer server;
    server.setFolders({FakeAuxRoutes::folder("h", "Hall", 3, "2026-01-01T00:00:00Z"),
                       FakeAuxRoutes::folder("y", "Yard", 2, "2026-01-01T00:00:00Z")});
    server.http.route("DELETE", "/api/v1.2/folders/h", 200, "{}");
    // The reply is bound to the query details=true, and it is delayed for the same reason as in
    // the criteria test: the busy page has to last long enough to be seen.
    server.http.route("GET", "/api/v1.2/folders",
                      FakeReply{200,
                                QJsonDocument(QJsonObject{{"folders", QJsonArray{FakeAuxRoutes::folder(
                                                                          "y", "Yard", 2, "2026-01-01T00:00:00Z")}}})
                                    .toJson(),
                                {}, 300},
                      "details=true");
    SelectionListDialog dialog(server.context);
    SelectionList *list = dialog.list();
    QCOMPARE(rowTexts(*list, 0), (QStringList{"Hall", "Yard"}));
    QCOMPARE(list->topLevelItem(0)->data(0, Qt::UserRole).toString(), QStringLiteral("h"));
    // The delete button is in column 2 here. The question is answered with the default Yes, so its
    // box is recorded before click returns.
    rowButton(*list, 0, 2, 0)->click();
    QCOMPARE(server.boxes.size(), 1);
    QTRY_COMPARE(dialog.pages()->currentIndex(), 1);
    QTRY_COMPARE(dialog.pages()->currentIndex(), 0);
    // Yard alone is left because the reloaded list says so, as the busy page in between shows.
    QCOMPARE(rowTexts(*list, 0), QStringList{"Yard"});
}

TREE_SUITE(TestTreeEditors);
#include "tst_treeeditors.moc"
