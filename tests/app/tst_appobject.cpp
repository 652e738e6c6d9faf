/*
 * Tests the application object and what hangs on it: folders, the resource logger, saving and its
 * failure notices, automatic restarts, restoring windows and joystick input. The object outlives a
 * single case, so a case that needs a profile installs a ProfileSettings and takes it out again
 * with setProfileSettings(nullptr). Cases that block a folder or file clear the way again, or
 * later saves would fail. Delayed and cross-thread effects are awaited with the QTRY macros, which
 * keep the event loop running, while effects that must be immediate are checked right after the
 * call.
 */
#include "tst_app.h"

#include "app/app.h"
#include "app/clientroads.h"
#include "app/savefailurenotice.h"
#include "core/configfolders.h"
#include "omversion.h"
#include "profiles/globalsettings.h"
#include "profiles/keysfile.h"
#include "profiles/mastersettings.h"
#include "profiles/profile.h"
#include "profiles/profilemanager.h"
#include "profiles/profilesettings.h"
#include "session/joystick.h"
#include "settingsdialog/systemressourceslogger.h"
#include "windows/mainwindow.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

// Makes a std::function storable in a QVariant, which the column holding each file's save step
// needs. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::function<bool()>)

namespace {

// A window that records the joystick input it is given.
class RecordingWindow : public OmWindow
{
public:
    QList<int> buttons;
    QList<QList<int>> axes;
    bool isScreenWindow() const override { return false; }
    void joystickButtonPressed(int button) override { buttons.append(button); }
    void joystickAxesMoved(int x, int y, int z) override { axes.append({x, y, z}); }
};

} // namespace

void TestApp::resourceLoggerFollowsTheProfile()
{
    SystemRessourcesLogger *logger = App::instance()->resourceLogger();
    QVERIFY(logger);
    // Profiles come and go while the logger's thread applies their choices: it is handed the
    // values and never reads a store that may be gone.
    for (int round = 0; round < 20; ++round) {
        auto *settings = new ProfileSettings;
        settings->setValue(ProfileSettings::SaveMemoryLog, true);
        App::instance()->setProfileSettings(settings);
        // Rounds 0, 5, 10 and 15 wait until the logger has opened its file; the others take the
        // profile away at once, so starting and stopping follow each other without a pause.
        if (round % 5 == 0)
            QTRY_VERIFY_WITH_TIMEOUT(logger->isLogFileOpen(), 5000);
        App::instance()->setProfileSettings(nullptr);
    }
    // The last change was to no profile, and the logger's thread acts on it a while later, so the
    // closing is awaited.
    QTRY_VERIFY_WITH_TIMEOUT(!logger->isLogFileOpen(), 5000);
    // Closing renames a file and keeps it, so the rounds that waited have left at least one
    // behind.
    QVERIFY(!QDir(App::logsDir() + QStringLiteral("/system_ressources")).entryList({"*.csv"}).isEmpty());
}

void TestApp::identityAndFolders()
{
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Ormelian Client"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral(OM_VERSION_TEXT));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Ormelian SAS"));

    const QString home = qEnvironmentVariable("HOME");
    const QString config = home + QStringLiteral("/.config/tst_app");
    QCOMPARE(App::configDir(), config);
    QCOMPARE(App::profilesDir(), config + QStringLiteral("/profiles"));
    QCOMPARE(App::logsDir(), config + QStringLiteral("/logs"));
    QVERIFY(QDir(config + QStringLiteral("/profiles")).exists());
    QCOMPARE(App::keysFilePath(), config + QStringLiteral("/keys"));
    QCOMPARE(App::masterFilePath(), config + QStringLiteral("/master"));
    QCOMPARE(App::globalFilePath(), config + QStringLiteral("/global"));
    // Asking for the path does not create the key store. This holds only as long as the cases that
    // save it are declared after this one, since Qt Test runs test functions in their order of
    // declaration.
    QVERIFY(!QFileInfo::exists(App::keysFilePath()));

    QVERIFY(App::instance()->exportDir().endsWith(QStringLiteral("/Ormelian")));
    auto *settings = new ProfileSettings;
    App::instance()->setProfileSettings(settings);
    const QString pictures = home + QStringLiteral("/my pictures");
    settings->setValue(ProfileSettings::Pictures, pictures);
    QCOMPARE(App::instance()->picturesDir(), pictures);
    // The test never makes this folder itself, so finding it shows that the application did when
    // the path was set or asked for.
    QVERIFY(QDir(pictures).exists());
    App::instance()->setProfileSettings(nullptr);
    QVERIFY(!App::instance()->profileSettings());

    QCOMPARE(App::instance()->iconFont(14).family(), QStringLiteral("VeZirere"));
    QCOMPARE(App::instance()->iconFont(14).pixelSize(), 14);
}

void TestApp::scheduleSaveMergesBursts()
{
    App *app = App::instance();
    auto *settings = new ProfileSettings;
    app->setProfileSettings(settings);
    (new MainWindow)->show();

    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 50; ++i) {
        app->scheduleSave();
        QTest::qWait(10);
    }
    const qint64 lastCall = clock.elapsed();
    // No save may have run during the burst: the new profile still holds no state at all.
    QVERIFY(!settings->value(ProfileSettings::SavedState).isValid());
    QTRY_VERIFY_WITH_TIMEOUT(settings->value(ProfileSettings::SavedState).isValid(), 3000);
    // The 50 calls take at least 500 ms, so a one-second delay counted from the first would end
    // about 500 ms after the last, or sooner, and miss the 950 ms bound.
    QVERIFY2(clock.elapsed() - lastCall >= 950, qPrintable(QString::number(clock.elapsed() - lastCall)));

    const QJsonObject state = QJsonDocument::fromJson(settings->value(ProfileSettings::SavedState).toByteArray()).object();
    QCOMPARE(state.value(QStringLiteral("windows")).toArray().size(), 1);
    app->setProfileSettings(nullptr);
}

namespace {

// The boxes that tell of a failed save, shown or not yet deleted.
QList<QMessageBox *> saveNotices()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        // The name tells these boxes from other message boxes. Only visible ones are taken, so a
        // closed box no longer counts while it waits for its deletion.
        if (box && box->objectName() == QLatin1String("saveFailureNotice") && box->isVisible())
            boxes.append(box);
    }
    return boxes;
}

} // namespace

// Walks one file through fail, fail again, succeed and fail: the operator must see one notice,
// then none, then a new one.
void TestApp::failedSaveIsToldOnce()
{
    App *app = App::instance();
    const QString folder = App::profilesDir();
    const QString fileName = folder + QStringLiteral("/told.omjs");
    {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }
    auto *settings = new ProfileSettings(fileName);
    QVERIFY(settings->load());
    app->setProfileSettings(settings);
    (new MainWindow)->show();

    // The folder is taken from under the client: no file can be written there, not even by root.
    const auto breakFolder = [&folder] {
        // A failed QVERIFY in a lambda leaves only the lambda; the case itself goes on.
        QVERIFY(QDir().rename(folder, folder + QStringLiteral(".away")));
        // The plain file in the folder's place also keeps the folder from being made again.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    };
    const auto mendFolder = [&folder] {
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().rename(folder + QStringLiteral(".away"), folder));
    };

    breakFolder();
    app->saveState();
    // Shown without a loop of its own: saveState has returned and nothing is modal.
    QCOMPARE(saveNotices().size(), 1);
    QVERIFY(!QApplication::activeModalWidget());
    QMessageBox *notice = app->saveFailureNotice()->box(fileName);
    QVERIFY(notice);
    QVERIFY(notice->text().contains(fileName));
    QVERIFY(!notice->isModal());
    // Further failures of the same file add nothing, also once the box is closed.
    app->saveState();
    app->scheduleSave();
    // Outlasts the delay of about a second of scheduleSave, so that this save fails too while the
    // first box is open.
    QTest::qWait(1300);
    QCOMPARE(saveNotices().size(), 1);
    notice->close();
    QTRY_VERIFY(!app->saveFailureNotice()->box(fileName));
    // The file has not been written since, so closing the box must not bring the notice back.
    app->saveState();
    QCOMPARE(saveNotices().size(), 0);

    // The next save that succeeds writes what the failed ones could not; a later failure is
    // told again.
    mendFolder();
    app->saveState();
    QCOMPARE(saveNotices().size(), 0);
    {
        ProfileSettings reread(fileName);
        QVERIFY(reread.checkPassword(QString()));
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("\"SavedState\""));
    }
    breakFolder();
    app->saveState();
    QCOMPARE(saveNotices().size(), 1);
    mendFolder();
    app->setProfileSettings(nullptr);
    // cleanup() deletes main windows only; a box left open would be counted by later cases.
    for (QMessageBox *box : saveNotices())
        box->close();
}

void TestApp::autoRebootDelay_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QTime>("beginning");
    QTest::addColumn<int>("interval");
    QTest::addColumn<qint64>("delay");

    const qint64 minute = 60 * 1000;
    const qint64 hour = 60 * minute;
    QTest::newRow("before the beginning") << QTime(7, 0) << QTime(8, 0) << 4 << hour;
    // Restarts fall at 8:00, 12:00 and 16:00, so 13:30 leaves 2 h 30 min.
    QTest::newRow("between restarts") << QTime(13, 30) << QTime(8, 0) << 4 << 2 * hour + 30 * minute;
    // On the very minute the delay is 0, not a whole interval.
    QTest::newRow("exactly at a restart") << QTime(12, 0) << QTime(8, 0) << 4 << qint64(0);
    // 22:00 plus 3 hours is 1:00 of the next day, 1 h 30 min after 23:30.
    QTest::newRow("past midnight, not wrapped") << QTime(23, 30) << QTime(22, 0) << 3 << hour + 30 * minute;
    QTest::newRow("at the beginning") << QTime(8, 0) << QTime(8, 0) << 4 << qint64(0);
}

void TestApp::autoRebootDelay()
{
    QFETCH(QTime, now);
    QFETCH(QTime, beginning);
    QFETCH(int, interval);
    QFETCH(qint64, delay);
    QCOMPARE(App::autoRebootDelay(now, beginning, interval), delay);
}

void TestApp::autoRebootArming_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QVariant>("beginning");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("armed");

    const QVariant soon = QTime::currentTime().addSecs(3600);
    QTest::newRow("armed") << true << soon << 2 << true;
    QTest::newRow("disabled") << false << soon << 2 << false;
    QTest::newRow("interval 0") << true << soon << 0 << false;
    QTest::newRow("no beginning") << true << QVariant() << 2 << false;
}

void TestApp::autoRebootArming()
{
    QFETCH(bool, enabled);
    QFETCH(QVariant, beginning);
    QFETCH(int, interval);
    QFETCH(bool, armed);

    App *app = App::instance();
    auto *settings = new ProfileSettings;
    app->setProfileSettings(settings);
    // Each change re-arms the timer through the profile's signal.
    settings->setValue(ProfileSettings::AutoRebootEnabled, true);
    settings->setValue(ProfileSettings::AutoRebootBeginning, QTime::currentTime().addSecs(600));
    settings->setValue(ProfileSettings::AutoRebootInterval, 1);
    // The three values above arm the timer, so the rows that expect it idle show that a change
    // stops a running one.
    settings->setValue(ProfileSettings::AutoRebootEnabled, enabled);
    settings->setValue(ProfileSettings::AutoRebootBeginning, beginning);
    settings->setValue(ProfileSettings::AutoRebootInterval, interval);

    QTimer *timer = nullptr;
    // The timer has no name to ask for: it is known as the direct child of the application that
    // repeats. With a second repeating child timer, the loop would keep whichever comes last.
    for (QTimer *candidate : app->findChildren<QTimer *>(Qt::FindDirectChildrenOnly)) {
        if (!candidate->isSingleShot())
            timer = candidate;
    }
    QVERIFY(timer);
    QCOMPARE(timer->isActive(), armed);
    // The beginning was taken an hour ahead when the rows were made; the 5 seconds allow for the
    // time since then.
    if (armed)
        QVERIFY(qAbs(timer->remainingTime() - 3600 * 1000) < 5000);
    app->setProfileSettings(nullptr);
}

void TestApp::windowsStateWithoutWindows()
{
    App *app = App::instance();
    // Without windows the state is an empty object, with no empty "windows" list in it; comparing
    // whole objects catches any further key.
    QCOMPARE(QJsonDocument::fromJson(app->windowsState()).object(), QJsonObject());
    const QJsonObject desk = QJsonDocument::fromJson(app->deskState(true)).object();
    QCOMPARE(desk, QJsonObject({{QStringLiteral("fullScreenMode"), true}}));
    // Indented JSON text.
    QVERIFY(app->deskState(false).contains("\n    \"fullScreenMode\": false"));
}

namespace {

// The windows of a saved state.
int windowsIn(const QVariant &state)
{
    // Text that is no JSON, or has no "windows" list, counts as 0, since each step falls back to
    // an empty value.
    return int(QJsonDocument::fromJson(state.toByteArray()).object().value(QStringLiteral("windows")).toArray().size());
}

} // namespace

// The session ends as the operator closes one window, then the last one. Each save of the
// profile holds the windows as they stood before or after a change: a save that runs while a
// window is torn down (a timer, a nested loop of its parts) finds that window gone whole, and
// one that runs once the last window goes keeps what was saved before, which the next start
// opens.
void TestApp::sessionEndSavesWholeWindows()
{
    App *app = App::instance();
    const QString fileName = App::profilesDir() + QStringLiteral("/ending.omjs");
    {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }
    auto *settings = new ProfileSettings(fileName);
    QVERIFY(settings->load());
    app->setProfileSettings(settings);
    QList<int> saved;
    // Notes the number of windows in each written state, so the list shows both how many saves
    // were written and what they held.
    const QMetaObject::Connection written = connect(settings, &ProfileSettings::fileWritten, settings, [&saved, settings] {
        saved.append(windowsIn(settings->value(ProfileSettings::SavedState)));
    });
    auto *first = new MainWindow;
    first->show();
    auto *last = new MainWindow;
    last->show();
    app->saveState();
    QCOMPARE(saved, QList<int>{2});

    // Something of each window runs a save as the window's parts go, after the window's own.
    for (MainWindow *window : {first, last}) {
        // Children are deleted after MainWindow's own destructor has run, so destroyed comes while
        // the window is only partly there.
        auto *part = new QObject(window);
        connect(part, &QObject::destroyed, app, [app] { app->saveState(); });
    }
    delete first;
    // The save made while the first window goes must find one window, not the half-gone one as
    // well.
    QCOMPARE(saved, (QList<int>{2, 1}));
    delete last;
    // The save made as the last window goes writes nothing: a state with 0 windows would replace
    // the one to reopen.
    QCOMPARE(saved, (QList<int>{2, 1}));
    QCOMPARE(windowsIn(settings->value(ProfileSettings::SavedState)), 1);
    disconnect(written);
    app->setProfileSettings(nullptr);
    ProfileSettings reread(fileName);
    QVERIFY(reread.load());
    QCOMPARE(windowsIn(reread.value(ProfileSettings::SavedState)), 1);
    clearQuitRequest();
}

void TestApp::restoreWindowsCounts_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<int>("windows");

    // No JSON at all, no list or an empty list: the client still has to open one window, or the
    // operator would see nothing.
    QTest::newRow("no JSON") << QByteArray("not json") << 1;
    QTest::newRow("empty object") << QByteArray("{}") << 1;
    QTest::newRow("empty array") << QByteArray("{\"windows\":[]}") << 1;
    QTest::newRow("two windows") << QByteArray("{\"windows\":[{},{}]}") << 2;
    QTest::newRow("three windows") << QByteArray("{\"windows\":[{},{},{}]}") << 3;
}

void TestApp::restoreWindowsCounts()
{
    QFETCH(QByteArray, state);
    QFETCH(int, windows);

    App *app = App::instance();
    auto *before = new MainWindow;
    before->show();
    app->restoreWindows(state);
    // The windows open before the restore are closed (and deleted later).
    QTRY_COMPARE(app->mainWindows().size(), windows);
    // The old window may be deleted by now, so its pointer is only compared, not followed.
    QVERIFY(!app->mainWindows().contains(before));
    for (MainWindow *window : app->mainWindows()) {
        QVERIFY(window->isVisible());
        QVERIFY(!window->isFullScreen());
    }
    QCOMPARE(QJsonDocument::fromJson(app->windowsState()).object().value(QStringLiteral("windows")).toArray().size(),
             windows);
}

void TestApp::restoreDeskFullScreen()
{
    App *app = App::instance();
    QVERIFY(!app->isRestoringDesk());
    // Restoring is over when the call returns, and restoreFromServer() stays false although the
    // text says true.
    app->restoreDesk(R"({"windows":[{},{}],"fullScreenMode":true,"restoreFromServer":true})");
    QVERIFY(!app->isRestoringDesk());
    QVERIFY(!app->restoreFromServer());
    QTRY_COMPARE(app->mainWindows().size(), 2);
    for (MainWindow *window : app->mainWindows())
        QVERIFY(window->isFullScreen());

    // Full screen belongs to the desk: the same windows, restored from windowsState() alone, come
    // back as normal windows.
    app->restoreWindows(app->windowsState());
    QTRY_COMPARE(app->mainWindows().size(), 2);
    for (MainWindow *window : app->mainWindows())
        QVERIFY(!window->isFullScreen());
}

void TestApp::raiseNextWindowWraps()
{
    App *app = App::instance();
    // Not shown at first, and hidden again between the steps, so a visible window is one that
    // raiseNextWindow showed.
    QList<MainWindow *> windows;
    for (int i = 0; i < 3; ++i)
        windows.append(new MainWindow);

    app->raiseNextWindow(windows.at(0));
    QVERIFY(windows.at(1)->isVisible());
    QVERIFY(!windows.at(2)->isVisible());
    windows.at(1)->hide();

    // Index 2 is the last, so the next one is index 0.
    app->raiseNextWindow(windows.at(2));
    QVERIFY(windows.at(0)->isVisible());
    windows.at(0)->hide();

    // Without a window to start from, the first one is raised.
    app->raiseNextWindow(nullptr);
    QVERIFY(windows.at(0)->isVisible());
    QVERIFY(!windows.at(1)->isVisible());

    // A closing window hands over to the next one.
    windows.at(0)->hide();
    delete windows.at(1);
    QVERIFY(windows.at(2)->isVisible());
    QCOMPARE(app->mainWindows().size(), 2);
}

void TestApp::joystickReachesActiveWindow()
{
    App *app = App::instance();
    RecordingWindow window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    emit Joystick::instance()->buttonPressed(3);
    emit Joystick::instance()->axesMoved(1, -2, 3);
    QCOMPARE(window.buttons, QList<int>({3}));
    QCOMPARE(window.axes, QList<QList<int>>({{1, -2, 3}}));

    window.hide();
    // Input goes to the active window only, so button 4 is dropped once none is active and the
    // list still ends with 3.
    QTRY_VERIFY(!app->activeWindow());
    emit Joystick::instance()->buttonPressed(4);
    QCOMPARE(window.buttons, QList<int>({3}));
}

void TestApp::failedSaveOfASharedFileIsToldOnce_data()
{
    QTest::addColumn<QString>("fileName");
    // For the key store the lock path is blocked, not the file itself, so the notice must name a
    // path other than the blocked one.
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<std::function<bool()>>("save");
    // Each file is kept from being written by a folder in the way of what it needs.
    QTest::newRow("key store") << ConfigFolders::keysFilePath() << ConfigFolders::keysFilePath() + QStringLiteral(".lock")
                               << std::function<bool()>([] { return KeysFile::instance()->save(); });
    QTest::newRow("master file") << ConfigFolders::masterFilePath() << ConfigFolders::masterFilePath()
                                 << std::function<bool()>([] {
                                        // A new object for each save, so the memory of a failure
                                        // already told has to live outside it.
                                        MasterSettings master;
                                        master.setPassword(QStringLiteral("boss"));
                                        return master.save();
                                    });
    QTest::newRow("global settings") << ConfigFolders::globalFilePath() << ConfigFolders::globalFilePath()
                                     << std::function<bool()>([] { return GlobalSettings::instance()->save(); });
}

void TestApp::failedSaveOfASharedFileIsToldOnce()
{
    QFETCH(QString, fileName);
    QFETCH(QString, blocked);
    QFETCH(std::function<bool()>, save);
    App *app = App::instance();
    // mkpath cannot make a folder where a file lies.
    QFile::remove(blocked);
    QVERIFY(QDir().mkpath(blocked));
    QVERIFY(!save());
    QTRY_COMPARE(saveNotices().size(), 1);
    QMessageBox *notice = app->saveFailureNotice()->box(fileName);
    QVERIFY(notice);
    QVERIFY(notice->text().contains(fileName));
    QVERIFY(!notice->isModal());
    // Said once while it keeps failing.
    QVERIFY(!save());
    QCOMPARE(saveNotices().size(), 1);
    notice->close();
    QTRY_VERIFY(!app->saveFailureNotice()->box(fileName));
    QVERIFY(!save());
    QCOMPARE(saveNotices().size(), 0);

    // Written again, a later failure is told again.
    QVERIFY(QDir(blocked).removeRecursively());
    QVERIFY(save());
    // The save that succeeded may have left a file at this path, which has to make way for the
    // folder again.
    QFile::remove(blocked);
    QVERIFY(QDir().mkpath(blocked));
    QVERIFY(!save());
    QCOMPARE(saveNotices().size(), 1);
    app->saveFailureNotice()->box(fileName)->close();
    QVERIFY(QDir(blocked).removeRecursively());
    QTRY_COMPARE(saveNotices().size(), 0);
    // Later cases must not meet a master file with a password; on a missing file the call just
    // fails.
    QFile::remove(ConfigFolders::masterFilePath());
}

// "--profile Ops" with no profile Ops: the client says so and offers the profile manager's form,
// filled with the name; the profile made opens with the password typed there. Declined or
// cancelled, the login dialog is told that Ops does not exist.
void TestApp::missingProfileIsOffered_data()
{
    // Either the object name of the button to press in the question, or "cancel form", which
    // agrees to the question and rejects the form after it.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("made");
    QTest::newRow("created") << "createProfile" << true;
    QTest::newRow("form cancelled") << "cancel form" << false;
    QTest::newRow("declined") << "chooseProfile" << false;
}

void TestApp::missingProfileIsOffered()
{
    QFETCH(QString, answer);
    QFETCH(bool, made);
    QString question;
    QString formName;
    // offerMissingProfile returns only after its dialogs are answered, so the answers are queued
    // beforehand and run inside their modal loops.
    QTimer::singleShot(0, qApp, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        question = box->text();
        const QString button = answer == QLatin1String("chooseProfile") ? answer : QStringLiteral("createProfile");
        QTimer::singleShot(0, qApp, [&] {
            auto *form = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!form || form == box)
                return;
            auto *name = form->findChild<QLineEdit *>(QStringLiteral("name"));
            formName = name ? name->text() : QString();
            if (answer == QLatin1String("cancel form")) {
                form->reject();
                return;
            }
            form->findChild<QLineEdit *>(QStringLiteral("newPassword"))->setText(QStringLiteral("pw"));
            form->findChild<QLineEdit *>(QStringLiteral("confirmation"))->setText(QStringLiteral("pw"));
            form->accept();
        });
        box->findChild<QPushButton *>(button)->click();
    });
    QString notice;
    const Profile profile = offerMissingProfile(QStringLiteral("Ops"), &notice);

    QCOMPARE(question, QStringLiteral("The profile Ops does not exist. Do you want to create it?"));
    QCOMPARE(formName, answer == QLatin1String("chooseProfile") ? QString() : QStringLiteral("Ops"));
    QCOMPARE(profile.name(), made ? QStringLiteral("Ops") : QString());
    QCOMPARE(notice, made ? QString() : QStringLiteral("The profile Ops does not exist."));
    ProfileManager profiles;
    QCOMPARE(profiles.contains(QStringLiteral("Ops")), made);
    if (made) {
        QCOMPARE(profile.password(), QStringLiteral("pw"));
        QVERIFY(ProfileSettings(profile.fileName()).tryPassword(QStringLiteral("pw")));
        // The next row starts from a missing Ops again.
        QVERIFY(profiles.remove(profile));
    }
}
