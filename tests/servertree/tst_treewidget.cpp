/*
 * Tests the tree widget around the view: status line, padlock, menus, search box, drops, the
 * grouping editor and the folder bar. Most tests fill the lists of a TreeServer's fake connection,
 * build a widget over its context, trigger an action or send an event, and then read labels, shown
 * rows or the calls the fake recorded. HTTP servers appear only where the status before a
 * connection is tested. A modal dialog blocks whoever opens it, so a polling timer started
 * beforehand answers it from inside the dialog's event loop.
 */
#include "events/threedotlabel.h"
#include "fakecertificate.h"
#include "localserver/fakehttpserver.h"
#include "profiles/servers/omserverlist.h"
#include "servertree/categoryeditdialog.h"
#include "servertree/customlineedit.h"
#include "servertree/expservermenu.h"
#include "servertree/filteredtreemodel.h"
#include "servertree/omtreeview.h"
#include "servertree/selectionsbar.h"
#include "servertree/selectiontreecontentedit.h"
#include "servertree/selectiontreecontentshow.h"
#include "servertree/selectiontreeitemcategory.h"
#include "servertree/servertree.h"
#include "servertree/servertreecontentshow.h"
#include "servertree/servertreeitemcamera.h"
#include "servertree/servertreeitemscreen.h"
#include "treefixture.h"
#include "treesuites.h"

#include <QApplication>
#include <QDataStream>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Finds an entry by its exact text, the first one if several share it. Null when missing, so a
// test that triggers the result at once relies on the entry being there.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Writes the records one after another with no count in front: a 32-bit type, then the payload,
// which QDataStream prefixes with its 32-bit length. The record {1008, "web"} takes 4 + 4 + 3 = 11
// bytes.
QByteArray listPayload(const QList<QPair<qint32, QByteArray>> &records)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    for (const auto &[type, payload] : records)
        stream << type << payload;
    return bytes;
}

// Drags the data over the widget at the position and drops it there; whether the widget took
// the drag at its entry, and the drop.
struct DragResult
{
    // A refused entry leaves the two later answers false, since the move and the drop are then not
    // sent.
    bool entered = false;
    bool moved = false;
    bool dropped = false;
};

// The events go to the widget synchronously. The data stays the caller's and must live until this
// returns.
DragResult dragOnto(QWidget *widget, const QPoint &position, QMimeData *data)
{
    DragResult result;
    QDragEnterEvent enter(position, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    result.entered = enter.isAccepted();
    // Qt sends no move and no drop to a widget that refused the entry, so the sequence stops here
    // too.
    if (!result.entered)
        return result;
    QDragMoveEvent move(position, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // Accepted beforehand, so moved is false only if the widget ignores the event.
    move.setAccepted(true);
    QCoreApplication::sendEvent(widget, &move);
    result.moved = move.isAccepted();
    // Sent even if the move was refused. A test can then check that the drop on a wrong row does
    // nothing by itself.
    QDropEvent drop(position, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // Refused beforehand, the opposite of the move: dropped is true only if the widget accepts the
    // event.
    drop.setAccepted(false);
    QCoreApplication::sendEvent(widget, &drop);
    result.dropped = drop.isAccepted();
    return result;
}

// Where a row of a content shows, in the content's coordinates.
QPoint rowCentre(const XXXTreeContent *content, const QStandardItem *item)
{
    // The item's index belongs to the source model, and the view knows the filter's indexes alone.
    // The row must pass the filter, since a hidden one has no rectangle to take the centre of.
    const QModelIndex index = content->filter()->mapFromSource(item->index());
    const QPoint inViewport = content->view()->visualRect(index).center();
    return content->view()->viewport()->mapTo(content, inViewport);
}

// Fills in the category dialog as soon as it is open, and accepts it.
void answerCategoryDialog(const QString &name, int weight, int *shownWeight = nullptr)
{
    // Call this before the dialog is opened, as the code that opens it does not return until it is
    // closed. The timer hangs on the application because this function has ended long before the
    // dialog appears.
    auto *poll = new QTimer(qApp);
    // The name and the weight are copied into the lambda. shownWeight is kept as a pointer, so its
    // target must live until the dialog has been answered.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, name, weight, shownWeight] {
        // Null while no modal window is open or while it is of another class; the timer then
        // simply tries again 10 ms later.
        auto *dialog = qobject_cast<CategoryEditDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // deleteLater, because the lambda runs inside this very timer's signal.
        poll->deleteLater();
        // Read before the fields are overwritten, to learn the weight the dialog proposed by
        // itself.
        if (shownWeight)
            *shownWeight = dialog->weight();
        dialog->nameEdit()->setText(name);
        dialog->weightEdit()->setValue(weight);
        dialog->accept();
    });
    poll->start(10);
}

// A grouping without contents. Tests add cameras, devices or folders to its items afterwards.
OmSelection grouping(const QString &uuid, const QString &name, int weight, const QDateTime &stamp)
{
    OmSelection selection;
    selection.uuid = uuid;
    selection.name = name;
    selection.weight = weight;
    selection.updated = stamp;
    return selection;
}

} // namespace

class TestTreeWidget : public QObject
{
    Q_OBJECT

private slots:
    // A fresh profile for each test: several of them change settings or the stored server list,
    // which the next test must not inherit.
    void init() { m_profile.reset(new TreeProfile); }
    void cleanup() { m_profile.reset(); }

    void statusLine_data();
    void statusLine();
    void statusLineReadsWholeInANarrowTree();
    void statusOfUnreadCredentials_data();
    void statusOfUnreadCredentials();
    void statusBeforeTheConnection();
    void padlock();
    void sortAndShowingModeStoredOnce();
    void showingModeAndGroupings();
    void searchBox();
    void selectionCount();
    void commandsMenu();
    void commandsOfALargeSite();
    void statusOfARefusedDocument();
    void rowsShareOneHeight();
    void dropsOnScreens();
    void rowsThatComeUnfoldTheirBranch();
    void categoryDialog();
    void editorDrops();
    void editorMenusAndCategories();
    void buildSelectionItems();
    void folderBar();

private:
    QScopedPointer<TreeProfile> m_profile;
};

void TestTreeWidget::statusLine_data()
{
    // State and error travel as plain int and are cast back in statusLine, so the enumerations
    // need no meta-type declaration for the table.
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("reconnecting");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("colour");

    // The date part with dots fits the format yyyy.MM.dd that statusLine sets in the profile. The
    // anchors make the pattern cover the whole text.
    const QString clock = QStringLiteral("^Connected - \\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}$");
    QTest::newRow("connected: the server's clock")
        << int(OmConnection::Connected) << 0 << false << clock << "white";
    QTest::newRow("connecting") << int(OmConnection::Connecting) << 0 << false << "^Connecting$" << "white";
    QTest::newRow("disconnected") << int(OmConnection::Disconnected) << 0 << false << "^Disconnected$" << "white";
    // The state is Connected here, yet the text is the error: a fault outranks the state.
    QTest::newRow("bad login") << int(OmConnection::Connected) << int(OmConnection::AuthenticationError) << false
                               << "^Error: Bad username or password$" << "#ff6666";
    QTest::newRow("host not found") << int(OmConnection::Disconnected) << int(OmConnection::HostNotFoundError)
                                    << false << "^Error: Host not found$" << "#ff6666";
    // A server that cannot be reached while the connection tries it again: the cause and the retry.
    QTest::newRow("login retried") << int(OmConnection::Disconnected) << int(OmConnection::HttpServerError)
                                   << true
                                   << "^Reconnecting - The HTTP server of the remote host seems to be down$"
                                   << "#ff6666";
    // A lost channel restored while the state stays connected.
    QTest::newRow("channel restored") << int(OmConnection::Connected) << int(OmConnection::VideoServerError)
                                      << true
                                      << "^Reconnecting - The video server of the remote host seems to be down$"
                                      << "#ff6666";
    // A refused login that the connection tries again later is still a refusal.
    QTest::newRow("refused login retried") << int(OmConnection::Disconnected)
                                           << int(OmConnection::AuthenticationError) << true
                                           << "^Error: Bad username or password$" << "#ff6666";
    // Differs from the plain "connecting" row by the reconnecting flag alone, and that flag turns
    // the text into "Reconnecting". Without an error the colour stays white.
    QTest::newRow("retry under way") << int(OmConnection::Connecting) << 0 << true << "^Reconnecting$" << "white";
    // A loss bridged silently, without an error, keeps showing the session.
    QTest::newRow("bridged silently") << int(OmConnection::Connected) << 0 << true << clock << "white";
}

void TestTreeWidget::statusLine()
{
    QFETCH(int, state);
    QFETCH(int, error);
    QFETCH(bool, reconnecting);
    QFETCH(QString, pattern);
    QFETCH(QString, colour);

    // Set before the tree is built and the line is written, since the expected clock depends on
    // it.
    m_profile->profile->setValue(ProfileSettings::DateFormat, QStringLiteral("yyyy.MM.dd"));
    TreeServer server;
    server.master->setUsable(OmConnection::State(state), OmConnection::Error(error), reconnecting);
    ServerTree tree(server.context);
    // Asked for directly, so the text compared does not depend on the status clock having ticked.
    tree.refreshStatus();
    // QVERIFY of a match would report just "false"; the second argument prints the text that was
    // found.
    QVERIFY2(QRegularExpression(pattern).match(tree.statusLabel()->text()).hasMatch(),
             qPrintable(tree.statusLabel()->text()));
    QCOMPARE(tree.statusLabel()->styleSheet(), QStringLiteral("QLabel { color : %1; }").arg(colour));
    // isHidden tells whether the button itself was hidden. isVisible would be false in any case,
    // because this tree is not shown.
    QVERIFY(!tree.statusButton()->isHidden());
}

// The tree as narrow as a window of the default size gives it: the cause of a server that
// cannot be reached is shown whole, on the lines it needs, not cut.
void TestTreeWidget::statusLineReadsWholeInANarrowTree()
{
    TreeServer server;
    // The same state as the "login retried" row of the table, whose text is one of the longest.
    server.master->setUsable(OmConnection::Disconnected, OmConnection::HttpServerError, true);
    ServerTree tree(server.context);
    tree.resize(240, 600);
    // The widget is laid out as if shown, without a window appearing on the screen. The layout is
    // what decides the width the label gets.
    tree.setAttribute(Qt::WA_DontShowOnScreen);
    tree.show();
    tree.refreshStatus();
    const QString whole = QStringLiteral("Reconnecting - The HTTP server of the remote host seems to be down");
    QCOMPARE(tree.statusLabel()->text(), whole);
    // text() is complete at once, while the text really shown depends on the layout and is
    // therefore polled.
    QTRY_COMPARE(tree.statusLabel()->shownText(), whole);
    const QLabel *shown = tree.statusLabel()->findChild<QLabel *>();
    QVERIFY(shown);
    // On a single line the text would be wider than the label. Together with the height of at
    // least two lines checked next, this proves that it was wrapped and not squeezed or cut.
    QVERIFY(shown->fontMetrics().horizontalAdvance(whole) > shown->width());
    QTRY_VERIFY2(shown->height() >= 2 * shown->fontMetrics().lineSpacing(), qPrintable(QString::number(shown->height())));
}

void TestTreeWidget::statusOfUnreadCredentials_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("line");
    // A refused login fails for want of them, and the line says why.
    QTest::newRow("refused login") << int(OmConnection::AuthenticationError)
                                   << "Error: The stored credentials could not be read";
    // Any other failure tells its own cause.
    QTest::newRow("host not found") << int(OmConnection::HostNotFoundError) << "Error: Host not found";
}

void TestTreeWidget::statusOfUnreadCredentials()
{
    QFETCH(int, error);
    QFETCH(QString, line);
    // A saved record whose stored credentials the profile's key does not decipher.
    TreeServer server;
    // Starts from a valid saved record and spoils one field, so nothing else can be the reason for
    // a failed read.
    QJsonObject saved = server.record.toJson().toObject();
    // Filler bytes in Base64 stand where the stored credentials belong. hasUnreadCredentials below
    // confirms that they could not be read.
    saved.insert(QStringLiteral("logPass"), QString::fromLatin1(QByteArray(64, 'x').toBase64()));
    OmServer unread;
    // The key source is static, shared by the records of the whole process, and is needed only
    // while fromJson runs. It is cleared right after, or later tests would read with this key too.
    OmServer::setCipherKeySource([] { return QStringLiteral("not the key"); });
    unread.fromJson(saved);
    OmServer::setCipherKeySource({});
    QVERIFY(unread.hasUnreadCredentials());
    server.context->setServer(unread);
    auto *connection = new TreeConnection(unread);
    // Adopted after setServer, so that the tree reads the states set on this fake connection.
    server.context->adoptConnection(connection);

    ServerTree tree(server.context);
    // Unread credentials alone change nothing: while no login has been refused, the line tells the
    // plain state.
    connection->setUsable(OmConnection::Connecting);
    tree.refreshStatus();
    QCOMPARE(tree.statusLabel()->text(), QStringLiteral("Connecting"));
    // The error comes from the table. With AuthenticationError the line names the credentials,
    // with HostNotFoundError it names the host.
    connection->setUsable(OmConnection::Disconnected, OmConnection::Error(error));
    tree.refreshStatus();
    QCOMPARE(tree.statusLabel()->text(), line);
    QCOMPARE(tree.statusLabel()->styleSheet(), QStringLiteral("QLabel { color : #ff6666; }"));
}

void TestTreeWidget::statusBeforeTheConnection()
{
    FakeHttpServer wrong;
    QVERIFY(wrong.listen());
    // The server answers, but with a text that names no generation, which must end in the
    // unsupported version error.
    wrong.route("GET", QStringLiteral("/api/"), 200, "no generation here");
    FakeHttpServer slow;
    QVERIFY(slow.listen());
    // The reply is held back long enough for the tree to be seen while it still waits for the
    // first answer.
    slow.route("GET", QStringLiteral("/api/"), FakeReply{200, "{}", {}, 3000});

    const QList<QPair<QUrl, QString>> table{{wrong.url(), "Error: Server version not supported"},
                                            {slow.url(), "Connecting..."}};
    // Each pass has its own record, context and tree, which are gone before the next address is
    // tried.
    for (const auto &[url, expected] : table) {
        OmServer record;
        record.setId(QUuid::createUuid());
        record.setName(QStringLiteral("Site"));
        record.setUrl(url);
        QSharedPointer<Context> context(new Context);
        context->setServer(record);
        ServerTree tree(context);
        // Polled, because the first line's error appears only after the server's answer has come
        // in.
        QTRY_COMPARE(tree.statusLabel()->text(), expected);
        QCOMPARE(tree.statusLabel()->styleSheet(),
                 QStringLiteral("QLabel { color : %1; }").arg(expected.startsWith("Error") ? "#ff6666" : "white"));
        // There is no connection yet, so there is no padlock to show and no command to offer.
        QVERIFY(tree.statusButton()->isHidden());
        QVERIFY(!tree.commandsButton()->isEnabled());
    }
}

void TestTreeWidget::padlock()
{
    TreeServer server;
    ServerTree tree(server.context);
    const QImage open = QIcon(QStringLiteral(":/images/lock-open.svg")).pixmap(16).toImage();
    const QImage locked = QIcon(QStringLiteral(":/images/lock.svg")).pixmap(16).toImage();
    // Also guards the test itself: if the images could not be loaded, both would be null and
    // equal, and the comparisons below would pass without meaning.
    QVERIFY(open != locked);
    QCOMPARE(tree.statusButton()->icon().pixmap(16).toImage(), open);
    const FakeCertificate certificate = FakeCertificate::generate();
    // The fake is given a trusted certificate without any real TLS. The icon is compared after
    // refreshStatus, which is when it is set anew.
    server.master->setTrustedCertificates({certificate.certificate}, server.master->server().name());
    tree.refreshStatus();
    QCOMPARE(tree.statusButton()->icon().pixmap(16).toImage(), locked);
}

void TestTreeWidget::sortAndShowingModeStoredOnce()
{
    TreeServer server;
    TreeConnection *c = server.master;
    // The display codes run against the names: by name Alpha comes first, by code Beta with 3
    // comes before Alpha with 9. The two sort orders can so be told apart.
    c->cameras->set({{1, c->camera(1, QStringLiteral("Alpha"), 9)}, {2, c->camera(2, QStringLiteral("Beta"), 3)}});
    OmServer other;
    other.setId(QUuid::createUuid());
    other.setName(QStringLiteral("Other"));
    // Two servers are stored, so that the test can see whether a change is written in place or
    // disturbs the other entry.
    m_profile->profile->setValue(ProfileSettings::Servers,
                                 QVariant::fromValue(OmServerList{server.context->server(), other}));
    ServerTree tree(server.context);
    tree.resize(250, 400);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    // Created once the window is on the screen, so that anything stored while it first took its
    // width is not counted.
    QSignalSpy stored(m_profile->profile, &ProfileSettings::serversChanged);

    const XXXTreeContent *content = tree.serverContent();
    auto shown = [content] {
        // The first two names only: the widgets row follows the cameras and does not matter here.
        return shownNames(*content->filter(), content->filter()->index(0, 0)).mid(0, 2);
    };
    QCOMPARE(shown(), QStringList({"Alpha", "Beta"}));

    entry(tree.sortMenu(), QStringLiteral("Display Code"))->trigger();
    // Sort type 2 is the display code, 1 is the name, as the last line of this test shows.
    QCOMPARE(server.context->server().sortType(), 2);
    QCOMPARE(shown(), QStringList({"Beta", "Alpha"}));
    // The spy counts writes: one signal for each time the server list is stored.
    QCOMPARE(stored.size(), 1);
    OmServerList servers = m_profile->profile->valueAs<OmServerList>(ProfileSettings::Servers);
    // Written where it stands.
    QCOMPARE(servers.size(), 2);
    QCOMPARE(servers.first().name(), QStringLiteral("Alpha"));
    QCOMPARE(servers.first().sortType(), 2);
    QCOMPARE(servers.last().name(), QStringLiteral("Other"));
    // Choosing it again writes nothing.
    entry(tree.sortMenu(), QStringLiteral("Display Code"))->trigger();
    QCOMPARE(stored.size(), 1);

    entry(tree.showingModeMenu(), QStringLiteral("Showing by Groups"))->trigger();
    QCOMPARE(stored.size(), 2);
    // Mode 1 shows by groups. It is read back from the profile, which proves that it was stored
    // and not just applied.
    QCOMPARE(m_profile->profile->valueAs<OmServerList>(ProfileSettings::Servers).first().showMode(), 1);
    entry(tree.showingModeMenu(), QStringLiteral("Showing by Groups"))->trigger();
    QCOMPARE(stored.size(), 2);

    // Only a real change of width is written.
    tree.resize(300, 400);
    // Going from 250 to 300 wide writes once. The next resize changes the height alone and must
    // leave the count at 3.
    QCOMPARE(stored.size(), 3);
    QCOMPARE(m_profile->profile->valueAs<OmServerList>(ProfileSettings::Servers).first().treeWidth(), 300);
    tree.resize(300, 500);
    QCOMPARE(stored.size(), 3);

    // A server the profile does not hold is not written.
    m_profile->profile->setValue(ProfileSettings::Servers, QVariant::fromValue(OmServerList{other}));
    // The setValue above emitted the signal itself, so the spy is emptied before the real check.
    stored.clear();
    entry(tree.sortMenu(), QStringLiteral("Name"))->trigger();
    QCOMPARE(stored.size(), 0);
    // The choice still takes effect in the context, although nothing was stored.
    QCOMPARE(server.context->server().sortType(), 1);
}

void TestTreeWidget::showingModeAndGroupings()
{
    TreeServer server;
    TreeConnection *c = server.master;
    c->offerSelections()->set({grouping("u-1", "Hall", 1, QDateTime::currentDateTime())},
                              QDateTime::currentDateTime());
    // The server asks for the display by groups from the start, but that has to wait until
    // groupings are announced as available.
    server.context->server().setShowMode(1);
    ServerTree tree(server.context);
    tree.show();
    // Without groupings the server content stays.
    QVERIFY(tree.showingModeButton()->isHidden());
    QCOMPARE(tree.display(), int(ServerTree::ServerDisplay));
    QVERIFY(tree.serverContent()->isVisible());

    // Now the stored mode takes effect: the button appears and the tree moves from the server to
    // all the groupings.
    tree.setGroupingsAvailable(true);
    QVERIFY(!tree.showingModeButton()->isHidden());
    QCOMPARE(tree.display(), int(ServerTree::AllSelectionsDisplay));
    QVERIFY(tree.selectionContent()->isVisible());
    QVERIFY(!tree.serverContent()->isVisible());

    // One grouping chosen in the folder bar; a change of mode waits for its release.
    tree.showSelection(c->groupings->values().first());
    QCOMPARE(tree.display(), int(ServerTree::OneSelectionDisplay));
    // The new mode is remembered but not applied while one grouping is chosen.
    entry(tree.showingModeMenu(), QStringLiteral("Showing by server"))->trigger();
    QCOMPARE(tree.display(), int(ServerTree::OneSelectionDisplay));
    QVERIFY(tree.selectionContent()->isVisible());
    // An empty OmSelection releases the chosen grouping. The mode picked in the meantime, by
    // server, is what shows now.
    tree.showSelection(OmSelection());
    QCOMPARE(tree.display(), int(ServerTree::ServerDisplay));
    QVERIFY(tree.serverContent()->isVisible());

    // Groupings vanishing leave the display as it is.
    entry(tree.showingModeMenu(), QStringLiteral("Showing by Groups"))->trigger();
    QCOMPARE(tree.display(), int(ServerTree::AllSelectionsDisplay));
    tree.setGroupingsAvailable(false);
    // Losing the groupings hides the button but does not throw the user back to another display.
    QCOMPARE(tree.display(), int(ServerTree::AllSelectionsDisplay));
    QVERIFY(tree.showingModeButton()->isHidden());
}

void TestTreeWidget::searchBox()
{
    TreeServer server;
    TreeConnection *c = server.master;
    c->cameras->set({{1, c->camera(1, QStringLiteral("Gate"))}, {2, c->camera(2, QStringLiteral("Yard"))}});
    ServerTree tree(server.context);
    tree.show();
    // The window must be active, or the search box could not get the keyboard focus that is
    // checked below.
    QVERIFY(QTest::qWaitForWindowActive(&tree));
    QVERIFY(tree.searchBox()->isHidden());

    // The shortcut is sent to the tree, while the letters go to the box itself.
    QTest::keyClick(&tree, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(tree.searchBox()->isVisible());
    QVERIFY(tree.searchBox()->hasFocus());
    QTest::keyClicks(tree.searchBox(), QStringLiteral("gat"));
    const XXXTreeContent *content = tree.serverContent();
    QCOMPARE(shownNames(*content->filter(), content->filter()->index(0, 0)).count(), 2); // Gate, widgets

    // Ctrl+F on an open box starts it again empty, the filter with it.
    QTest::keyClick(&tree, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(tree.searchBox()->isVisible());
    QVERIFY(tree.searchBox()->text().isEmpty());
    // Three rows again: Gate, Yard and the widgets row.
    QCOMPARE(shownNames(*content->filter(), content->filter()->index(0, 0)).count(), 3);

    QTest::keyClicks(tree.searchBox(), QStringLiteral("yard"));
    // A release without a press, because the line edit reacts to Escape when the key comes up.
    QTest::keyRelease(tree.searchBox(), Qt::Key_Escape);
    QVERIFY(tree.searchBox()->isHidden());
    // The button must follow the box, or its next click would act on the wrong state.
    QVERIFY(!tree.searchButton()->isChecked());
    QCOMPARE(shownNames(*content->filter(), content->filter()->index(0, 0)).count(), 3);

    // Each search checks every row of a tree again: the content not shown (here the groupings)
    // searches once it is shown, with the last text only.
    const XXXTreeContent *groupings = tree.selectionContent();
    QVERIFY(groupings->isHidden());
    QTest::keyClick(&tree, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(tree.searchBox(), QStringLiteral("ya"));
    QCOMPARE(shownNames(*content->filter(), content->filter()->index(0, 0)).count(), 2); // Yard, widgets
    // "ya" has been typed, yet the hidden content still has no pattern, so it has not searched.
    QVERIFY(groupings->filter()->filterRegularExpression().pattern().isEmpty());
    // The two contents are swapped by hand, so that showing the second one is the sole cause of
    // its catching up.
    tree.serverContent()->hide();
    tree.selectionContent()->show();
    // The expression is tried on names instead of being compared as text, since a wildcard is
    // turned into a regular expression first. "ya" has to match "Yard" whatever the case.
    const QRegularExpression applied = groupings->filter()->filterRegularExpression();
    QVERIFY(applied.match(QStringLiteral("Yard")).hasMatch());
    QVERIFY(!applied.match(QStringLiteral("Gate")).hasMatch());
}

void TestTreeWidget::selectionCount()
{
    TreeServer server;
    TreeConnection *c = server.master;
    c->cameras->set({{1, c->camera(1, QStringLiteral("Gate"))}, {2, c->camera(2, QStringLiteral("Yard"))}});
    ServerTree tree(server.context);
    tree.show();
    OmTreeView *view = tree.serverContent()->view();
    // Indexes come from the filter, as the selection model works on the view's model. Sorted by
    // name, Gate is row 0 and Yard is row 1.
    const QModelIndex top = tree.serverContent()->filter()->index(0, 0);
    QItemSelectionModel *selection = view->selectionModel();
    selection->select(tree.serverContent()->filter()->index(0, 0, top), QItemSelectionModel::Select);
    // A single selected row is not worth a count; the label appears from two on.
    QVERIFY(tree.selectionLabel()->isHidden());
    selection->select(tree.serverContent()->filter()->index(1, 0, top), QItemSelectionModel::Select);
    QVERIFY(!tree.selectionLabel()->isHidden());
    QCOMPARE(tree.selectionLabel()->text(), QStringLiteral("2 items selected"));
    // The server's own row does not count.
    selection->select(top, QItemSelectionModel::Select);
    QCOMPARE(tree.selectionLabel()->text(), QStringLiteral("2 items selected"));
    selection->clearSelection();
    QVERIFY(tree.selectionLabel()->isHidden());
}

// The texts of the commands menu as it shows them once opened.
QStringList openedTexts(QMenu *menu)
{
    // popup() does not wait for a choice, so the texts can be read right away. The menu stays open
    // on return, and the caller has to hide it.
    menu->popup(QPoint(10, 10));
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->text());
    return texts;
}

void TestTreeWidget::commandsMenu()
{
    TreeServer server;
    TreeConnection *c = server.master;
    ServerTree tree(server.context);
    // Without commands there is nothing to open, so the button starts disabled.
    QVERIFY(!tree.commandsButton()->isEnabled());

    c->announceName(QStringLiteral("Main site"));
    c->offerCommands()->add(1, QStringLiteral("Open gate"));
    TreeConnection *far = server.addNode(2, QStringLiteral("Far"));
    far->announceName(QStringLiteral("Far site"));
    far->offerCommands()->add(5, QStringLiteral("Lights"));
    // Called directly, so that the button reflects the commands just added without waiting for a
    // signal.
    tree.onCommandsChanged();
    QVERIFY(tree.commandsButton()->isEnabled());
    // Each server's name heads its own commands, the master before its node.
    QCOMPARE(openedTexts(tree.commandsMenu()), QStringList({"Main site", "Open gate", "Far site", "Lights"}));

    entry(tree.commandsMenu(), QStringLiteral("Lights"))->trigger();
    // A node's command is triggered through the master's list. The reference carries node id 2,
    // which is what tells it from a command of the master.
    QCOMPARE(c->commandList->triggered.size(), 1);
    QCOMPARE(c->commandList->triggered.first().commandId(), 5);
    QCOMPARE(c->commandList->triggered.first().nodeId(), 2);

    // Never rebuilt while open; rebuilt as it opens again.
    QVERIFY(tree.commandsMenu()->isVisible());
    // The pointer is kept to compare identity and not just text: a rebuilt menu would hold a new
    // action with the same text.
    QAction *kept = entry(tree.commandsMenu(), QStringLiteral("Lights"));
    c->commandList->add(2, QStringLiteral("Siren"));
    tree.refreshStatus();
    QCOMPARE(entry(tree.commandsMenu(), QStringLiteral("Lights")), kept);
    QVERIFY(!entry(tree.commandsMenu(), QStringLiteral("Siren")));
    tree.commandsMenu()->hide();
    // The new command appears on the next opening, which is when the menu is built again.
    QVERIFY(openedTexts(tree.commandsMenu()).contains(QStringLiteral("Siren")));
    tree.commandsMenu()->hide();
}

void TestTreeWidget::commandsOfALargeSite()
{
    // 100,000 commands: the menu lists the first ones, and says how many it leaves out. It is
    // built when it opens, not at each change of the connection's state nor on the status clock:
    // a hostile server's commands held the window for seconds at each of them.
    constexpr int Count = 100000;
    TreeServer server;
    TreeConnection *c = server.master;
    c->announceName(QStringLiteral("Main site"));
    TreeCommands *commands = c->offerCommands();
    // Built before the commands are set, so the tree learns of them from the change and the button
    // below becomes enabled without a direct call.
    ServerTree tree(server.context);
    // The map is filled completely and handed over once. Adding the commands singly would announce
    // 100,000 changes.
    OmCommandMap fresh;
    for (int id = 1; id <= Count; ++id) {
        OmCommand command(c);
        command.setId(id);
        command.setName(QStringLiteral("Command %1").arg(id));
        fresh.insert(id, command);
    }
    commands->set(fresh);
    QVERIFY(tree.commandsButton()->isEnabled());
    QElapsedTimer clock;
    clock.start();
    for (int change = 0; change < 20; ++change) {
        // The state alternates, beginning with Connecting and ending with Connected at change 19,
        // so the tree has a new state to handle from one pass to the next.
        c->setState(change % 2 ? OmConnection::Connected : OmConnection::Connecting);
        tree.refreshStatus();
    }
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
    // Twenty changes later the menu is still not filled; that is left to its opening.
    QVERIFY(tree.commandsMenu()->actions().size() <= 1);

    const QStringList texts = openedTexts(tree.commandsMenu());
    // The commands up to the limit, plus the heading and the closing notice.
    QCOMPARE(texts.size(), ServerTree::MaxMenuCommands + 2);
    QCOMPARE(texts.first(), QStringLiteral("Main site"));
    QCOMPARE(texts.at(1), QStringLiteral("Command 1"));
    // The notice counts what was left out, so the listed commands and this number add up to
    // 100,000.
    QCOMPARE(texts.last(), QStringLiteral("%1 more commands are not listed").arg(Count - ServerTree::MaxMenuCommands));
    // The notice is there to be read, so it cannot be chosen.
    QVERIFY(!tree.commandsMenu()->actions().last()->isEnabled());
    // A QPointer turns null when its object is deleted. If refreshStatus rebuilt the open menu,
    // the second check below would see that.
    const QPointer<QAction> kept = entry(tree.commandsMenu(), QStringLiteral("Command 7"));
    QVERIFY(kept);
    tree.refreshStatus();
    QVERIFY(kept);
    tree.commandsMenu()->hide();
}

// A list refused for its bounds leaves the site without what it holds: the status line says
// so, in the colour of a fault, until the list is read again.
void TestTreeWidget::statusOfARefusedDocument()
{
    TreeServer server;
    TreeConnection *c = server.master;
    ServerTree tree(server.context);
    const QString why = QStringLiteral("The list holds more than 250,000 elements: it was refused.");
    // No refreshStatus follows: the line has to change on the connection's own notice.
    c->setDocumentRefused(QStringLiteral("Camera list"), why);
    QCOMPARE(tree.statusLabel()->text(), QStringLiteral("Warning: Camera list: %1").arg(why));
    QCOMPARE(tree.statusLabel()->styleSheet(), QStringLiteral("QLabel { color : #ff6666; }"));
    c->setDocumentRefused(QStringLiteral("Group list"), why);
    // arg replaces both occurrences of %1, so one reason serves the two lists. The refusals are
    // joined by a semicolon, in the order of their arrival here.
    QCOMPARE(tree.statusLabel()->text(),
             QStringLiteral("Warning: Camera list: %1; Group list: %1").arg(why));

    // A failure of the connection itself says more, and comes first.
    c->setUsable(OmConnection::Connected, OmConnection::HostNotFoundError);
    tree.refreshStatus();
    QCOMPARE(tree.statusLabel()->text(), QStringLiteral("Error: Host not found"));
    c->setUsable(OmConnection::Connected);
    // An empty reason withdraws the refusal of that list. The line goes back to the clock once
    // both are withdrawn.
    c->setDocumentRefused(QStringLiteral("Camera list"), QString());
    c->setDocumentRefused(QStringLiteral("Group list"), QString());
    QVERIFY2(tree.statusLabel()->text().startsWith(QStringLiteral("Connected - ")),
             qPrintable(tree.statusLabel()->text()));
    QCOMPARE(tree.statusLabel()->styleSheet(), QStringLiteral("QLabel { color : white; }"));
}

// The views place rows by their number, as rows of one height allow: a large site's changes of
// rows would otherwise add up the heights of the rows above each changed one.
void TestTreeWidget::rowsShareOneHeight()
{
    TreeServer server;
    TreeConnection *c = server.master;
    // One object of each kind, so that the server's row gets a camera, a group, a screen and a
    // website below it.
    c->cameras->add(c->camera(1, QStringLiteral("Gate")));
    c->groups->add(c->group(2, QStringLiteral("Hall")));
    c->screens->add(c->screen(3, QStringLiteral("Wall")));
    OmWebsite site;
    site.id = 4;
    site.name = QStringLiteral("Intranet");
    c->websites->add(site);
    ServerTree tree(server.context);
    for (const OmTreeView *view : {tree.serverContent()->view(), tree.selectionContent()->view()})
        QVERIFY(view->uniformRowHeights());

    const QAbstractItemModel *shown = tree.serverContent()->view()->model();
    QSet<int> types;
    QList<QSize> heights;
    // The walk starts from the invalid index, the parent of the top rows, and keeps the indexes
    // still to be opened in a list used as a stack.
    QList<QModelIndex> pending{QModelIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeLast();
        for (int row = 0; row < shown->rowCount(parent); ++row) {
            const QModelIndex index = shown->index(row, 0, parent);
            types.insert(tree.serverContent()->itemAt(index)->type());
            heights.append(index.data(Qt::SizeHintRole).toSize());
            pending.append(index);
        }
    }
    // Six types: the server's row, camera, group, screen, the widgets row and the website in it. A
    // lower number would mean that a kind was not checked at all.
    QCOMPARE(types.size(), 6);
    // The size hints are collected in a set, so one element means that they are all equal.
    QCOMPARE(QSet<QSize>(heights.begin(), heights.end()).size(), 1);
}

void TestTreeWidget::dropsOnScreens()
{
    TreeServer server;
    TreeConnection *c = server.master;
    c->cameras->add(c->camera(1, QStringLiteral("Gate")));
    c->screens->add(c->screen(4, QStringLiteral("Left")));
    ServerTreeContentShow content(server.context);
    content.resize(300, 300);
    content.show();
    QVERIFY(QTest::qWaitForWindowExposed(&content));
    const QStandardItem *top = content.model()->item(0);
    // The rows are looked up by type, so the test does not depend on how they are ordered.
    const QStandardItem *screenRow = nullptr;
    const QStandardItem *cameraRow = nullptr;
    for (int row = 0; row < top->rowCount(); ++row) {
        if (top->child(row)->type() == ServerTreeItem::ScreenType)
            screenRow = top->child(row);
        if (top->child(row)->type() == ServerTreeItem::CameraType)
            cameraRow = top->child(row);
    }
    QVERIFY(screenRow && cameraRow);

    // Camera 1 of the master, under the given root id. The caller owns the result, which is why it
    // goes into a scoped pointer.
    auto camera = [&](const QUuid &root) {
        auto *data = new QMimeData;
        data->setData(QString::fromLatin1(OmCameraRef::mimeType), OmCameraRef(root, 0, 1).toByteArray());
        return data;
    };
    // A random root id stands for another server, and the drag is turned away at its entry.
    QScopedPointer<QMimeData> foreign(camera(QUuid::createUuid()));
    QVERIFY(!dragOnto(&content, rowCentre(&content, screenRow), foreign.data()).entered);

    QScopedPointer<QMimeData> own(camera(c->rootId()));
    const DragResult onCamera = dragOnto(&content, rowCentre(&content, cameraRow), own.data());
    // The entry is accepted for the content as a whole; which row may take the camera is decided
    // as the drag moves.
    QVERIFY(onCamera.entered);
    QVERIFY(!onCamera.moved);
    // dragOnto sends the drop even after the refused move, so the empty list shows that the drop
    // checks its row as well.
    QCOMPARE(c->screens->assignments.size(), 0);

    const DragResult onScreen = dragOnto(&content, rowCentre(&content, screenRow), own.data());
    QVERIFY(onScreen.moved);
    QVERIFY(onScreen.dropped);
    // The first number is the screen, the third the camera and the fourth the mosaic. Camera 1 on
    // screen 4 gives 4, 0, 1, 0, and mosaic 7 further down gives 4, 0, 0, 7.
    QCOMPARE(c->screens->assignments, QList<QList<int>>({{4, 0, 1, 0}}));

    // Mosaic 7 is not among the connection's groups, and the drop is accepted all the same.
    QMimeData mosaic;
    mosaic.setData(QString::fromLatin1(OmGroupRef::mimeType), OmGroupRef(c->rootId(), 0, 7).toByteArray());
    QVERIFY(dragOnto(&content, rowCentre(&content, screenRow), &mosaic).dropped);
    QCOMPARE(c->screens->assignments.size(), 2);
    QCOMPARE(c->screens->assignments.last(), QList<int>({4, 0, 0, 7}));

    // A screen's menu shows none of its entries: a right-click on it opens no empty pop-up.
    bool popped = false;
    // Set before the click, since a pop-up run by exec() would block sendEvent. The timer then
    // closes it and notes that it was there.
    QTimer::singleShot(300, &content, [&popped] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            popped = true;
            popup->close();
        }
    });
    const QPoint at = rowCentre(&content, screenRow);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, content.mapToGlobal(at));
    QCoreApplication::sendEvent(&content, &click);
    // Longer than the 300 ms of the timer, which has therefore fired before popped is read and
    // before that variable goes out of scope.
    QTest::qWait(400);
    QVERIFY(!popped);
}

void TestTreeWidget::rowsThatComeUnfoldTheirBranch()
{
    // Rows that come are shown unfolded with the rows above them at once, and the whole tree is
    // unfolded once they stop coming: the rows of a large site come a slice per turn of the
    // event loop, and unfolding the whole tree at each laid out every row shown so far.
    TreeServer server;
    TreeConnection *c = server.master;
    c->cameras->add(c->camera(1, QStringLiteral("Gate")));
    OmWebsite site;
    site.id = 1;
    site.name = QStringLiteral("Intranet");
    c->websites->add(site);
    ServerTreeContentShow content(server.context);
    content.resize(300, 300);
    content.show();
    QVERIFY(QTest::qWaitForWindowExposed(&content));
    const QStandardItem *top = content.model()->item(0);
    const QStandardItem *widgets = nullptr;
    for (int row = 0; row < top->rowCount(); ++row) {
        if (top->child(row)->type() == ServerTreeItem::WidgetsType)
            widgets = top->child(row);
    }
    // The website is what fills this branch. The check also keeps the lines below from using a
    // null pointer.
    QVERIFY(widgets && widgets->rowCount() == 1);
    // Persistent, because the rows added below move the branch to another row number, and a plain
    // index would not follow.
    const QPersistentModelIndex shownWidgets = content.filter()->mapFromSource(widgets->index());
    QVERIFY(content.view()->isExpanded(shownWidgets));

    content.view()->collapse(shownWidgets);
    c->cameras->add(c->camera(2, QStringLiteral("Yard")));
    // Gate, Yard and the widgets row: the new camera is there at once, without the event loop.
    QCOMPARE(top->rowCount(), 3);
    // The folded branch got no new row, so it stays folded for the moment, while the branch the
    // camera joined is unfolded.
    QVERIFY(!content.view()->isExpanded(shownWidgets));
    QVERIFY(content.view()->isExpanded(content.filter()->mapFromSource(top->index())));
    // Polled, as the whole tree is unfolded later, from the event loop.
    QTRY_VERIFY(content.view()->isExpanded(shownWidgets));

    // A row that comes into a folded branch unfolds it at once.
    content.view()->collapse(shownWidgets);
    // The same variable is reused under a new id, which makes it a second website.
    site.id = 2;
    site.name = QStringLiteral("Wiki");
    c->websites->add(site);
    QCOMPARE(widgets->rowCount(), 2);
    QVERIFY(content.view()->isExpanded(shownWidgets));
}

void TestTreeWidget::categoryDialog()
{
    // A weight of -1 is below the range and shows as 0. At the other end 120 is brought down to
    // 99.
    CategoryEditDialog dialog(QString(), -1);
    QCOMPARE(dialog.weight(), 0);
    QCOMPARE(dialog.weightEdit()->maximum(), 99);
    dialog.weightEdit()->setValue(120);
    QCOMPARE(dialog.weight(), 99);
    dialog.show();
    QString text;
    auto *poll = new QTimer(&dialog);
    // accept() opens a message box and does not return until it is closed, so the timer has to be
    // running first. text is filled in through its reference.
    connect(poll, &QTimer::timeout, poll, [poll, &text] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            text = box->text();
            box->close();
            // One box is expected. Polling on would close any later one unnoticed.
            poll->stop();
        }
    });
    poll->start(10);
    dialog.accept();
    QCOMPARE(text, QStringLiteral("Empty name!"));
    // An empty name keeps the dialog open. result() still has QDialog's initial value, so accept()
    // was not carried through.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    // Blanks are a name.
    dialog.nameEdit()->setText(QStringLiteral("  "));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.name(), QStringLiteral("  "));
}

void TestTreeWidget::editorDrops()
{
    TreeServer server;
    TreeConnection *c = server.master;
    c->offerSelections();
    c->cameras->set({{1, c->camera(1, QStringLiteral("Gate"))}, {2, c->camera(2, QStringLiteral("Yard"))}});
    const QUuid door = QUuid::createUuid();
    c->devices->add(c->device(door, QStringLiteral("Door")));
    OmSelection edited = grouping("u-1", "Hall", 1, QDateTime());
    // The folder starts with Yard and the grouping itself with the device. Those are the
    // duplicates that the drops below run into.
    OmSelectionFolder doors(QStringLiteral("Doors"), 1);
    doors.items.cameras = {OmCameraRef(c->rootId(), 0, 2)};
    edited.items.folders = {doors};
    edited.items.devices = {OmDeviceRef(c->rootId(), 0, door)};
    SelectionTreeContentEdit content(server.context, edited);
    content.resize(300, 400);
    content.show();
    QVERIFY(QTest::qWaitForWindowExposed(&content));
    QStandardItem *node = content.model()->item(0);
    QStandardItem *category = nullptr;
    // The category stands among the other children of the grouping, so it is found by its type.
    for (int row = 0; row < node->rowCount(); ++row) {
        if (node->child(row)->type() == ServerTreeItem::CategoryType)
            category = node->child(row);
    }
    QVERIFY(category);
    const QByteArray gate = OmCameraRef(c->rootId(), 0, 1).toByteArray();
    auto single = [](const QByteArray &bytes) {
        auto *data = new QMimeData;
        data->setData(QString::fromLatin1(OmCameraRef::mimeType), bytes);
        return data;
    };

    // On the category: joins it, once.
    QScopedPointer<QMimeData> gateData(single(gate));
    QVERIFY(dragOnto(&content, rowCentre(&content, category), gateData.data()).dropped);
    // Yard, which was there before, and Gate. The second drop of Gate is refused and leaves the
    // count at 2.
    QCOMPARE(category->rowCount(), 2);
    QVERIFY(!dragOnto(&content, rowCentre(&content, category), gateData.data()).dropped);
    QCOMPARE(category->rowCount(), 2);

    // On a camera inside the category: the category again (already there); on the grouping's
    // row and on empty space: the grouping.
    QVERIFY(!dragOnto(&content, rowCentre(&content, category->child(0)), gateData.data()).dropped);
    // Duplicates are judged per parent: Gate is already in the category, yet it may still join the
    // grouping itself, once.
    const int before = node->rowCount();
    QVERIFY(dragOnto(&content, QPoint(5, content.height() - 5), gateData.data()).dropped);
    QCOMPARE(node->rowCount(), before + 1);
    QVERIFY(!dragOnto(&content, QPoint(5, content.height() - 5), gateData.data()).dropped);

    // A camera of another server is refused at once.
    QScopedPointer<QMimeData> foreign(single(OmCameraRef(QUuid::createUuid(), 0, 1).toByteArray()));
    QVERIFY(!dragOnto(&content, rowCentre(&content, category), foreign.data()).entered);
    QMimeData website;
    website.setData(QStringLiteral("application/vnd.ormelian.websiteref"), QByteArray("x"));
    // A website's data type is refused on entry, before any row is considered.
    QVERIFY(!dragOnto(&content, rowCentre(&content, category), &website).entered);

    // A list: the camera joins; the website, the duplicate device and a foreign camera do not.
    const QByteArray yard = OmCameraRef(c->rootId(), 0, 1).toByteArray();
    QMimeData list;
    // The records use 1003 for cameras, 1004 for devices and 1008 for websites. Of these four,
    // just camera 2 is new to the grouping, for which its place in the category does not count.
    list.setData(QStringLiteral("application/vnd.ormelian.list"),
                 listPayload({{1003, OmCameraRef(c->rootId(), 0, 2).toByteArray()},
                              {1008, QByteArray("web")},
                              {1004, OmDeviceRef(c->rootId(), 0, door).toByteArray()},
                              {1003, OmCameraRef(QUuid::createUuid(), 0, 3).toByteArray()}}));
    const int beforeList = node->rowCount();
    QVERIFY(dragOnto(&content, QPoint(5, content.height() - 5), &list).dropped);
    // One row more, although the list held four records: what cannot join is skipped and does not
    // spoil the rest.
    QCOMPARE(node->rowCount(), beforeList + 1);
    QMimeData onlyWebsites;
    onlyWebsites.setData(QStringLiteral("application/vnd.ormelian.list"), listPayload({{1008, QByteArray("web")}}));
    // A list from which nothing can join is not taken at all.
    QVERIFY(!dragOnto(&content, QPoint(5, content.height() - 5), &onlyWebsites).dropped);
    Q_UNUSED(yard);
}

void TestTreeWidget::editorMenusAndCategories()
{
    TreeServer server;
    TreeConnection *c = server.master;
    c->offerSelections();
    c->cameras->add(c->camera(1, QStringLiteral("Gate")));
    OmSelection edited = grouping("u-1", "Hall", 1, QDateTime());
    edited.items.cameras = {OmCameraRef(c->rootId(), 0, 1)};
    // B is listed first but weighs more, so the expected order A, B shows that categories are
    // sorted by weight, after the cameras.
    edited.items.folders = {OmSelectionFolder(QStringLiteral("B"), 2), OmSelectionFolder(QStringLiteral("A"), 1)};
    SelectionTreeContentEdit content(server.context, edited);
    content.resize(300, 400);
    content.show();
    QVERIFY(QTest::qWaitForWindowExposed(&content));
    QStandardItem *node = content.model()->item(0);
    // The grouping's row, kept as a persistent index because rows below it are added, sorted and
    // removed during the test.
    const QPersistentModelIndex shownNode = content.filter()->index(0, 0);
    QCOMPARE(shownNames(*content.filter(), shownNode), QStringList({"Gate", "A", "B"}));

    // The menu follows what is under the pointer.
    auto menuAt = [&](const QPoint &at) {
        // The event is handled before sendEvent returns, so the menu it opened is already visible
        // in the loop.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, content.mapToGlobal(at));
        QCoreApplication::sendEvent(&content, &event);
        QMenu *shown = nullptr;
        // The three menus are hidden whatever the outcome, so that one left open cannot be taken
        // for the answer to the next click. Null means that none was opened.
        for (QMenu *menu : {content.itemMenu(), content.categoryMenu(), content.emptyAreaMenu()}) {
            if (menu->isVisible())
                shown = menu;
            menu->hide();
        }
        return shown;
    };
    QStandardItem *gateRow = nullptr;
    QStandardItem *bRow = nullptr;
    for (int row = 0; row < node->rowCount(); ++row) {
        if (node->child(row)->type() == ServerTreeItem::CameraType)
            gateRow = node->child(row);
        if (node->child(row)->text() == QLatin1String("B"))
            bRow = node->child(row);
    }
    // The rows were found by type and by text, and the two menus must differ: the camera's and the
    // category's.
    QCOMPARE(menuAt(rowCentre(&content, gateRow)), content.itemMenu());
    QCOMPARE(menuAt(rowCentre(&content, bRow)), content.categoryMenu());
    QCOMPARE(menuAt(QPoint(5, content.height() - 5)), content.emptyAreaMenu());

    // Editing a category's order sorts it again; its name alone keeps it in place.
    content.view()->setCurrentIndex(content.filter()->mapFromSource(bRow->index()));
    answerCategoryDialog(QStringLiteral("B2"), 0);
    // Works on the view's current row and returns after the timer has filled in the dialog. Weight
    // 0 puts B2 before A, which has 1.
    content.editCategory();
    QCOMPARE(shownNames(*content.filter(), shownNode), QStringList({"Gate", "B2", "A"}));

    // A new category goes under the grouping.
    int shownWeight = -1;
    answerCategoryDialog(QStringLiteral("C"), 5, &shownWeight);
    content.addCategory();
    // The variable started at -1, so 0 proves both that the dialog was answered and that it
    // proposes weight 0 for a new category.
    QCOMPARE(shownWeight, 0);
    QCOMPARE(shownNames(*content.filter(), shownNode), QStringList({"Gate", "B2", "A", "C"}));

    // Delete: nothing on the grouping's own row; a category goes with what it holds.
    content.view()->setCurrentIndex(shownNode);
    content.deleteCurrentItem();
    // The grouping's own row is still there, as its deletion was not carried out.
    QCOMPARE(content.model()->rowCount(), 1);
    content.view()->setCurrentIndex(content.filter()->mapFromSource(gateRow->index()));
    // gateRow must not be used after this call, which removes the row.
    content.deleteCurrentItem();
    QCOMPARE(shownNames(*content.filter(), shownNode), QStringList({"B2", "A", "C"}));
}

void TestTreeWidget::buildSelectionItems()
{
    TreeServer server;
    TreeConnection *c = server.master;
    c->offerSelections();
    c->cameras->set({{1, c->camera(1, QStringLiteral("Gate"))}, {2, c->camera(2, QStringLiteral("Yard"))},
                     {3, c->camera(3, QStringLiteral("Dock"))}});
    c->screens->add(c->screen(4, QStringLiteral("Left")));
    const QUuid root = c->rootId();
    OmSelection edited = grouping("u-1", "Hall", 1, QDateTime());
    // The contents have three levels: cameras 1 and 2 in the grouping, camera 3 in Doors, and
    // screen 4 in Inner inside Doors. No category is empty, so the build can succeed.
    edited.items.cameras = {OmCameraRef(root, 0, 1), OmCameraRef(root, 0, 2)};
    OmSelectionFolder doors(QStringLiteral("Doors"), 3);
    doors.items.cameras = {OmCameraRef(root, 0, 3)};
    OmSelectionFolder inner(QStringLiteral("Inner"), 1);
    inner.items.screens = {OmScreenRef(root, 0, 4)};
    doors.items.folders = {inner};
    edited.items.folders = {doors};

    SelectionTreeContentEdit content(server.context, edited);
    OmSelectionItems items;
    QString error;
    // Collects the contents back from the editor's rows. An empty error means success.
    content.buildSelectionItems(items, error);
    QCOMPARE(error, QString());
    QCOMPARE(items.cameras, edited.items.cameras);
    QVERIFY(items.groups.isEmpty() && items.devices.isEmpty() && items.screens.isEmpty());
    QCOMPARE(items.folders.size(), 1);
    QCOMPARE(items.folders.first().name, QStringLiteral("Doors"));
    QCOMPARE(items.folders.first().weight, 3);
    QCOMPARE(items.folders.first().items.cameras, doors.items.cameras);
    // Nested categories survive the edit.
    QCOMPARE(items.folders.first().items.folders.size(), 1);
    QCOMPARE(items.folders.first().items.folders.first().items.screens, inner.items.screens);
    // The parts were compared singly before, so that a failure names the field; this last
    // comparison covers what they left out.
    QCOMPARE(items, edited.items);

    // An empty category, even nested, stops the build and leaves the contents alone.
    OmSelection broken = edited;
    // The empty category goes one level down, into Doors, where a check of the top level alone
    // would miss it.
    broken.items.folders.first().items.folders.append(OmSelectionFolder(QStringLiteral("Empty"), 2));
    SelectionTreeContentEdit brokenContent(server.context, broken);
    OmSelectionItems kept;
    // Camera 9 is not part of the edited grouping. If it is still there afterwards, the failed
    // build wrote nothing into the caller's items.
    kept.cameras = {OmCameraRef(root, 0, 9)};
    error.clear();
    brokenContent.buildSelectionItems(kept, error);
    QCOMPARE(error, QStringLiteral("It is impossible to create a Grouping with an empty Category"));
    QCOMPARE(kept.cameras, QList<OmCameraRef>({OmCameraRef(root, 0, 9)}));
    QVERIFY(kept.folders.isEmpty());

    OmSelection nothing = grouping("u-2", "Empty", 1, QDateTime());
    SelectionTreeContentEdit emptyContent(server.context, nothing);
    // Emptied so that the message compared next can only come from this build.
    error.clear();
    emptyContent.buildSelectionItems(kept, error);
    // A grouping with nothing in it has a message of its own, different from the one for an empty
    // category.
    QCOMPARE(error, QStringLiteral("Empty content!"));
}

void TestTreeWidget::folderBar()
{
    TreeServer server;
    TreeConnection *c = server.master;
    SelectionsBar bar(server.context);
    // One spy watches which grouping is sent, the other how many there are. Both keep counting to
    // the end, so the sizes below are running totals.
    QSignalSpy changed(&bar, &SelectionsBar::selectionChanged);
    QSignalSpy counts(&bar, &SelectionsBar::selectionCount);
    QVERIFY(bar.isWaiting());
    QCOMPARE(bar.serverButton()->text(), QStringLiteral("Alpha"));
    bar.refresh(); // no groupings on this server yet
    QVERIFY(bar.isWaiting());

    const QDateTime first = QDateTime::currentDateTime();
    // The stamp passed with the list is what a refresh goes by; the stamps inside the groupings
    // say when each one was changed.
    TreeSelections *groupings = c->offerSelections();
    groupings->set({grouping("u-1", "One", 1, first), grouping("u-2", "Two", 2, first),
                    grouping("u-3", "Three", 3, first)},
                   first);
    bar.refresh();
    QVERIFY(!bar.isWaiting());
    QCOMPARE(counts.last().at(0).toInt(), 3);
    QStringList texts;
    for (QPushButton *button : bar.selectionButtons()) {
        texts.append(button->text());
        QCOMPARE(button->objectName(), QStringLiteral("selBtn"));
    }
    QCOMPARE(texts, QStringList({"One", "Two", "Three"}));
    // The first load chooses the whole server by its checked button, without sending a selection.
    QVERIFY(bar.serverButton()->isChecked());
    QCOMPARE(changed.size(), 0);

    // A click chooses a grouping.
    bar.selectionButtons().at(1)->click();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.last().at(0).value<OmSelection>().uuid, QStringLiteral("u-2"));

    // The same stamp again: nothing is rebuilt.
    const QList<QPushButton *> buttons = bar.selectionButtons();
    bar.refresh();
    // Comparing the pointers shows that the buttons are the same objects and not new ones with
    // equal texts.
    QCOMPARE(bar.selectionButtons(), buttons);
    QCOMPARE(changed.size(), 1);

    // The current grouping renamed: its button is checked and its new version sent once.
    const QDateTime second = first.addSecs(10);
    // The list now has a later stamp, so the bar rebuilds. The chosen grouping is found again by
    // its uuid u-2, as its name is different.
    groupings->set({grouping("u-1", "One", 1, first), grouping("u-2", "Two bis", 2, second),
                    grouping("u-3", "Three", 3, first)},
                   second);
    bar.refresh();
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.last().at(0).value<OmSelection>().name, QStringLiteral("Two bis"));
    QVERIFY(bar.selectionButtons().at(1)->isChecked());
    // A fresh stamp without change rebuilds the buttons and sends nothing.
    groupings->set(groupings->values(), second.addSecs(1));
    // The values are the same and only the list's stamp is a second newer. The choice must survive
    // the rebuild, and changed stays at 2.
    bar.refresh();
    QCOMPARE(changed.size(), 2);
    QVERIFY(bar.selectionButtons().at(1)->isChecked());

    // The current grouping gone: the whole server, once.
    groupings->set({grouping("u-1", "One", 1, first)}, second.addSecs(2));
    bar.refresh();
    QCOMPARE(changed.size(), 3);
    // An empty uuid stands for the whole server.
    QVERIFY(changed.last().at(0).value<OmSelection>().uuid.isEmpty());
    QVERIFY(bar.serverButton()->isChecked());
    QCOMPARE(counts.last().at(0).toInt(), 1);

    // The server's button sends the whole server even while checked.
    bar.serverButton()->click();
    QCOMPARE(changed.size(), 4);

    // No groupings left.
    groupings->set({}, second.addSecs(3));
    bar.refresh();
    // The count is sent for an empty list as well, so whoever listens learns that the last
    // grouping is gone.
    QCOMPARE(counts.last().at(0).toInt(), 0);
    QVERIFY(bar.selectionButtons().isEmpty());

    // A renamed server keeps its button's name.
    OmServer renamed = server.context->server();
    renamed.setName(QStringLiteral("Beta"));
    // The record is replaced in the context, and the button must keep the text it had when the bar
    // was built.
    server.context->setServer(renamed);
    QCOMPARE(bar.serverButton()->text(), QStringLiteral("Alpha"));
}

TREE_SUITE(TestTreeWidget);

#include "tst_treewidget.moc"
