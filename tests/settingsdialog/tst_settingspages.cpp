/*
 * Drives the options dialog and its General and Interface pages against a profile kept in a
 * temporary folder. The pages take no profile argument: ProfileFixture publishes one through
 * AppState, so it has to exist before a dialog or page is built. A typical test seeds keys with
 * setValue, builds the page, changes widgets found by their text or by their order, calls apply(),
 * then reads the keys back and checks restartNeeded(). The dialog tests go through accept() or
 * reject() instead and also look at the file on disk.
 */
#include "tst_settingsdialog.h"

#include "core/appstate.h"
#include "fakeconnection.h"
#include "hwdecoder/omviewer.h"
#include "lockholder.h"
#include "profiles/profilesettings.h"
#include "session/clientshell.h"
#include "settingsdialog/generalview.h"
#include "settingsdialog/interfaceview.h"
#include "settingsdialog/settingsdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QWheelEvent>

namespace {

// A profile of its own, open (and locked) as the running client's.
struct ProfileFixture
{
    // The directory is removed by this member's own destructor, which runs after the fixture's
    // destructor body has deleted the profile that uses it.
    QTemporaryDir folder;
    ProfileSettings *profile = nullptr;

    // With false the profile stays null, so a test can prepare the file or have it locked
    // elsewhere before it calls reopen().
    explicit ProfileFixture(bool open = true)
    {
        if (open)
            reopen();
    }
    // The store is withdrawn before the delete, so AppState is never left pointing at a destroyed
    // profile.
    ~ProfileFixture()
    {
        AppState::setProfileStore(nullptr);
        delete profile;
    }
    QString path() const { return folder.filePath(QStringLiteral("Test.omjs")); }
    // Serves for the first opening too, as deleting a null profile does nothing. The old object is
    // gone before the new one is made, so the fixture never has two profiles on the same path.
    void reopen()
    {
        AppState::setProfileStore(nullptr);
        delete profile;
        profile = new ProfileSettings(path());
        profile->load();
        AppState::setProfileStore(profile);
    }
};

// The application's folders, as the General page shows them.
class FoldersShell : public ClientShell
{
public:
    // Registers itself as the shell for as long as it lives, so a page that shows the folders has
    // to be built after it and used before it goes.
    explicit FoldersShell(const QString &root) : m_root(root) { setInstance(this); }
    ~FoldersShell() override { setInstance(nullptr); }
    QList<MainWindow *> mainWindows() const override { return {}; }
    void addWindow(MainWindow *) override {}
    void removeWindow(MainWindow *) override {}
    void raiseNextWindow(MainWindow *) override {}
    void scheduleSave() override {}
    void removeServer(const OmServer &) override {}
    QString exportDir() const override { return m_root + QStringLiteral("/videos"); }
    QString picturesDir() const override { return m_root + QStringLiteral("/pictures"); }

private:
    QString m_root;
};

// Returns the first descendant whose text() equals the string exactly, or nullptr. The comparison
// sees the raw text, so an ampersand escaped for the mnemonic has to be written twice, as in "CPU
// decoding && rendering".
template <typename T>
T *byText(QWidget *root, const QString &text)
{
    const QList<T *> all = root->findChildren<T *>();
    for (T *widget : all) {
        if (widget->text() == text)
            return widget;
    }
    return nullptr;
}

// Group boxes need a search of their own because their caption is title(), not text().
QGroupBox *groupByTitle(QWidget *root, const QString &title)
{
    const QList<QGroupBox *> all = root->findChildren<QGroupBox *>();
    for (QGroupBox *group : all) {
        if (group->title() == title)
            return group;
    }
    return nullptr;
}

// Closes every message box that opens while it lives, and counts them.
class MessageBoxCloser : public QObject
{
public:
    MessageBoxCloser()
    {
        // A modal box runs its own event loop, in which this timer still fires. That is what lets
        // a blocking call such as accept() return with nobody there to press a button.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                // The text is read before the box is closed, since its owner may destroy it once
                // the modal loop ends.
                texts << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start(20);
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// Asks the open profile object rather than the file. A key that was never set gives an invalid
// QVariant, which is how a test tells "not written" from "written as false".
QVariant storedValue(const ProfileFixture &fixture, int key)
{
    return fixture.profile->value(key);
}

} // namespace

void TestSettingsDialog::dialogPagesAndSizes()
{
    ProfileFixture fixture;
    // Set before the dialog is built: the widths, icon size and minimum size checked below are
    // those for a font factor of 1.5.
    fixture.profile->setValue(ProfileSettings::InterfaceFontSize, 1.5);
    SettingsDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Options"));
    QCOMPARE(dialog.pageList()->objectName(), QStringLiteral("settingslist"));
    // A list row and its page are paired by index alone, so the two counts have to agree.
    QCOMPARE(dialog.pageList()->count(), dialog.pageStack()->count());
    QCOMPARE(dialog.pageList()->item(0)->text(), QStringLiteral("General"));
    QVERIFY(dialog.pageList()->findItems(QStringLiteral("Interface"), Qt::MatchExactly).size() == 1);
    QCOMPARE(dialog.pageList()->width(), 225);
    QCOMPARE(dialog.pageList()->iconSize(), QSize(72, 72));
    QCOMPARE(dialog.minimumSize(), QSize(960, 592));
    QVERIFY(!byText<QPushButton>(&dialog, QStringLiteral("Reset settings"))->isEnabled());

    // No entry is current at first; choosing one shows its page.
    QCOMPARE(dialog.pageList()->currentItem(), nullptr);
    // The last row is chosen because a stacked widget stands at index 0 once it has pages;
    // selecting row 0 would pass even if the list and the stack were not connected.
    const int last = dialog.pageList()->count() - 1;
    dialog.pageList()->setCurrentRow(last);
    QCOMPARE(dialog.pageStack()->currentIndex(), last);

    QStringList titles;
    for (int i = 0; i < dialog.pageList()->count(); ++i)
        titles << dialog.pageList()->item(i)->text();
    // Comparing the whole list makes a missing, added or reordered page fail.
    QCOMPARE(titles, (QStringList{"General", "Joystick", "Desks", "Interface", "Servers"}));

    // The joystick dialog of one server holds that server's page only.
    OmServer record;
    record.setName(QStringLiteral("main"));
    FakeConnection connection(record);
    SettingsDialog server(&connection);
    QCOMPARE(server.pageList()->count(), 1);
    QCOMPARE(server.pageList()->item(0)->text(), QStringLiteral("Joystick"));
}

// Covers the four combinations of two flags. Accepted is expected for just one of them: a change
// that needs a restart, made while the profile holds its own lock.
void TestSettingsDialog::dialogResultMatrix_data()
{
    QTest::addColumn<bool>("restart");
    QTest::addColumn<bool>("lockedElsewhere");
    QTest::addColumn<int>("result");
    QTest::newRow("restart, own lock") << true << false << int(QDialog::Accepted);
    QTest::newRow("no restart, own lock") << false << false << int(QDialog::Rejected);
    QTest::newRow("restart, lock elsewhere") << true << true << int(QDialog::Rejected);
    QTest::newRow("no restart, lock elsewhere") << false << true << int(QDialog::Rejected);
}

void TestSettingsDialog::dialogResultMatrix()
{
    QFETCH(bool, restart);
    QFETCH(bool, lockedElsewhere);
    QFETCH(int, result);

    // Opening is put off because the file has to exist, and in two of the rows be locked by
    // another holder, before the fixture's profile loads it.
    ProfileFixture fixture(false);
    {
        // Saved once so that there is a file with content to compare later. The scope destroys
        // this object before anyone else asks for the lock.
        ProfileSettings first(fixture.path());
        first.load();
        QVERIFY(first.save());
    }
    std::unique_ptr<LockHolder> holder;
    if (lockedElsewhere) {
        holder = std::make_unique<LockHolder>(fixture.path());
        // Makes sure the other holder has the lock before reopen() tries for it; otherwise the
        // fixture could win it and the row would test the wrong case.
        QCOMPARE(holder->answer(), QByteArray("locked"));
    }
    fixture.reopen();
    QCOMPARE(fixture.profile->file().holdsLock(), !lockedElsewhere);
    // Taken after reopen() and before the dialog exists, so a later difference can only come from
    // the dialog.
    const QByteArray before = [&] {
        QFile file(fixture.path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    SettingsDialog dialog;
    if (restart)
        byText<QCheckBox>(&dialog, QStringLiteral("Stay the window on top"))->setChecked(true);
    // Has to be running before accept(), which would otherwise wait on the message box when the
    // lock is held elsewhere.
    MessageBoxCloser closer;
    dialog.accept();
    QCOMPARE(dialog.result(), result);
    // Without the lock the operator is told that nothing will be kept; the file is untouched.
    QCOMPARE(closer.texts.size(), lockedElsewhere ? 1 : 0);
    // With its own lock the profile is saved even when no restart is needed, so the file then
    // holds "StayOnTop": false rather than lacking the key.
    QFile file(fixture.path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    if (lockedElsewhere)
        QCOMPARE(file.readAll(), before);
    else
        QVERIFY(file.readAll().contains("\"StayOnTop\": " + QByteArray(restart ? "true" : "false")));
}

void TestSettingsDialog::cancelWritesNothing()
{
    ProfileFixture fixture;
    // One key is seeded and the other left unset. After reject() the first must still be false and
    // the second still absent, so writing even an unchanged default would be noticed.
    fixture.profile->setValue(ProfileSettings::StayOnTop, false);
    SettingsDialog dialog;
    byText<QCheckBox>(&dialog, QStringLiteral("Stay the window on top"))->setChecked(true);
    byText<QCheckBox>(&dialog, QStringLiteral("Enable message reception"))->setChecked(true);
    dialog.reject();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(storedValue(fixture, ProfileSettings::StayOnTop).toBool(), false);
    QVERIFY(!storedValue(fixture, ProfileSettings::MessagesEnabled).isValid());
    QFile file(fixture.path());
    // The size is 0 for an empty file and for a missing one alike; either shows that nothing was
    // saved.
    QCOMPARE(file.size(), 0);
}

void TestSettingsDialog::emptyProfileDefaults()
{
    QTemporaryDir root;
    // Comes before the pages, because GeneralView shows folders below this root when the profile
    // names none.
    FoldersShell shell(root.path());
    ProfileFixture fixture;
    GeneralView general;
    InterfaceView interface;

    QCOMPARE(general.findChild<QComboBox *>()->currentText(), QStringLiteral("Restore the last session"));
    QVERIFY(byText<QRadioButton>(&general, QStringLiteral("CPU decoding && rendering"))->isChecked());
    QVERIFY(byText<QCheckBox>(&general, QStringLiteral("Ring out when a popup is opened"))->isChecked());
    QVERIFY(!byText<QCheckBox>(&general, QStringLiteral("Enable message reception"))->isChecked());
    QVERIFY(!groupByTitle(&general, QStringLiteral("Automatic Restart Settings"))->isChecked());
    QCOMPARE(general.findChild<QTimeEdit *>()->time(), QTime(0, 0));
    // The spin boxes are told apart by their order among the children. The last is the
    // reconnection delay: shown as 60, it is stored as 60000 further down.
    const QList<QSpinBox *> spins = general.findChildren<QSpinBox *>();
    QList<int> values;
    for (const QSpinBox *spin : spins)
        values << spin->value();
    QCOMPARE(values, (QList<int>{1000, 1000, 500, 1, 60}));
    QCOMPARE(byText<QLineEdit>(&general, root.path() + QStringLiteral("/pictures"))->isReadOnly(), true);

    QCOMPARE(interface.borderColor(), QStringLiteral("#95c3c2"));
    QVERIFY(byText<QCheckBox>(&interface, QStringLiteral("Cell with frame on focus"))->isChecked());
    QVERIFY(byText<QCheckBox>(&interface, QStringLiteral("Display code view in the frame"))->isChecked());
    QVERIFY(!byText<QCheckBox>(&interface, QStringLiteral("Stay the window on top"))->isChecked());

    // Applying untouched pages to an empty profile writes keys that were absent. Filling in
    // defaults this way must not count as a change that asks for a restart.
    general.apply();
    interface.apply();
    QVERIFY(!general.restartNeeded());
    QVERIFY(!interface.restartNeeded());
    // The first apply stores the folders the application shows by default.
    QCOMPARE(storedValue(fixture, ProfileSettings::Pictures).toString(), root.path() + QStringLiteral("/pictures"));
    QCOMPARE(storedValue(fixture, ProfileSettings::ExportDefaultFolder).toString(), root.path() + QStringLiteral("/videos"));
    QCOMPARE(storedValue(fixture, ProfileSettings::ReconnectionDelay).toInt(), 60000);
    // The key is the opposite of its check box: "Ring out when a popup is opened" is checked
    // above, so "disabled" is stored as false.
    QCOMPARE(storedValue(fixture, ProfileSettings::PopupsSoundDisabled).toBool(), false);
    QCOMPARE(storedValue(fixture, ProfileSettings::InterfaceFontSize).toDouble(), 1.0);
    QCOMPARE(storedValue(fixture, ProfileSettings::DateFormat).toString(), QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(storedValue(fixture, ProfileSettings::CellBorderColor).toString(), QStringLiteral("#95c3c2"));
}

// The change column has a small notation: "combo:" and a word picks a combo box, "colour:" and a
// value sets the border colour, and anything else is the text of a check box to toggle.
void TestSettingsDialog::interfaceRestartKeys_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("restart");
    for (const char *box : {"Show", "Show in passive screens", "Display code view in the frame", "Stay the window on top"})
        QTest::newRow(box) << QString::fromLatin1(box) << true;
    QTest::newRow("language") << "combo:Language" << true;
    QTest::newRow("aspect ratio") << "combo:Aspect" << true;
    QTest::newRow("date format") << "combo:Date" << true;
    QTest::newRow("border colour") << "colour:#7ac2ac" << true;
    // This is the default colour, so nothing changes. The next row differs from it in letter case
    // only and still counts as a change, because the colours are compared as plain strings.
    QTest::newRow("same border colour") << "colour:#95c3c2" << false;
    QTest::newRow("upper-case colour") << "colour:#95C3C2" << true;
    for (const char *box : {"Hide Timeline milliseconds", "Show the Tags section by default",
                            "Block the double-click to enlarge a Cell", "Hide milliseconds from metadata events",
                            "Cell with frame on focus", "Without backgroud color", "Display code view in the list"})
        QTest::newRow(box) << QString::fromLatin1(box) << false;
    QTest::newRow("font size") << "combo:Font" << false;
}

void TestSettingsDialog::interfaceRestartKeys()
{
    QFETCH(QString, change);
    QFETCH(bool, restart);

    ProfileFixture fixture;
    InterfaceView page;
    const QList<QComboBox *> combos = page.findChildren<QComboBox *>();
    // Aspect ratio, font size, language, date format: in the order they were made.
    QCOMPARE(combos.size(), 4);
    if (change.startsWith(QLatin1String("combo:"))) {
        // The prefix "combo:" has six characters, so "combo:Font" leaves "Font"; "colour:" below
        // has seven.
        const QString which = change.mid(6);
        // A word other than Aspect, Font or Language ends at the last combo box, the date format.
        QComboBox *combo = which == QLatin1String("Aspect") ? combos.at(0)
                         : which == QLatin1String("Font")   ? combos.at(1)
                         : which == QLatin1String("Language") ? combos.at(2) : combos.at(3);
        // In the rows that expect a restart, index 1 has to differ from the entry an empty profile
        // selects.
        combo->setCurrentIndex(1);
    } else if (change.startsWith(QLatin1String("colour:"))) {
        page.showBorderColor(change.mid(7));
    } else {
        // The exact match matters here: "Show" must not find "Show in passive screens".
        QCheckBox *box = byText<QCheckBox>(&page, change);
        QVERIFY(box);
        // Toggling is a real change whatever the default state is; setChecked(true) would do
        // nothing on a box that starts checked.
        box->toggle();
    }
    page.apply();
    QCOMPARE(page.restartNeeded(), restart);
}

void TestSettingsDialog::interfaceKeepsAndRewrites()
{
    ProfileFixture fixture;
    // Neither value is shown as stored: 1.3 appears as x1.0 and language 7 as "System". apply()
    // then writes what is shown, 1.0 and 0, over them.
    fixture.profile->setValue(ProfileSettings::InterfaceFontSize, 1.3);
    fixture.profile->setValue(ProfileSettings::Language, 7);
    InterfaceView page;
    const QList<QComboBox *> combos = page.findChildren<QComboBox *>();
    QCOMPARE(combos.at(1)->currentText(), QStringLiteral("x1.0"));
    QCOMPARE(combos.at(2)->currentText(), QStringLiteral("System"));
    page.apply();
    // An unknown language is written back as "System", which is a change that needs a restart.
    QVERIFY(page.restartNeeded());
    QCOMPARE(storedValue(fixture, ProfileSettings::InterfaceFontSize).toDouble(), 1.0);
    QCOMPARE(storedValue(fixture, ProfileSettings::Language).toInt(), 0);
}

void TestSettingsDialog::reconnectionDelayRoundTrip()
{
    ProfileFixture fixture;
    // The page shows whole thousands and at least 1. So 1500 shows 1 and is written back as 1000,
    // 0 also shows 1 and becomes 1000, and 90000 shows 90 and is kept.
    for (const int stored : {1500, 0, 90000}) {
        fixture.profile->setValue(ProfileSettings::ReconnectionDelay, stored);
        // Built inside the loop, after the key is set, so that each round reads its own stored
        // value.
        GeneralView page;
        QSpinBox *delay = page.findChildren<QSpinBox *>().last();
        QCOMPARE(delay->value(), qMax(1, stored / 1000));
        page.apply();
        QCOMPARE(storedValue(fixture, ProfileSettings::ReconnectionDelay).toInt(), qMax(1, stored / 1000) * 1000);
    }
}

void TestSettingsDialog::autoRestartUncheckedWritesItsFlagOnly()
{
    ProfileFixture fixture;
    fixture.profile->setValue(ProfileSettings::AutoRebootEnabled, true);
    fixture.profile->setValue(ProfileSettings::AutoRebootBeginning, QTime(2, 30));
    fixture.profile->setValue(ProfileSettings::AutoRebootInterval, 6);
    GeneralView page;
    QLabel *sentence = nullptr;
    // The sentence is composed from the current settings, so it is found by a fixed fragment
    // instead of its full text.
    for (QLabel *label : page.findChildren<QLabel *>()) {
        if (label->text().contains(QLatin1String("will be restarted")))
            sentence = label;
    }
    QVERIFY(sentence);
    QVERIFY(sentence->text().contains(QLatin1String("<b>6 hour(s)</b> from <b>02:30:00</b>")));
    // Edits the page only. The sentence follows at once, while the profile still holds 02:30.
    page.findChild<QTimeEdit *>()->setTime(QTime(4, 0));
    QVERIFY(sentence->text().contains(QLatin1String("<b>04:00:00</b>")));

    // With the group unchecked, apply() writes the enabled flag and leaves the other keys alone,
    // so the 04:00 entered above is dropped and 02:30 survives.
    groupByTitle(&page, QStringLiteral("Automatic Restart Settings"))->setChecked(false);
    page.apply();
    QCOMPARE(storedValue(fixture, ProfileSettings::AutoRebootEnabled).toBool(), false);
    QCOMPARE(storedValue(fixture, ProfileSettings::AutoRebootBeginning).toTime(), QTime(2, 30));
    QCOMPARE(storedValue(fixture, ProfileSettings::AutoRebootInterval).toInt(), 6);
}

void TestSettingsDialog::popupBoxesFollowEachOther()
{
    ProfileFixture fixture;
    fixture.profile->setValue(ProfileSettings::PopupsEnabled, true);
    fixture.profile->setValue(ProfileSettings::PopupsInSameWindow, true);
    fixture.profile->setValue(ProfileSettings::PopupsInSameTab, true);
    GeneralView page;
    QCheckBox *popups = byText<QCheckBox>(&page, QStringLiteral(
        "Activate alarm popups (if alarms concern different cameras, several popups will open)"));
    QCheckBox *sameWindow = byText<QCheckBox>(&page, QStringLiteral("Alarms open in the same single popup, but in separate tabs"));
    QCheckBox *sameTab = byText<QCheckBox>(&page, QStringLiteral("Alarms open in the same single popup, and in the same tab"));
    QCheckBox *sound = byText<QCheckBox>(&page, QStringLiteral("Ring out when a popup is opened"));
    QVERIFY(sameTab->isEnabled());

    // Greyed out, not cleared, and still written.
    popups->setChecked(false);
    QVERIFY(!sameWindow->isEnabled() && !sameTab->isEnabled() && !sound->isEnabled());
    QVERIFY(sameWindow->isChecked() && sameTab->isChecked());
    page.apply();
    QCOMPARE(storedValue(fixture, ProfileSettings::PopupsInSameWindow).toBool(), true);
    QCOMPARE(storedValue(fixture, ProfileSettings::PopupsInSameTab).toBool(), true);

    // The same-tab box comes back enabled because the same-window box kept its check mark while
    // greyed out.
    popups->setChecked(true);
    QVERIFY(sameTab->isEnabled());
    // Unlike switching the popups off, clearing the same-window box both disables the same-tab box
    // and clears it.
    sameWindow->setChecked(false);
    QVERIFY(!sameTab->isEnabled());
    QVERIFY(!sameTab->isChecked());
}

void TestSettingsDialog::combosIgnoreTheWheel()
{
    ProfileFixture fixture;
    InterfaceView page;
    page.show();
    for (QComboBox *combo : page.findChildren<QComboBox *>()) {
        const int before = combo->currentIndex();
        // An angle delta of -120 is one notch downwards, which a plain QComboBox takes as a step
        // to its next entry. sendEvent delivers it synchronously, so the index can be compared
        // right away.
        QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &wheel);
        QCOMPARE(combo->currentIndex(), before);
    }
}

void TestSettingsDialog::decodingFollowsTheProbes()
{
    ProfileFixture fixture;
    fixture.profile->setValue(ProfileSettings::ViewerType, 2);
    GeneralView page;
    QRadioButton *openGl = byText<QRadioButton>(&page, QStringLiteral("CPU decoding && GPU OpenGL rendering"));
    QRadioButton *nvidia = byText<QRadioButton>(&page, QStringLiteral("GPU NVidia decoding && GPU OpenGL rendering"));
    QCOMPARE(openGl->isEnabled(), OmViewer::isOpenGLUsable());
    QCOMPARE(nvidia->isEnabled(), OmViewer::isCudaUsable());
    // The stored preference is 2, so the page falls back in steps: 2 where CUDA is usable, else 1
    // where OpenGL is, else 0. The probes are asked here too, so the test holds on machines with
    // and without a GPU.
    const int shown = OmViewer::isCudaUsable() ? 2 : OmViewer::isOpenGLUsable() ? 1 : 0;
    QCOMPARE(nvidia->isChecked(), shown == 2);
    QCOMPARE(openGl->isChecked(), shown == 1);

    // What this machine cannot do is shown, but the operator's preference is kept unless changed.
    page.apply();
    QVERIFY(!page.restartNeeded());
    QCOMPARE(storedValue(fixture, ProfileSettings::ViewerType).toInt(), 2);

    // A choice the operator makes is written and needs a restart.
    QRadioButton *cpu = byText<QRadioButton>(&page, QStringLiteral("CPU decoding && rendering"));
    // Looks for a button other than the one shown, so that checking it is a real change. Where a
    // GPU choice is shown this is the CPU button, stored as 0.
    QRadioButton *other = shown != 0 ? cpu : openGl->isEnabled() ? openGl : nullptr;
    if (!other)
        return; // this machine offers the CPU choice only
    other->setChecked(true);
    page.apply();
    QVERIFY(page.restartNeeded());
    QCOMPARE(storedValue(fixture, ProfileSettings::ViewerType).toInt(), other == cpu ? 0 : 1);
}
