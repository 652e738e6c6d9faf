#include "tst_settingsdialog.h"

#include "core/appstate.h"
#include "fakecameras.h"
#include "fakecertificate.h"
#include "fakeconnection.h"
#include "localserver/fakehttpserver.h"
#include "model/omcameraref.h"
#include "profiles/joysticksettingslist.h"
#include "profiles/omdesklist.h"
#include "profiles/profilesettings.h"
#include "profiles/servers/omserverlist.h"
#include "session/joystick.h"
#include "settingsdialog/addactiondialog.h"
#include "settingsdialog/desksview.h"
#include "settingsdialog/joystickview.h"
#include "settingsdialog/serversview.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

// A profile store of the test's own, as the running client's.
struct Profile
{
    ProfileSettings settings;
    Profile() { AppState::setProfileStore(&settings); }
    ~Profile() { AppState::setProfileStore(nullptr); }
};

OmDesk desk(const QString &name)
{
    OmDesk desk;
    desk.id = QUuid::createUuid();
    desk.name = name;
    desk.state = name.toUtf8();
    return desk;
}

OmServer server(const QString &name, const QString &url)
{
    OmServer record;
    record.setId(QUuid::createUuid());
    record.setName(name);
    record.setUrl(QUrl(url));
    return record;
}

QStringList texts(const QListWidget *list)
{
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->item(i)->text();
    return all;
}

QStringList rows(const QTreeWidget *tree)
{
    QStringList all;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        all << tree->topLevelItem(i)->text(0) + QLatin1Char('=') + tree->topLevelItem(i)->text(1);
    return all;
}

// Runs what happens in a modal dialog opened by action, once it is up.
void whenModal(const std::function<void(QWidget *)> &inside, const std::function<void()> &action)
{
    bool done = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && !done) {
            done = true;
            inside(modal);
        }
    });
    poll.start(10);
    action();
}

// Answers the next message box with the button of that text.
void answerBox(const QString &button)
{
    QTimer::singleShot(0, [button] {
        QTimer *poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, button] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                for (QAbstractButton *candidate : box->buttons()) {
                    if (candidate->text() == button) {
                        poll->deleteLater();
                        candidate->click();
                        return;
                    }
                }
            }
        });
        poll->start(10);
    });
}

} // namespace

void TestSettingsDialog::desksOrderRenameAndRemove()
{
    Profile profile;
    const OmDeskList stored{desk("beta"), desk("Alpha"), desk("alpha")};
    profile.settings.setValue(ProfileSettings::Desks, QVariant::fromValue(stored));
    DesksView page;
    auto *list = page.findChild<QListWidget *>();
    QCOMPARE(texts(list), (QStringList{"Alpha", "alpha", "beta"}));
    QPushButton *remove = nullptr;
    for (QPushButton *button : page.findChildren<QPushButton *>()) {
        QVERIFY(!button->isEnabled());
        if (button->text() == QLatin1String("Remove"))
            remove = button;
    }

    list->setCurrentRow(0);
    QVERIFY(remove->isEnabled());
    list->item(1)->setText(QString());
    // "Cancel" keeps the desk, "Remove" takes it off the list.
    answerBox(QStringLiteral("Cancel"));
    page.removeCurrentDesk();
    QCOMPARE(list->count(), 3);
    answerBox(QStringLiteral("Remove"));
    page.removeCurrentDesk();
    QCOMPARE(list->count(), 2);
    // Nothing is stored before apply.
    QCOMPARE(profile.settings.valueAs<OmDeskList>(ProfileSettings::Desks), stored);

    page.apply();
    const OmDeskList applied = profile.settings.valueAs<OmDeskList>(ProfileSettings::Desks);
    QCOMPARE(applied.size(), 2);
    QCOMPARE(applied.at(0).id, stored.at(2).id);
    QCOMPARE(applied.at(0).name, QString());
    QCOMPARE(applied.at(0).state, QByteArray("alpha"));
    QCOMPARE(applied.at(1).name, QStringLiteral("beta"));
}

void TestSettingsDialog::desksKeepWhatWasSavedMeanwhile()
{
    Profile profile;
    OmDeskList stored{desk("one"), desk("two")};
    profile.settings.setValue(ProfileSettings::Desks, QVariant::fromValue(stored));
    DesksView page;
    // While the dialog is open a desk is saved and another one deleted elsewhere.
    stored.removeAt(0);
    stored.append(desk("three"));
    profile.settings.setValue(ProfileSettings::Desks, QVariant::fromValue(stored));
    page.apply();
    const OmDeskList applied = profile.settings.valueAs<OmDeskList>(ProfileSettings::Desks);
    QCOMPARE(applied.size(), 2);
    QCOMPARE(applied.at(0).name, QStringLiteral("two"));
    QCOMPARE(applied.at(1).name, QStringLiteral("three"));
}

void TestSettingsDialog::serversDetailsAndRemoval()
{
    Profile profile;
    const OmServerList stored{server("a", "https://ann:secret@a.example:8443/"), server("b", "http://b.example/"),
                              server("c", "http://c.example/"), server("d", "http://d.example/")};
    profile.settings.setValue(ProfileSettings::Servers, QVariant::fromValue(stored));
    ServersView page;
    page.show();
    auto *list = page.findChild<QListWidget *>();
    QCOMPARE(texts(list), (QStringList{"a", "b", "c", "d"}));
    QPushButton *remove = page.findChild<QPushButton *>();
    QVERIFY(remove->isEnabled());
    // Nothing selected: no question, nothing removed.
    page.onRemoveClicked();
    QCOMPARE(list->count(), 4);

    list->item(0)->setSelected(true);
    QStringList shown;
    for (const QLabel *label : page.findChildren<QLabel *>()) {
        if (label->isVisible())
            shown << label->text();
    }
    QVERIFY(shown.contains(QStringLiteral("https://a.example:8443/")));
    QVERIFY(shown.contains(QStringLiteral("ann")));
    for (const QString &text : shown)
        QVERIFY2(!text.contains(QLatin1String("secret")), qPrintable(text));

    list->item(2)->setSelected(true);
    list->item(3)->setSelected(true);
    // Several selected: no details.
    for (const QLabel *label : page.findChildren<QLabel *>()) {
        if (label->text() == QLatin1String("Address:"))
            QVERIFY(!label->isVisible());
    }
    answerBox(QStringLiteral("Cancel"));
    page.onRemoveClicked();
    QCOMPARE(list->count(), 4);
    answerBox(QStringLiteral("OK"));
    page.onRemoveClicked();
    QCOMPARE(texts(list), QStringList{"b"});
    list->clearSelection();
    QVERIFY(!remove->isEnabled());

    // A server added while the dialog was open stays; the removed ones go at apply only.
    OmServerList now = stored;
    now.append(server("e", "http://e.example/"));
    profile.settings.setValue(ProfileSettings::Servers, QVariant::fromValue(now));
    page.apply();
    const OmServerList applied = profile.settings.valueAs<OmServerList>(ProfileSettings::Servers);
    QCOMPARE(applied.size(), 2);
    QCOMPARE(applied.at(0).name(), QStringLiteral("b"));
    QCOMPARE(applied.at(1).name(), QStringLiteral("e"));
}

void TestSettingsDialog::joystickGlobalApply()
{
    Profile profile;
    const QUuid serverId = QUuid::createUuid();
    JoystickSettings global;
    global.setAction(1, 3);
    JoystickSettings own;
    own.serverId = serverId;
    own.setAction(5, 13, 2);
    profile.settings.setValue(ProfileSettings::Joystick, QVariant::fromValue(JoystickSettingsList{global, own}));

    JoystickView page;
    QCOMPARE(rows(page.editedTree()), QStringList{"1=Show next camera"});
    // Bind button 1 again (replaced without a question) and button 7.
    for (const auto &[button, action] : {std::pair<int, QString>{1, "Show records"}, {7, "Show next tab"}}) {
        whenModal([button = button, action = action](QWidget *modal) {
            emit Joystick::instance()->buttonPressed(button);
            auto *actions = modal->findChild<QComboBox *>(QStringLiteral("actionCombo"));
            actions->setCurrentIndex(actions->findText(action));
            QMetaObject::invokeMethod(modal, "accept", Qt::QueuedConnection);
        }, [&] { page.onAddClicked(); });
    }
    QCOMPARE(rows(page.editedTree()), (QStringList{"1=Show records", "7=Show next tab"}));
    page.apply();
    const JoystickSettingsList applied = profile.settings.valueAs<JoystickSettingsList>(ProfileSettings::Joystick);
    QCOMPARE(applied.size(), 2);
    QCOMPARE(applied.at(0).serverId, serverId);
    QCOMPARE(applied.at(0).action(5), 13);
    QCOMPARE(applied.at(1).serverId, QUuid());
    QCOMPARE(applied.at(1).action(1), 10);
    QCOMPARE(applied.at(1).action(7), 16);
}

void TestSettingsDialog::joystickRowsSortByText()
{
    Profile profile;
    JoystickSettings global;
    global.setAction(2, 1);
    global.setAction(10, 14);
    global.setAction(3, 15);
    profile.settings.setValue(ProfileSettings::Joystick, QVariant::fromValue(JoystickSettingsList{global}));
    JoystickView page;
    QCOMPARE(rows(page.editedTree()),
             (QStringList{"10=Expand/Shrink the current cell", "2=Move joystick focus between cells",
                          "3=Show next window"}));
    // Delete with no current row changes nothing; with one it removes it.
    QTest::keyClick(&page, Qt::Key_Delete);
    QCOMPARE(page.editedTree()->topLevelItemCount(), 3);
    page.editedTree()->setCurrentItem(page.editedTree()->topLevelItem(1));
    QTest::keyClick(&page, Qt::Key_Delete);
    QCOMPARE(page.editedTree()->topLevelItemCount(), 2);
}

void TestSettingsDialog::joystickServerPageAndOverride()
{
    Profile profile;
    OmServer record = server("main", "http://main.example/");
    FakeConnection connection(record);
    JoystickSettings global;
    global.setAction(3, 2);
    profile.settings.setValue(ProfileSettings::Joystick, QVariant::fromValue(JoystickSettingsList{global}));

    JoystickView page(&connection);
    QVERIFY(page.defaultTree() != page.editedTree());
    QCOMPARE(rows(page.defaultTree()), QStringList{"3=Show previous camera"});
    QVERIFY(rows(page.editedTree()).isEmpty());

    // Button 3 is bound globally: "No" keeps the dialog open, "Yes" binds it for the server.
    QStringList actionEntries;
    int questions = 0;
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<AddActionDialog *>(modal);
        auto *actions = modal->findChild<QComboBox *>(QStringLiteral("actionCombo"));
        for (int i = 0; i < actions->count(); ++i)
            actionEntries << actions->itemText(i);
        // Without a button the hint turns red and the dialog stays.
        dialog->accept();
        QVERIFY(dialog->isVisible());
        emit Joystick::instance()->buttonPressed(3);
        actions->setCurrentIndex(actions->findText(QStringLiteral("Trigger option")));
        QComboBox *options = nullptr;
        for (QComboBox *combo : modal->findChildren<QComboBox *>()) {
            if (combo->isVisibleTo(modal) && combo != actions)
                options = combo;
        }
        QCOMPARE(options->count(), 10);
        options->setCurrentIndex(options->findText(QStringLiteral("Option 4")));
        answerBox(QStringLiteral("&No"));
        dialog->accept();
        ++questions;
        QVERIFY(dialog->isVisible());
        answerBox(QStringLiteral("&Yes"));
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    }, [&] { page.onAddClicked(); });
    QCOMPARE(questions, 1);
    QCOMPARE(actionEntries, (QStringList{"", "Show camera", "Trigger command", "Trigger option"}));
    QCOMPARE(rows(page.editedTree()), QStringList{"3=Trigger option 4"});
    QCOMPARE(rows(page.defaultTree()), QStringList{"3=Show previous camera"});

    page.apply();
    const JoystickSettingsList applied = profile.settings.valueAs<JoystickSettingsList>(ProfileSettings::Joystick);
    QCOMPARE(applied.settings(QUuid()).action(3), 2);
    QCOMPARE(applied.settings(record.id()).action(3), 13);
    QCOMPARE(applied.settings(record.id()).data(3).toInt(), 4);
}

void TestSettingsDialog::joystickNodeCameraPath()
{
    Profile profile;
    FakeConnection master(server("Main", "http://main.example/"));
    master.addCamera(1, QStringLiteral("Hall"));
    FakeConnection *node = master.addNode(QStringLiteral("Node"), 2);
    node->addCamera(7, QStringLiteral("Gate"));
    OmCamera gate = node->cameras()->get(7, 2);
    QVERIFY(gate.isValid());
    const OmCameraRef ref = gate.ref();

    JoystickSettings own;
    own.serverId = master.server().id();
    own.setAction(4, 11, QVariant::fromValue(ref));
    own.setAction(5, 11, QVariant::fromValue(OmCameraRef(master.rootId(), 2, 8)));
    profile.settings.setValue(ProfileSettings::Joystick, QVariant::fromValue(JoystickSettingsList{own}));

    JoystickView page(&master);
    // The missing camera reads empty until the collection that holds it updates.
    QCOMPARE(rows(page.editedTree()),
             (QStringList{"4=Show camera \"Main > Node > Gate\"", "5=Show camera \"\""}));
    node->addCamera(8, QStringLiteral("Yard"));
    emit master.cameras()->updated({}, {}, {});
    QCOMPARE(rows(page.editedTree()).last(), QStringLiteral("5=Show camera \"Main > Node > Yard\""));
    // The binding itself is written back unchanged.
    page.apply();
    QCOMPARE(profile.settings.valueAs<JoystickSettingsList>(ProfileSettings::Joystick)
                 .settings(master.server().id()).data(5).value<OmCameraRef>(),
             OmCameraRef(master.rootId(), 2, 8));
}

void TestSettingsDialog::joystickPageTrustsOnlyThePinnedChain_data()
{
    QTest::addColumn<bool>("pinned");
    QTest::newRow("the pinned chain") << true;
    QTest::newRow("another chain") << false;
}

void TestSettingsDialog::joystickPageTrustsOnlyThePinnedChain()
{
    QFETCH(bool, pinned);
    Profile profile;
    const FakeCertificate presented = FakeCertificate::generate();
    FakeHttpServer https;
    QVERIFY(https.listen(presented.certificate, presented.key));
    https.route("GET", QStringLiteral("/"), 200, "ok");

    OmServer record = server("main", https.url().toString());
    record.setCertificatesFor({pinned ? presented.certificate : FakeCertificate::generate().certificate},
                              record.name());
    FakeConnection connection(record);
    JoystickView page(&connection);

    // The connection hands its certificate questions to whoever shows the server.
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(https.url()));
    QObject::connect(reply, &QNetworkReply::sslErrors, &connection, [&](const QList<QSslError> &errors) {
        emit connection.sslErrors(reply, errors, record.name());
    });
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 5000);
    QCOMPARE(reply->error() == QNetworkReply::NoError, pinned);
    delete reply;
}
