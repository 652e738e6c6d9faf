#include "tst_mainwindows.h"

#include "mainwindowfixture.h"

#include "core/utils.h"
#include "profiles/omdesklist.h"
#include "windows/createshortcutdialog.h"
#include "windows/deskdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>

// Desk dialog ---------------------------------------------------------------------------------

void TestMainWindows::deskName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("blanks trimmed and joined") << "  Night   shift " << "Night shift" << true;
    QTest::newRow("blanks only") << "    " << "" << false;
    QTest::newRow("nothing") << "" << "" << false;
}

void TestMainWindows::deskName()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    DeskDialog dialog({QStringLiteral("Day")});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *input = dialog.findChild<QComboBox *>(QStringLiteral("nameInput"));
    QCOMPARE(input->currentText(), QString());
    QVERIFY(!dialog.isFullScreen());
    dialog.findChild<QCheckBox *>(QStringLiteral("fullScreenMode"))->setFocus();
    QTest::keyClicks(input->lineEdit(), typed);
    QCOMPARE(dialog.deskName(), name);
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(dialog.isVisible(), !accepted);
    if (!accepted)
        QVERIFY(input->hasFocus());
}

void TestMainWindows::deskNameValidator_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("number sign refused") << "Hall #2" << "Hall 2";
    QTest::newRow("letters digits dash apostrophe") << "Hall 2 - north's" << "Hall 2 - north's";
    QTest::newRow("other scripts") << "Salle Été_東" << "Salle Été_東";
    QTest::newRow("slash and quote refused") << "a/b\"c" << "abc";
}

void TestMainWindows::deskNameValidator()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    DeskDialog dialog({});
    auto *input = dialog.findChild<QComboBox *>(QStringLiteral("nameInput"));
    // One character at a time, as typed (the validator refuses a whole text with one bad one).
    for (const QChar c : typed)
        input->lineEdit()->insert(QString(c));
    QCOMPARE(input->currentText(), kept);
}

void TestMainWindows::getDesk()
{
    TestProfile profile;
    OmDesk night;
    night.name = QStringLiteral("Night");
    night.state = "state";
    const OmDeskList desks{night};

    auto run = [&desks](const std::function<void(QComboBox *)> &choose, bool ok, OmDesk &desk, bool &fullScreen) {
        whenModal([choose, ok](QWidget *modal) {
            auto *input = modal->findChild<QComboBox *>(QStringLiteral("nameInput"));
            choose(input);
            modal->findChild<QCheckBox *>(QStringLiteral("fullScreenMode"))->setChecked(true);
            modal->findChild<QDialogButtonBox *>()->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        return DeskDialog::getDesk(desks, desk, fullScreen);
    };
    OmDesk desk;
    bool fullScreen = false;
    // Chosen from the list: that desk, so that saving replaces it.
    QVERIFY(run([](QComboBox *input) { input->setCurrentIndex(1); }, true, desk, fullScreen));
    QCOMPARE(desk.id, night.id);
    QCOMPARE(desk.name, QStringLiteral("Night"));
    QVERIFY(fullScreen);
    // Names compare exactly: another case is a new desk.
    QVERIFY(run([](QComboBox *input) { input->setEditText(QStringLiteral("night")); }, true, desk, fullScreen));
    QVERIFY(desk.id != night.id);
    QCOMPARE(desk.name, QStringLiteral("night"));
    QVERIFY(desk.state.isEmpty());
    // Cancel leaves both untouched.
    const OmDesk before = desk;
    fullScreen = false;
    QVERIFY(!run([](QComboBox *input) { input->setEditText(QStringLiteral("x")); }, false, desk, fullScreen));
    QCOMPARE(desk.id, before.id);
    QVERIFY(!fullScreen);
}

// Shortcut dialog -----------------------------------------------------------------------------

void TestMainWindows::shortcutNames()
{
    TestProfile profile;
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Ormelian Client"));
    OmDesk day;
    day.name = QStringLiteral("Day");
    OmDesk night;
    night.name = QStringLiteral("Night");
    profile.set(ProfileSettings::Desks, QVariant::fromValue(OmDeskList{day, night}));

    CreateShortcutDialog deskDialog(CreateShortcutDialog::DeskShortcut);
    auto *name = deskDialog.findChild<QLineEdit *>(QStringLiteral("nameInput"));
    auto *location = deskDialog.findChild<QComboBox *>(QStringLiteral("locationInput"));
    auto *deskInput = deskDialog.findChild<QComboBox *>(QStringLiteral("deskInput"));
    QVERIFY(!deskDialog.findChild<QWidget *>(QStringLiteral("screenWidget"))->isVisibleTo(&deskDialog));
    QCOMPARE(name->text(), QStringLiteral("Day"));
    QTest::keyClicks(name, QStringLiteral(" wall"));
    QCOMPARE(name->text(), QStringLiteral("Day wall"));
    // Another desk replaces a typed name.
    deskInput->setCurrentIndex(1);
    QCOMPARE(name->text(), QStringLiteral("Night"));
    location->setCurrentIndex(1);
    QCOMPARE(name->text(), QStringLiteral("Ormelian Client"));
    QVERIFY(!name->isEnabled());
    location->setCurrentIndex(0);
    QVERIFY(name->isEnabled());

    OmServer server;
    server.setName(QStringLiteral("Site"));
    CreateShortcutDialog screenDialog(CreateShortcutDialog::ScreenShortcut);
    screenDialog.setServer(server);
    screenDialog.setScreenNumber(3);
    name = screenDialog.findChild<QLineEdit *>(QStringLiteral("nameInput"));
    location = screenDialog.findChild<QComboBox *>(QStringLiteral("locationInput"));
    auto *screen = screenDialog.findChild<QSpinBox *>(QStringLiteral("screenInput"));
    QCOMPARE(name->text(), QStringLiteral("Screen 3 on Site"));
    screen->setValue(4);
    QCOMPARE(name->text(), QStringLiteral("Screen 4 on Site"));
    location->setCurrentIndex(1);
    QCOMPARE(name->text(), QStringLiteral("Ormelian Screen 4"));
    QVERIFY(!name->isEnabled());
    location->setCurrentIndex(0);
    QCOMPARE(name->text(), QStringLiteral("Screen 4 on Site"));
    // A typed name stays when the number changes afterwards.
    name->clear();
    QTest::keyClicks(name, QStringLiteral("Wall"));
    screen->setValue(5);
    QCOMPARE(name->text(), QStringLiteral("Wall"));
    // An empty name keeps the dialog open.
    name->clear();
    screenDialog.show();
    screenDialog.accept();
    QVERIFY(screenDialog.isVisible());
}

void TestMainWindows::launcherArguments_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("desk") << CreateShortcutDialog::deskArguments(QStringLiteral("Main"), QStringLiteral("Night"))
                          << "--profile=\"Main\" --desk=\"Night\"";
    QTest::newRow("quote in a desk name")
        << CreateShortcutDialog::deskArguments(QStringLiteral("Main"), QStringLiteral("Hall \"B\""))
        << "--profile=\"Main\" --desk=\"Hall \\\"B\\\"\"";
    QTest::newRow("characters special inside quotes")
        << CreateShortcutDialog::deskArguments(QStringLiteral("a$b`c\\d"), QStringLiteral("x"))
        << "--profile=\"a\\$b\\`c\\\\d\" --desk=\"x\"";
    QTest::newRow("screen without the password")
        << CreateShortcutDialog::screenArguments(QStringLiteral("Wall"),
                                                 QUrl(QStringLiteral("https://op%20one:pa%24s@10.0.0.5:8443/")), 2)
        << "--profile=\"Wall\" --screen=\"https://10.0.0.5:8443/|2\" --user=\"op one\"";
}

void TestMainWindows::launcherArguments()
{
    QFETCH(QString, arguments);
    QFETCH(QString, expected);
    QCOMPARE(arguments, expected);
}

void TestMainWindows::launcherFiles()
{
    TestProfile profile;
    QStandardPaths::setTestModeEnabled(true);
    OmDesk night;
    night.name = QStringLiteral("Night");
    profile.set(ProfileSettings::Desks, QVariant::fromValue(OmDeskList{night}));

    auto execLine = [](const QString &path) {
        const QStringList lines = QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'));
        return lines.value(3);
    };
    qputenv("OMCL_LAUNCHER", "/opt/launch me");
    CreateShortcutDialog deskDialog(CreateShortcutDialog::DeskShortcut);
    QVERIFY(deskDialog.writeShortcut());
    const QString deskFile = QDir(deskDialog.folder()).filePath(QStringLiteral("Night.desktop"));
    QVERIFY2(QFile::exists(deskFile), qPrintable(deskFile));
    QCOMPARE(execLine(deskFile), QStringLiteral("Exec=\"/opt/launch me\" --profile=\"\" --desk=\"Night\""));

    // Screens always start this program; autostart goes to the user's configuration folder.
    OmServer server;
    server.setName(QStringLiteral("Site"));
    server.setUrl(QUrl(QStringLiteral("http://op:secret@10.0.0.5/")));
    CreateShortcutDialog screenDialog(CreateShortcutDialog::ScreenShortcut);
    screenDialog.setServer(server);
    screenDialog.findChild<QComboBox *>(QStringLiteral("locationInput"))->setCurrentIndex(1);
    QCOMPARE(screenDialog.folder(),
             QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart"));
    QVERIFY(screenDialog.writeShortcut());
    const QString screenFile = QDir(screenDialog.folder()).filePath(QStringLiteral("Ormelian Screen 1.desktop"));
    const QByteArray content = readFile(screenFile);
    QVERIFY(!content.contains("secret"));
    QVERIFY(execLine(screenFile).startsWith(QStringLiteral("Exec=") + QCoreApplication::applicationFilePath()));
    QVERIFY(execLine(screenFile).endsWith(QStringLiteral("--screen=\"http://10.0.0.5/|1\" --user=\"op\"")));
    qunsetenv("OMCL_LAUNCHER");
}
