#include "core/configfolders.h"
#include "omprofilestest.h"
#include "profiles/globalsettings.h"
#include "profiles/keysfile.h"
#include "profiles/masterdialog.h"
#include "profiles/mastersettings.h"
#include "profiles/pedserverlist.h"
#include "profiles/profileauthdialog.h"
#include "profiles/profileeditdialog.h"
#include "profiles/profilemanager.h"
#include "profiles/profilemanagerdialog.h"
#include "profiles/profilesettings.h"
#include "profiles/servers/omserverlist.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

template <typename T>
T *child(QWidget *parent, const char *name)
{
    T *widget = parent->findChild<T *>(QLatin1String(name));
    if (!widget)
        qWarning("no child %s", name);
    return widget;
}

bool createProfile(const QString &name, const QString &password = QString())
{
    ProfileManager manager;
    return manager.create(Profile(name, password));
}

void storeServers(const QString &name, const QString &password, const OmServerList &servers)
{
    ProfileSettings store(Profile(name).fileName());
    store.setPassword(password);
    QVERIFY(store.load());
    store.setValue(ProfileSettings::Servers, QVariant::fromValue(servers));
    QVERIFY(store.save());
}

OmServerList storedServers(const QString &name, const QString &password)
{
    ProfileSettings store(Profile(name).fileName());
    store.setPassword(password);
    store.load();
    const OmServerList servers = store.valueAs<OmServerList>(ProfileSettings::Servers);
    store.closeFile();
    return servers;
}

OmServer server(const QString &name, const QString &url)
{
    OmServer record;
    record.setName(name);
    record.setUrl(QUrl(url));
    return record;
}

QStringList comboItems(QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

QStringList rowNames(QTreeWidget *tree)
{
    QStringList names;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        names << tree->topLevelItem(i)->text(0);
    return names;
}

QString sharedKeyText(const char *sharer)
{
    return QStringLiteral("Profile name too close to \"%1\": names that agree up to the first dot would "
                          "share one key, and the saved passwords of \"%1\" would be lost. Choose a name "
                          "that differs before the first dot.")
        .arg(QLatin1String(sharer));
}

// Shows the dialog as the active window, so that focus moves can be checked.
bool showActive(QWidget *dialog)
{
    dialog->show();
    dialog->activateWindow();
    return QTest::qWaitForWindowActive(dialog);
}

// Runs the action once the next modal dialog is up; the action must end that dialog.
void onNextModal(std::function<void(QDialog *)> action)
{
    QTimer::singleShot(0, qApp, [action] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            action(dialog);
    });
}

} // namespace

class TestProfileDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void loginComboOrderAndPreselection_data();
    void loginComboOrderAndPreselection();
    void loginManagementWithheld();
    void loginPasswordFieldFollowsProfile();
    void loginWrongPasswordKeepsDialogOpen();
    void loginStaticResult();
    void loginRefilledOpensNoUnnamedFile();
    void loginMasterModeOpensEveryProfile();

    void createChecks_data();
    void createChecks();
    void editChecks_data();
    void editChecks();
    void editServerListNeedsExactPassword();
    void editUnderMasterModeSetsPasswordAgain();
    void editKeepsASharedKey();
    void deleteChecks();

    void serverListBlankRow();
    void serverListTenServers();
    void serverListAddressEdits_data();
    void serverListAddressEdits();
    void serverListEditorCommitsAndHidesPasswords();
    void serverListDefaults();
    void addServerMenu();

    void managerButtonsFollowSelectionAndMaster();
    void managerCreatesProfileWithServers();
    void managerCreateMasterLeavesDefaultOnly();
    void managerCloseLocksMasterEscapeDoesNot();
    void managerLockProfile();
    void masterDialogChecks_data();
    void masterDialogChecks();
    void managerChangeMasterPassword();
    void managerMasterPasswordStaysWhenKeysCannotFollow();
};

void TestProfileDialogs::initTestCase()
{
    registerOmServerMetaType();
    registerOmServerListMetaType();
}

void TestProfileDialogs::init()
{
    // No facade survives a test, so each test scans a fresh folder.
    KeysFile::destroyInstance();
    QDir(ConfigFolders::profilesDir()).removeRecursively();
    QFile::remove(ConfigFolders::keysFilePath());
    QFile::remove(ConfigFolders::masterFilePath());
    GlobalSettings::instance()->setValue(GlobalSettings::Servers, QVariant::fromValue(OmServerList()));
}

void TestProfileDialogs::loginComboOrderAndPreselection_data()
{
    QTest::addColumn<QString>("preselected");
    QTest::addColumn<QString>("current");

    QTest::newRow("listed") << "beta" << "beta";
    QTest::newRow("differs in case") << "zed" << "Alpha";
    QTest::newRow("missing") << "nobody" << "Alpha";
}

void TestProfileDialogs::loginComboOrderAndPreselection()
{
    QFETCH(QString, preselected);
    QFETCH(QString, current);
    for (const char *name : {"beta", "Alpha", "alpha", "Zed"})
        QVERIFY(createProfile(QLatin1String(name)));

    ProfileAuthDialog dialog(Profile(preselected), false);
    auto *combo = child<QComboBox>(&dialog, "profileCombo");
    QCOMPARE(comboItems(combo), QStringList({"Alpha", "Zed", "alpha", "beta"}));
    QCOMPARE(combo->currentText(), current);
}

void TestProfileDialogs::loginManagementWithheld()
{
    QVERIFY(createProfile(QStringLiteral("one")));
    ProfileAuthDialog allowed(Profile(), false);
    ProfileAuthDialog withheld(Profile(), true);
    QVERIFY(child<QPushButton>(&allowed, "manageProfiles")->isEnabled());
    auto *button = child<QPushButton>(&withheld, "manageProfiles");
    QVERIFY(!button->isHidden());
    QVERIFY(!button->isEnabled());
}

void TestProfileDialogs::loginPasswordFieldFollowsProfile()
{
    QVERIFY(createProfile(QStringLiteral("open")));
    QVERIFY(createProfile(QStringLiteral("secret"), QStringLiteral("s3")));

    ProfileAuthDialog dialog(Profile(QStringLiteral("secret")), false);
    auto *combo = child<QComboBox>(&dialog, "profileCombo");
    auto *password = child<QLineEdit>(&dialog, "password");
    QVERIFY(password->isEnabled());

    // Text typed for another profile must not block a profile without password.
    password->setText(QStringLiteral("typed"));
    combo->setCurrentText(QStringLiteral("open"));
    QVERIFY(!password->isEnabled());
    QVERIFY(password->text().isEmpty());
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.profile().name(), QStringLiteral("open"));
    QCOMPARE(dialog.profile().password(), QString());
}

void TestProfileDialogs::loginWrongPasswordKeepsDialogOpen()
{
    QVERIFY(createProfile(QStringLiteral("secret"), QStringLiteral("s3")));
    ProfileAuthDialog dialog(Profile(QStringLiteral("secret")), false);
    QVERIFY(showActive(&dialog));
    auto *password = child<QLineEdit>(&dialog, "password");
    child<QComboBox>(&dialog, "profileCombo")->setFocus();

    password->setText(QStringLiteral("S3"));
    dialog.accept();
    QVERIFY(dialog.isVisible());
    QCOMPARE(password->selectedText(), QStringLiteral("S3"));
    QCOMPARE(QApplication::focusWidget(), password);

    password->setText(QStringLiteral("s3"));
    dialog.accept();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.profile(), Profile(QStringLiteral("secret"), QStringLiteral("s3")));
}

// A profile created while the login dialog is open refills its list: no file is opened by an
// empty name on the way ("QFSFileEngine::open: No file name specified" in the log), and the
// password field still follows the chosen profile.
void TestProfileDialogs::loginRefilledOpensNoUnnamedFile()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QFSFileEngine")));
    QVERIFY(createProfile(QStringLiteral("secret"), QStringLiteral("s3")));
    ProfileAuthDialog dialog(Profile(QStringLiteral("secret")), false);
    auto *password = child<QLineEdit>(&dialog, "password");
    QVERIFY(password->isEnabled());
    QVERIFY(createProfile(QStringLiteral("fresh")));
    QCOMPARE(comboItems(child<QComboBox>(&dialog, "profileCombo")), (QStringList{"fresh", "secret"}));
    QCOMPARE(child<QComboBox>(&dialog, "profileCombo")->currentText(), QStringLiteral("secret"));
    QVERIFY(password->isEnabled());
}

void TestProfileDialogs::loginStaticResult()
{
    QVERIFY(createProfile(QStringLiteral("secret"), QStringLiteral("s3")));
    QVERIFY(createProfile(QStringLiteral("other")));

    Profile profile(QStringLiteral("other"), QStringLiteral("kept"));
    onNextModal([](QDialog *dialog) { dialog->reject(); });
    QVERIFY(!ProfileAuthDialog::login(profile, false));
    QCOMPARE(profile, Profile(QStringLiteral("other"), QStringLiteral("kept")));

    onNextModal([](QDialog *dialog) {
        dialog->findChild<QComboBox *>(QStringLiteral("profileCombo"))->setCurrentText(QStringLiteral("secret"));
        dialog->findChild<QLineEdit *>(QStringLiteral("password"))->setText(QStringLiteral("s3"));
        dialog->accept();
    });
    QVERIFY(ProfileAuthDialog::login(profile, true));
    QCOMPARE(profile, Profile(QStringLiteral("secret"), QStringLiteral("s3")));
}

void TestProfileDialogs::loginMasterModeOpensEveryProfile()
{
    QVERIFY(createProfile(QStringLiteral("secret"), QStringLiteral("s3")));
    QVERIFY(createProfile(QStringLiteral("other"), QStringLiteral("x9")));
    MasterSettings master;
    master.setPassword(QStringLiteral("boss"));
    QVERIFY(master.save());

    // The master password opens each profile, whatever the profile's own password.
    ProfileManager holder;
    holder.setMasterPassword(QStringLiteral("boss"));
    for (const QString &name : {QStringLiteral("secret"), QStringLiteral("other")}) {
        ProfileAuthDialog dialog(Profile(name), false);
        QVERIFY(!child<QLineEdit>(&dialog, "password")->isEnabled());
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.profile().name(), name);
    }
}

void TestProfileDialogs::createChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("focus");

    QTest::newRow("blank name") << "" << "a" << "a" << "Profile name can't be blank." << "name";
    QTest::newRow("taken") << "taken" << "" << "" << "Profile name already taken." << "name";
    QTest::newRow("taken is case-sensitive") << "Taken" << "pw" << "pw" << "" << "";
    QTest::newRow("shares the key of another") << "taken.night" << "pw" << "pw" << sharedKeyText("taken") << "name";
    QTest::newRow("mismatch") << "new" << "pw" << "px" << "Password does not match the confirmation."
                              << "confirmation";
    QTest::newRow("no password, any confirmation") << "new" << "" << "junk" << "" << "";
}

void TestProfileDialogs::createChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, error);
    QFETCH(QString, focus);
    QVERIFY(createProfile(QStringLiteral("taken")));

    ProfileEditDialog dialog;
    QVERIFY(showActive(&dialog));
    QVERIFY(dialog.windowTitle().endsWith(QLatin1String(" - Create profile")));
    QVERIFY(!child<QCheckBox>(&dialog, "changePassword")->isVisible());
    child<QLineEdit>(&dialog, "name")->setText(name);
    child<QLineEdit>(&dialog, "newPassword")->setText(password);
    child<QLineEdit>(&dialog, "confirmation")->setText(confirmation);
    child<QPushButton>(&dialog, "showServers")->setFocus();
    dialog.accept();

    QCOMPARE(child<QLabel>(&dialog, "error")->text(), error);
    if (error.isEmpty()) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.profile(), Profile(name, password));
        return;
    }
    QVERIFY(dialog.isVisible());
    auto *field = child<QLineEdit>(&dialog, focus.toLatin1().constData());
    QCOMPARE(QApplication::focusWidget(), field);
    if (focus == QLatin1String("confirmation"))
        QCOMPARE(field->selectedText(), confirmation);
}

void TestProfileDialogs::editChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("change");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("acceptedPassword");

    QTest::newRow("blank name") << "" << "pw" << false << "" << "" << "Profile name can't be blank." << "name" << "";
    QTest::newRow("taken") << "other" << "pw" << false << "" << "" << "Profile name already taken." << "name" << "";
    QTest::newRow("shares the key of another") << "other.x" << "pw" << false << "" << "" << sharedKeyText("other")
                                               << "name" << "";
    QTest::newRow("keeps its own key") << "mine.x" << "pw" << false << "" << "" << "" << "" << "pw";
    QTest::newRow("bad password") << "mine" << "PW" << false << "" << "" << "Bad password." << "currentPassword" << "";
    QTest::newRow("mismatch") << "mine" << "pw" << true << "new" << "neu"
                              << "Password does not match the confirmation." << "confirmation" << "";
    QTest::newRow("mismatch ignored unless changing") << "renamed" << "pw" << false << "new" << "neu" << "" << ""
                                                      << "pw";
    QTest::newRow("changed") << "mine" << "pw" << true << "new" << "new" << "" << "" << "new";
    QTest::newRow("changed to none") << "mine" << "pw" << true << "" << "" << "" << "" << "";
}

void TestProfileDialogs::editChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, current);
    QFETCH(bool, change);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, error);
    QFETCH(QString, focus);
    QFETCH(QString, acceptedPassword);
    QVERIFY(createProfile(QStringLiteral("mine"), QStringLiteral("pw")));
    QVERIFY(createProfile(QStringLiteral("other")));

    ProfileEditDialog dialog(ProfileEditDialog::Edit, Profile(QStringLiteral("mine")));
    QVERIFY(showActive(&dialog));
    QVERIFY(dialog.windowTitle().endsWith(QLatin1String(" - Edit mine's profile")));
    QVERIFY(child<QLineEdit>(&dialog, "currentPassword")->isVisible());
    child<QLineEdit>(&dialog, "name")->setText(name);
    child<QLineEdit>(&dialog, "currentPassword")->setText(current);
    child<QCheckBox>(&dialog, "changePassword")->setChecked(change);
    child<QLineEdit>(&dialog, "newPassword")->setText(password);
    child<QLineEdit>(&dialog, "confirmation")->setText(confirmation);
    child<QPushButton>(&dialog, "showServers")->setFocus();
    dialog.accept();

    QCOMPARE(child<QLabel>(&dialog, "error")->text(),
             error.isEmpty() ? QStringLiteral("You need to enter your password in order to view or edit the server list.")
                             : error);
    if (error.isEmpty()) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.profile(), Profile(name, acceptedPassword));
        QCOMPARE(dialog.currentPassword(), current);
        return;
    }
    QVERIFY(dialog.isVisible());
    auto *field = child<QLineEdit>(&dialog, focus.toLatin1().constData());
    QCOMPARE(QApplication::focusWidget(), field);
    if (focus != QLatin1String("name"))
        QCOMPARE(field->selectedText(), field->text());
}

void TestProfileDialogs::editServerListNeedsExactPassword()
{
    QVERIFY(createProfile(QStringLiteral("mine"), QStringLiteral("pw")));
    storeServers(QStringLiteral("mine"), QStringLiteral("pw"), {server("one", "http://one:80/")});

    ProfileEditDialog dialog(ProfileEditDialog::Edit, Profile(QStringLiteral("mine")));
    auto *list = child<PEDServerList>(&dialog, "serverList");
    auto *current = child<QLineEdit>(&dialog, "currentPassword");
    auto *addServer = child<QPushButton>(&dialog, "addServer");
    QVERIFY(!list->isEnabled());
    QCOMPARE(rowNames(list), QStringList());

    current->setText(QStringLiteral("p"));
    QVERIFY(!list->isEnabled());
    current->setText(QStringLiteral("pw"));
    QVERIFY(list->isEnabled());
    QVERIFY(addServer->isEnabled());
    QVERIFY(!child<QToolButton>(&dialog, "successMark")->isHidden());
    QCOMPARE(rowNames(list), QStringList({"one", ""}));

    current->setText(QStringLiteral("pw2"));
    QVERIFY(!list->isEnabled());
    QVERIFY(!addServer->isEnabled());
    QVERIFY(child<QToolButton>(&dialog, "successMark")->isHidden());
    QCOMPARE(rowNames(list), QStringList({""}));
}

void TestProfileDialogs::editUnderMasterModeSetsPasswordAgain()
{
    QVERIFY(createProfile(QStringLiteral("mine"), QStringLiteral("pw")));
    MasterSettings master;
    master.setPassword(QStringLiteral("boss"));
    QVERIFY(master.save());
    ProfileManager holder;
    holder.setMasterPassword(QStringLiteral("boss"));

    ProfileEditDialog dialog(ProfileEditDialog::Edit, Profile(QStringLiteral("mine")));
    QVERIFY(showActive(&dialog));
    QVERIFY(!child<QLineEdit>(&dialog, "currentPassword")->isVisible());
    auto *change = child<QCheckBox>(&dialog, "changePassword");
    QVERIFY(change->isChecked());

    // Without a new password choice the edit would silently drop the profile's password.
    change->setChecked(false);
    dialog.accept();
    QVERIFY(dialog.isVisible());
    QVERIFY(!child<QLabel>(&dialog, "error")->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), change);

    change->setChecked(true);
    child<QLineEdit>(&dialog, "newPassword")->setText(QStringLiteral("again"));
    child<QLineEdit>(&dialog, "confirmation")->setText(QStringLiteral("again"));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.profile(), Profile(QStringLiteral("mine"), QStringLiteral("again")));
}

void TestProfileDialogs::editKeepsASharedKey()
{
    QVERIFY(createProfile(QStringLiteral("mine"), QStringLiteral("pw")));
    // A profile that an older version let share the key entry "mine".
    QFile older(Profile(QStringLiteral("mine.old")).fileName());
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.close();

    ProfileEditDialog dialog(ProfileEditDialog::Edit, Profile(QStringLiteral("mine")));
    QVERIFY(showActive(&dialog));
    child<QLineEdit>(&dialog, "currentPassword")->setText(QStringLiteral("pw"));
    child<QCheckBox>(&dialog, "changePassword")->setChecked(true);
    child<QLineEdit>(&dialog, "newPassword")->setText(QStringLiteral("new"));
    child<QLineEdit>(&dialog, "confirmation")->setText(QStringLiteral("new"));
    dialog.accept();
    QVERIFY(dialog.isVisible());
    QCOMPARE(child<QLabel>(&dialog, "error")->text(),
             QStringLiteral("This profile shares its key with the profile \"mine.old\", because their names "
                            "agree up to the first dot: give it a name of its own to change its password."));
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&dialog, "name"));

    child<QLineEdit>(&dialog, "name")->setText(QStringLiteral("own"));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.profile(), Profile(QStringLiteral("own"), QStringLiteral("new")));
}

void TestProfileDialogs::deleteChecks()
{
    QVERIFY(createProfile(QStringLiteral("mine"), QStringLiteral("pw")));
    QVERIFY(createProfile(QStringLiteral("open")));

    ProfileEditDialog dialog(ProfileEditDialog::Delete, Profile(QStringLiteral("mine")));
    QVERIFY(showActive(&dialog));
    QVERIFY(dialog.windowTitle().endsWith(QLatin1String(" - Delete mine's profile")));
    QVERIFY(!child<QLineEdit>(&dialog, "name")->isEnabled());
    QVERIFY(!child<QPushButton>(&dialog, "showServers")->isVisible());
    auto *current = child<QLineEdit>(&dialog, "currentPassword");
    current->setText(QStringLiteral("wrong"));
    dialog.accept();
    QCOMPARE(child<QLabel>(&dialog, "error")->text(), QStringLiteral("Bad password."));
    QCOMPARE(QApplication::focusWidget(), current);
    QCOMPARE(current->selectedText(), QStringLiteral("wrong"));
    current->setText(QStringLiteral("pw"));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.profile(), Profile(QStringLiteral("mine"), QStringLiteral("pw")));

    ProfileEditDialog open(ProfileEditDialog::Delete, Profile(QStringLiteral("open")));
    QVERIFY(child<QLineEdit>(&open, "currentPassword")->isHidden());
    open.accept();
    QCOMPARE(open.result(), int(QDialog::Accepted));
}

void TestProfileDialogs::serverListBlankRow()
{
    PEDServerList list;
    list.setServers(OmServerList());
    QCOMPARE(list.topLevelItemCount(), 1);
    QCOMPARE(list.itemWidget(list.topLevelItem(0), 4), nullptr);
    QCOMPARE(list.topLevelItem(0)->text(2), QString());
    QCOMPARE(list.topLevelItem(0)->text(3), QString());

    // Typing a name into the blank row makes it a server row and adds a new blank row.
    list.topLevelItem(0)->setData(0, Qt::EditRole, QStringLiteral("first"));
    QCOMPARE(rowNames(&list), QStringList({"first", ""}));
    auto *button = qobject_cast<QToolButton *>(list.itemWidget(list.topLevelItem(0), 4));
    QVERIFY(button);
    QCOMPARE(button->text(), QString(QChar(0x0081)));
    QCOMPARE(button->font().family(), QStringLiteral("VeZirere"));
    QCOMPARE(button->font().pixelSize(), 13);
    QCOMPARE(button->styleSheet(), QStringLiteral("color: red;"));
    QCOMPARE(list.topLevelItem(0)->text(2), QStringLiteral("<Profile's name>"));
    QCOMPARE(list.topLevelItem(0)->text(3), QStringLiteral("<Profile's password>"));

    // Emptying the name again removes the row.
    list.topLevelItem(0)->setData(0, Qt::EditRole, QString());
    QCOMPARE(rowNames(&list), QStringList({""}));
}

void TestProfileDialogs::serverListTenServers()
{
    OmServerList servers;
    for (int i = 0; i < 10; ++i)
        servers << server(QStringLiteral("s%1").arg(i), QStringLiteral("http://h%1:80/").arg(i));
    PEDServerList list;
    list.setServers(servers);
    QCOMPARE(list.topLevelItemCount(), 10);

    auto *button = qobject_cast<QToolButton *>(list.itemWidget(list.topLevelItem(3), 4));
    QVERIFY(button);
    button->click();
    QTRY_COMPARE(list.topLevelItemCount(), 10);
    QCOMPARE(list.topLevelItem(9)->text(0), QString());
    QVERIFY(!rowNames(&list).contains(QStringLiteral("s3")));

    // The Delete key removes the current row the same way.
    list.setCurrentItem(list.topLevelItem(0));
    QTest::keyClick(&list, Qt::Key_Delete);
    QTRY_COMPARE(list.topLevelItemCount(), 9);
    QCOMPARE(list.servers(QString(), QString()).size(), 8);
}

void TestProfileDialogs::serverListAddressEdits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QUrl>("url");

    QTest::newRow("host and port") << "cam.local:8080" << QUrl("http://cam.local:8080");
    QTest::newRow("https kept") << "https://cam.local" << QUrl("https://cam.local");
    QTest::newRow("upper-case scheme") << "HTTP://cam.local"
                                       << QUrl(QStringLiteral("http://HTTP://cam.local"), QUrl::TolerantMode);
}

void TestProfileDialogs::serverListAddressEdits()
{
    QFETCH(QString, typed);
    QFETCH(QUrl, url);

    PEDServerList list;
    list.setServers({server("srv", "http://olduser:oldpass@old:80/")});
    QCOMPARE(list.topLevelItem(0)->text(1), QStringLiteral("http://old:80/"));
    QCOMPARE(list.topLevelItem(0)->text(2), QStringLiteral("olduser"));
    QCOMPARE(list.topLevelItem(0)->text(3), QStringLiteral("***"));

    list.topLevelItem(0)->setData(1, Qt::EditRole, typed);
    const OmServerList servers = list.servers(QString(), QString());
    QCOMPARE(servers.size(), 1);
    QCOMPARE(servers.first().url(), url);
    // A new address drops the credentials typed before.
    QCOMPARE(list.topLevelItem(0)->text(2), QStringLiteral("<Profile's name>"));
    QCOMPARE(list.topLevelItem(0)->text(3), QStringLiteral("<Profile's password>"));
}

void TestProfileDialogs::serverListEditorCommitsAndHidesPasswords()
{
    PEDServerList list;
    list.setServers(OmServerList());
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    // The password cell's editor hides what is typed.
    QStyleOptionViewItem option;
    const QModelIndex passwordIndex = list.model()->index(0, 3);
    std::unique_ptr<QWidget> editor(list.itemDelegateForIndex(passwordIndex)->createEditor(list.viewport(), option, passwordIndex));
    auto *passwordEditor = qobject_cast<QLineEdit *>(editor.get());
    QVERIFY(passwordEditor);
    QCOMPARE(passwordEditor->echoMode(), QLineEdit::Password);
    editor.reset();

    // A real edit of the blank row rebuilds the rows while the editor commits.
    list.editItem(list.topLevelItem(0), 0);
    auto *nameEditor = list.viewport()->findChild<QLineEdit *>();
    QVERIFY(nameEditor);
    nameEditor->setText(QStringLiteral("typed"));
    QTest::keyClick(nameEditor, Qt::Key_Return);
    QTRY_COMPARE(rowNames(&list), QStringList({"typed", ""}));
    QCOMPARE(list.topLevelItem(0)->text(0), QStringLiteral("typed"));
}

void TestProfileDialogs::serverListDefaults()
{
    OmServer withCredentials = server("a", "http://me:secret@a:80/");
    const OmServer bare = server("b", "http://b:80/");
    PEDServerList list;
    list.setServers({withCredentials, bare});

    const OmServerList servers = list.servers(QStringLiteral("profile user"), QStringLiteral("p@ss"));
    QCOMPARE(servers.size(), 2);
    QCOMPARE(servers.at(0).url().userName(), QStringLiteral("me"));
    QCOMPARE(servers.at(0).url().password(), QStringLiteral("secret"));
    QCOMPARE(servers.at(1).url().userName(QUrl::FullyDecoded), QStringLiteral("profile user"));
    QCOMPARE(servers.at(1).url().password(QUrl::FullyDecoded), QStringLiteral("p@ss"));
    QCOMPARE(servers.at(1).id(), bare.id());

    list.addServer(server("a", "http://other:80/"));
    QCOMPARE(rowNames(&list), QStringList({"a", "b", ""}));
    list.addServer(server("A", "http://other:80/"));
    QCOMPARE(rowNames(&list), QStringList({"a", "b", "A", ""}));
}

void TestProfileDialogs::addServerMenu()
{
    const OmServerList global = {server("g1", "http://g1:80/"), server("g2", "http://g2:80/"),
                                 server("g3", "http://g3:80/")};
    GlobalSettings::instance()->setValue(GlobalSettings::Servers, QVariant::fromValue(global));

    ProfileEditDialog dialog;
    auto *menu = child<QPushButton>(&dialog, "addServer")->menu();
    QVERIFY(menu);
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 5);
    QCOMPARE(actions.at(1)->text(), QStringLiteral("g2"));
    QVERIFY(actions.at(3)->isSeparator());
    QCOMPARE(actions.at(4)->text(), QStringLiteral("All"));

    auto *list = child<PEDServerList>(&dialog, "serverList");
    actions.at(1)->trigger();
    actions.at(1)->trigger();
    QCOMPARE(rowNames(list), QStringList({"g2", ""}));
    actions.at(4)->trigger();
    QCOMPARE(rowNames(list), QStringList({"g2", "g1", "g3", ""}));
}

void TestProfileDialogs::managerButtonsFollowSelectionAndMaster()
{
    QVERIFY(createProfile(QStringLiteral("one")));
    QVERIFY(createProfile(QStringLiteral("two")));

    ProfileManagerDialog dialog;
    auto *list = child<QListWidget>(&dialog, "profiles");
    QCOMPARE(list->count(), 2);
    QVERIFY(child<QPushButton>(&dialog, "createProfile")->isEnabled());
    QVERIFY(!child<QPushButton>(&dialog, "editProfile")->isEnabled());
    QVERIFY(child<QPushButton>(&dialog, "lockProfile")->isHidden());
    QVERIFY(!child<QPushButton>(&dialog, "createMaster")->isHidden());
    QVERIFY(child<QPushButton>(&dialog, "unlockMaster")->isHidden());
    QVERIFY(child<QPushButton>(&dialog, "lockMaster")->isHidden());

    // The reaction to a selection waits for the next event-loop turn.
    list->setCurrentRow(1);
    QVERIFY(!child<QPushButton>(&dialog, "editProfile")->isEnabled());
    QTRY_VERIFY(child<QPushButton>(&dialog, "editProfile")->isEnabled());
    QCOMPARE(dialog.currentProfile().name(), QStringLiteral("two"));
    QVERIFY(child<QPushButton>(&dialog, "deleteProfile")->isEnabled());
    QVERIFY(child<QPushButton>(&dialog, "lockProfile")->isHidden());

    // A master that is not proved: no creation, no locking.
    MasterSettings master;
    master.setPassword(QStringLiteral("boss"));
    QVERIFY(master.save());
    dialog.setupActions();
    dialog.setupMasterButtons();
    QVERIFY(!child<QPushButton>(&dialog, "createProfile")->isEnabled());
    QVERIFY(child<QPushButton>(&dialog, "lockProfile")->isHidden());
    QVERIFY(child<QPushButton>(&dialog, "unlockProfile")->isHidden());
    QVERIFY(child<QPushButton>(&dialog, "createMaster")->isHidden());
    QVERIFY(!child<QPushButton>(&dialog, "unlockMaster")->isHidden());
}

void TestProfileDialogs::managerCreatesProfileWithServers()
{
    GlobalSettings::instance()->setValue(GlobalSettings::Servers,
                                                QVariant::fromValue(OmServerList({server("known", "http://k:80/")})));
    ProfileManagerDialog dialog;
    onNextModal([](QDialog *form) {
        form->findChild<QLineEdit *>(QStringLiteral("name"))->setText(QStringLiteral("fresh"));
        form->findChild<QLineEdit *>(QStringLiteral("newPassword"))->setText(QStringLiteral("pw"));
        form->findChild<QLineEdit *>(QStringLiteral("confirmation"))->setText(QStringLiteral("pw"));
        auto *list = form->findChild<PEDServerList *>(QStringLiteral("serverList"));
        list->topLevelItem(0)->setData(0, Qt::EditRole, QStringLiteral("known"));
        list->topLevelItem(0)->setData(1, Qt::EditRole, QStringLiteral("k2:80"));
        list->topLevelItem(1)->setData(0, Qt::EditRole, QStringLiteral("added"));
        list->topLevelItem(1)->setData(1, Qt::EditRole, QStringLiteral("a:80"));
        list->topLevelItem(1)->setData(2, Qt::EditRole, QStringLiteral("operator"));
        form->accept();
    });
    child<QPushButton>(&dialog, "createProfile")->click();

    QCOMPARE(child<QListWidget>(&dialog, "profiles")->count(), 1);
    const OmServerList stored = storedServers(QStringLiteral("fresh"), QStringLiteral("pw"));
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(1).url().userName(), QStringLiteral("operator"));
    QCOMPARE(stored.at(1).url().password(), QStringLiteral("pw"));
    QCOMPARE(stored.at(0).url().userName(), QStringLiteral("fresh"));

    // Only the server whose name the global list lacked goes to its front.
    const OmServerList global = GlobalSettings::instance()->valueAs<OmServerList>(GlobalSettings::Servers);
    QCOMPARE(global.size(), 2);
    QCOMPARE(global.at(0).name(), QStringLiteral("added"));
    QCOMPARE(global.at(1).url(), QUrl(QStringLiteral("http://k:80/")));
}

void TestProfileDialogs::managerCreateMasterLeavesDefaultOnly()
{
    QVERIFY(createProfile(QStringLiteral("a"), QStringLiteral("pa")));
    QVERIFY(createProfile(QStringLiteral("b")));

    ProfileManagerDialog dialog;
    onNextModal([](QDialog *master) {
        master->findChild<QLineEdit *>(QStringLiteral("password"))->setText(QStringLiteral("boss"));
        master->findChild<QLineEdit *>(QStringLiteral("confirmation"))->setText(QStringLiteral("boss"));
        master->accept();
    });
    child<QPushButton>(&dialog, "createMaster")->click();

    QVERIFY(QFile::exists(ConfigFolders::masterFilePath()));
    QVERIFY(!QFile::exists(ConfigFolders::profilesDir() + QStringLiteral("/a.omjs")));
    QVERIFY(!QFile::exists(ConfigFolders::profilesDir() + QStringLiteral("/b.omjs")));
    auto *list = child<QListWidget>(&dialog, "profiles");
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Default"));
    QVERIFY(!ProfileSettings(Profile(QStringLiteral("Default")).fileName()).needsPassword());
    ProfileManager manager;
    QVERIFY(manager.isMasterUnlocked());
    QVERIFY(!child<QPushButton>(&dialog, "lockMaster")->isHidden());
    QVERIFY(!child<QPushButton>(&dialog, "changeMaster")->isHidden());
    QVERIFY(child<QPushButton>(&dialog, "createMaster")->isHidden());
}

void TestProfileDialogs::managerCloseLocksMasterEscapeDoesNot()
{
    QVERIFY(createProfile(QStringLiteral("a")));
    MasterSettings master;
    master.setPassword(QStringLiteral("boss"));
    QVERIFY(master.save());
    ProfileManager holder;

    holder.setMasterPassword(QStringLiteral("boss"));
    {
        ProfileManagerDialog dialog;
        QVERIFY(!child<QPushButton>(&dialog, "lockMaster")->isHidden());
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    QVERIFY(holder.isMasterUnlocked());
    {
        ProfileManagerDialog dialog;
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QVERIFY(!holder.isMasterUnlocked());
    QVERIFY(holder.masterPassword().isEmpty());
}

void TestProfileDialogs::managerLockProfile()
{
    QVERIFY(createProfile(QStringLiteral("a")));
    QVERIFY(createProfile(QStringLiteral("b")));
    MasterSettings master;
    master.setPassword(QStringLiteral("boss"));
    QVERIFY(master.save());
    ProfileManager holder;
    holder.setMasterPassword(QStringLiteral("boss"));

    ProfileManagerDialog dialog;
    auto *list = child<QListWidget>(&dialog, "profiles");
    list->setCurrentRow(0);
    QTRY_VERIFY(!child<QPushButton>(&dialog, "lockProfile")->isHidden());
    child<QPushButton>(&dialog, "lockProfile")->click();

    QVERIFY(KeysFile::instance()->isLocked(QStringLiteral("a")));
    QVERIFY(list->item(0)->font().italic());
    QVERIFY(!list->item(1)->font().italic());
    QCOMPARE(list->currentItem(), nullptr);
    QVERIFY(!child<QPushButton>(&dialog, "editProfile")->isEnabled());
    QVERIFY(child<QPushButton>(&dialog, "lockProfile")->isHidden());

    list->setCurrentRow(0);
    QTRY_VERIFY(!child<QPushButton>(&dialog, "unlockProfile")->isHidden());
    QVERIFY(!child<QPushButton>(&dialog, "editProfile")->isEnabled());
    QVERIFY(!child<QPushButton>(&dialog, "deleteProfile")->isEnabled());
    child<QPushButton>(&dialog, "unlockProfile")->click();
    QVERIFY(!KeysFile::instance()->isLocked(QStringLiteral("a")));
    QVERIFY(!list->item(0)->font().italic());
}

void TestProfileDialogs::masterDialogChecks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("focus");

    const int create = MasterDialog::Create;
    const int unlock = MasterDialog::Unlock;
    const int change = MasterDialog::Change;
    QTest::newRow("create blank") << create << "" << "" << "" << "Password can't be blank." << "password";
    QTest::newRow("create mismatch") << create << "abc" << "" << "abd"
                                     << "Password doest not match the confirmation." << "confirmation";
    QTest::newRow("create") << create << "abc" << "" << "abc" << "" << "";
    QTest::newRow("unlock blank") << unlock << "" << "" << "" << "Password can't be blank." << "password";
    QTest::newRow("unlock wrong") << unlock << "Boss" << "" << "" << "Password is not valid." << "password";
    QTest::newRow("unlock") << unlock << "boss" << "" << "" << "" << "";
    QTest::newRow("change blank") << change << "" << "n" << "n" << "The current password can't be blank."
                                  << "password";
    QTest::newRow("change wrong") << change << "bos" << "n" << "n" << "The current password is not valid."
                                  << "password";
    QTest::newRow("change new blank") << change << "boss" << "" << "" << "The new password can't be blank."
                                      << "newPassword";
    QTest::newRow("change mismatch") << change << "boss" << "n" << "m"
                                     << "Password doest not match the confirmation." << "confirmation";
    QTest::newRow("change") << change << "boss" << "n" << "n" << "" << "";
}

void TestProfileDialogs::masterDialogChecks()
{
    QFETCH(int, mode);
    QFETCH(QString, password);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirmation);
    QFETCH(QString, error);
    QFETCH(QString, focus);

    MasterSettings master;
    master.setPassword(QStringLiteral("boss"));
    QVERIFY(master.save());
    MasterSettings store;
    MasterDialog dialog(MasterDialog::Mode(mode), mode == MasterDialog::Create ? nullptr : &store);
    QVERIFY(showActive(&dialog));
    QCOMPARE(child<QLineEdit>(&dialog, "newPassword")->isVisible(), mode == MasterDialog::Change);
    QCOMPARE(child<QLineEdit>(&dialog, "confirmation")->isVisible(), mode != MasterDialog::Unlock);
    child<QLineEdit>(&dialog, "password")->setText(password);
    child<QLineEdit>(&dialog, "newPassword")->setText(newPassword);
    child<QLineEdit>(&dialog, "confirmation")->setText(confirmation);
    dialog.accept();

    QCOMPARE(child<QLabel>(&dialog, "error")->text(), error);
    if (error.isEmpty()) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.password(), password);
        QCOMPARE(dialog.newPassword(), newPassword);
        return;
    }
    QVERIFY(dialog.isVisible());
    auto *field = child<QLineEdit>(&dialog, focus.toLatin1().constData());
    QCOMPARE(QApplication::focusWidget(), field);
    QVERIFY(field->selectedText().isEmpty());
}

void TestProfileDialogs::managerChangeMasterPassword()
{
    QVERIFY(createProfile(QStringLiteral("a"), QStringLiteral("pa")));
    MasterSettings master;
    master.setPassword(QStringLiteral("boss"));
    QVERIFY(master.save());
    ProfileManager holder;
    holder.setMasterPassword(QStringLiteral("boss"));

    ProfileManagerDialog dialog;
    onNextModal([](QDialog *form) {
        form->findChild<QLineEdit *>(QStringLiteral("password"))->setText(QStringLiteral("boss"));
        form->findChild<QLineEdit *>(QStringLiteral("newPassword"))->setText(QStringLiteral("chief"));
        form->findChild<QLineEdit *>(QStringLiteral("confirmation"))->setText(QStringLiteral("chief"));
        form->accept();
    });
    child<QPushButton>(&dialog, "changeMaster")->click();

    MasterSettings check;
    QVERIFY(check.checkPassword(QStringLiteral("chief")));
    QVERIFY(!check.checkPassword(QStringLiteral("boss")));
    QCOMPARE(holder.masterPassword(), QStringLiteral("chief"));
    QVERIFY(holder.isMasterUnlocked());
}

void TestProfileDialogs::managerMasterPasswordStaysWhenKeysCannotFollow()
{
    MasterSettings master;
    master.setPassword(QStringLiteral("boss"));
    QVERIFY(master.save());
    ProfileManager holder;
    holder.setMasterPassword(QStringLiteral("boss"));
    QVERIFY(createProfile(QStringLiteral("a"), QStringLiteral("pa")));
    const QString key = KeysFile::instance()->key(QStringLiteral("a"), QStringLiteral("pa"));
    QVERIFY(!key.isEmpty());
    // The key store cannot be saved: its lock cannot even be opened.
    const QString lock = KeysFile::instance()->lockPath();
    QFile::remove(lock);
    QVERIFY(QDir().mkpath(lock));

    ProfileManagerDialog dialog;
    QString told;
    onNextModal([&told](QDialog *form) {
        form->findChild<QLineEdit *>(QStringLiteral("password"))->setText(QStringLiteral("boss"));
        form->findChild<QLineEdit *>(QStringLiteral("newPassword"))->setText(QStringLiteral("chief"));
        form->findChild<QLineEdit *>(QStringLiteral("confirmation"))->setText(QStringLiteral("chief"));
        onNextModal([&told](QDialog *box) {
            if (auto *message = qobject_cast<QMessageBox *>(box))
                told = message->text();
            box->accept();
        });
        form->accept();
    });
    child<QPushButton>(&dialog, "changeMaster")->click();
    QDir(lock).removeRecursively();

    // Said, and every key still opens under the master file's password.
    QVERIFY2(told.contains(QStringLiteral("could not be saved")), qPrintable(told));
    MasterSettings check;
    QVERIFY(check.checkPassword(QStringLiteral("boss")));
    QCOMPARE(holder.masterPassword(), QStringLiteral("boss"));
    KeysFile::destroyInstance();
    QCOMPARE(KeysFile::instance()->key(QStringLiteral("a"), QStringLiteral("pa")), key);
}

OM_PROFILES_TEST_MAIN(TestProfileDialogs)

#include "tst_profiledialogs.moc"
