/*
 * Damages, blocks or interrupts the profile, key store and master password files, then checks what
 * the program reports and that the bytes on disk stay as they were. The helpers at the top build
 * the files, read them back, and drive the login dialog or a second process. The tests share the
 * folders given by ConfigFolders and the KeysFile singleton, so they destroy that singleton where
 * they need its shutdown to run or the file to be read afresh. Most follow one order: prepare the
 * files, record their bytes, provoke the failure, then compare.
 */
#include "tst_profiles.h"

#include "core/configfolders.h"
#include "failingsync.h"
#include "omprofilestest.h"
#include "profiles/cipher.h"
#include "profiles/keysfile.h"
#include "profiles/masterdialog.h"
#include "profiles/mastersettings.h"
#include "profiles/profileauthdialog.h"
#include "profiles/profilefilecheck.h"
#include "profiles/profilemanager.h"
#include "profiles/profilesettings.h"
#include "profiles/servers/omserverlist.h"
#include "profiles/storewrites.h"

#include <QApplication>
#include <QDataStream>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that is missing or cannot be opened gives the same empty array as an empty file, so a
// caller that needs the file to exist has to check that separately.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The mask drops the file type bits and keeps the permission, set-id and sticky bits, so a private
// regular file gives exactly 0600. A failed stat gives -1, which no real mode can equal.
int modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The QtTest macros return from the function they stand in. A failure here marks the test as
// failed but leaves only this helper, and the calling test runs on.
void putBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every file under the configuration folder with its bytes, to prove that nothing changed.
QMap<QString, QByteArray> snapshot()
{
    QMap<QString, QByteArray> files;
    // Folders are visited through a queue instead of recursion, and hidden entries are included so
    // that a stray dot file or temporary file shows up as well. Keys are paths relative to the
    // root. An empty folder leaves no entry, so creating one does not change the result.
    const QDir root(ConfigFolders::configDir());
    QStringList pending{root.absolutePath()};
    while (!pending.isEmpty()) {
        const QDir folder(pending.takeFirst());
        for (const QFileInfo &info : folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (info.isDir())
                pending.append(info.absoluteFilePath());
            else
                files.insert(root.relativeFilePath(info.absoluteFilePath()), bytesOf(info.absoluteFilePath()));
        }
    }
    return files;
}

// Writes a profile whose saved state is "first" and returns its path, or an empty string when the
// save failed, which callers test with isEmpty(). The store is destroyed on return, so the caller
// can open the same file with a store of its own.
QString savedProfile(const QString &name, const QString &password)
{
    const QString path = QDir(ConfigFolders::profilesDir()).filePath(name + QStringLiteral(".omjs"));
    ProfileSettings store(path);
    store.setPassword(password);
    store.setValue(ProfileSettings::SavedState, QByteArray("first"));
    return store.save() ? path : QString();
}

// The helper program that saves a profile in another process and can be stopped mid-save.
class ProfileSaver
{
public:
    // Blocks until the helper has printed its first line, which tells the test how far the helper
    // has come. If it does not start within 5 seconds or prints nothing within a further 20, the
    // answer stays empty and the caller's comparison fails.
    ProfileSaver(const QString &path, const QString &password, const char *mode)
    {
        // A configuration folder of its own, away from this test's.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral("%1/tests/profilesaver").arg(qEnvironmentVariable("OM_TEST_BINARY_DIR")),
                        {path, password, QString::fromLatin1(mode)});
        if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(20000))
            m_answer = m_process.readLine().trimmed();
    }
    ~ProfileSaver() { kill(); }
    QByteArray answer() const { return m_answer; }
    void kill()
    {
        // This check matters for more than speed: QProcess gives a process id of 0 when nothing
        // runs, and kill() with 0 signals the caller's whole process group, the test included.
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(5000);
    }
    bool finish() { return m_process.waitForFinished(20000) && m_process.exitCode() == 0; }

private:
    // Declared before the process, so it is destroyed after it: the home folder is still there
    // while the helper runs.
    QTemporaryDir m_home;
    QProcess m_process;
    QByteArray m_answer;
};

// The "SavedState" of a profile file, or "mixed" when the file is no whole profile.
QByteArray savedStateLetters(const QString &path)
{
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(bytesOf(path), &error).object();
    if (error.error != QJsonParseError::NoError || !object.contains("HealthCheck"))
        return "mixed";
    const QByteArray state = QByteArray::fromBase64(object.value("SavedState").toString().toLatin1());
    // The empty case is tested first because at(0) needs at least one byte.
    if (state.isEmpty() || state.count(state.at(0)) != state.size())
        return "mixed";
    // States under 100 bytes come back whole and longer ones as their single letter, which keeps
    // failure messages readable.
    return state.size() < 100 ? state : QByteArray(1, state.at(0));
}

// Builds the bytes of a key store by hand, so that the tests can cut or alter them at known
// places. Header, magic, version and count come first, then for each entry its name and two
// enciphered copies of its key, the second under "pw". A second run of name and flag pairs follows
// after all the entries.
QByteArray keyStore(const QList<QPair<QString, QString>> &entries)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << KeysFile::Magic << KeysFile::Version << qint32(entries.size());
    for (const auto &entry : entries) {
        QByteArray underMaster;
        QByteArray underProfile;
        encryptData(entry.second.toLatin1(), QString(), underMaster);
        encryptData(entry.second.toLatin1(), QStringLiteral("pw"), underProfile);
        stream << entry.first << underMaster << underProfile;
    }
    for (const auto &entry : entries)
        stream << entry.first << false;
    return bytes;
}

// Calls accept() directly without showing the dialog, so the outcome is there as soon as the call
// returns. Gives "accepted" or the dialog's error text, which is empty when the login was refused
// without a message. The input field is found by its object name; renaming it in the dialog would
// make findChild return null here.
QString loginError(const QString &profileName, const QString &password)
{
    ProfileAuthDialog dialog(Profile(profileName), false);
    dialog.findChild<QLineEdit *>(QStringLiteral("password"))->setText(password);
    dialog.accept();
    return dialog.result() == QDialog::Accepted ? QStringLiteral("accepted") : dialog.errorText();
}

} // namespace

void TestProfiles::interruptedSaveKeepsOldOrNew()
{
    const QString path = savedProfile(QStringLiteral("killed"), QStringLiteral("pw"));
    QVERIFY(!path.isEmpty());
    // The reference for the first interruption. It has to be read before the helper starts, since
    // the helper works on this same file.
    const QByteArray before = bytesOf(path);

    // Stopped once the new text is written and before it replaces the file: the old file stays.
    {
        ProfileSaver saver(path, QStringLiteral("pw"), "stop");
        QCOMPARE(saver.answer(), QByteArray("written"));
        saver.kill();
    }
    QCOMPARE(bytesOf(path), before);

    {
        ProfileSaver saver(path, QStringLiteral("pw"), "once");
        QCOMPARE(saver.answer(), QByteArray("saved"));
        QVERIFY(saver.finish());
    }
    QCOMPARE(savedStateLetters(path), QByteArray("n"));

    // Killed at any moment of repeated saves, the file is always one whole profile.
    QByteArray last = "n";
    for (int round = 0; round < 6; ++round) {
        ProfileSaver saver(path, QStringLiteral("pw"), "loop");
        QCOMPARE(saver.answer(), QByteArray("looping"));
        // The delay is 10 to 249 milliseconds, since the upper bound is exclusive, so the rounds
        // stop the helper at differing points of its work.
        QTest::qSleep(int(QRandomGenerator::global()->bounded(10, 250)));
        saver.kill();
        const QByteArray now = savedStateLetters(path);
        // The previous state is accepted too, because the kill can come before this round's first
        // save has replaced the file. In the first round that means "n" may remain. "mixed"
        // matches none of the three unless an earlier round had already failed.
        QVERIFY2(now == "a" || now == "b" || now == last, now.constData());
        last = now;
    }

    // A save keeps the lock: another process still cannot take the profile, and only the owner
    // can read the file.
    ProfileSettings store(path);
    store.setPassword(QStringLiteral("pw"));
    QVERIFY(store.load());
    QVERIFY(store.save());
    QProcess holder;
    holder.start(QStringLiteral("%1/tests/lockholder").arg(qEnvironmentVariable("OM_TEST_BINARY_DIR")), {path});
    QVERIFY(holder.waitForReadyRead(5000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("refused"));
    // Closing the channel gives the helper the end of its input, after which it must exit within 5
    // seconds.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(5000));
    QCOMPARE(modeOf(path), 0600);
}

// A save whose bytes could not reach the disk is a failed save, told as a full disk is, and the
// file stays as it was: the profile, the key store and the master file.
void TestProfiles::lostSyncIsAFailedSave()
{
    // The system's own text for an input/output error. The messages are compared with this and not
    // with a fixed string, because the wording depends on the platform and locale.
    const QString lost = QString::fromLocal8Bit(std::strerror(EIO));
    const QString path = savedProfile(QStringLiteral("synced"), QStringLiteral("pw"));
    QVERIFY(!path.isEmpty());
    ProfileSettings store(path);
    store.setPassword(QStringLiteral("pw"));
    QVERIFY(store.load());
    store.setValue(ProfileSettings::SavedState, QByteArray("second"));
    // The profile reports a failed write through its own signal, while the key store and the
    // master file report through the shared StoreWrites object watched further down.
    QSignalSpy profileFailed(&store, &ProfileSettings::fileWriteFailed);
    const QByteArray profileBefore = bytesOf(path);

    KeysFile keys(ConfigFolders::keysFilePath());
    QVERIFY(keys.setKey(QStringLiteral("kept"), QString(), QStringLiteral("key-kept")));
    QVERIFY(keys.save());
    const QByteArray keysBefore = bytesOf(keys.path());
    // This second key is set after the last good save, so it exists in memory alone when the
    // writes begin to fail.
    QVERIFY(keys.setKey(QStringLiteral("lost"), QString(), QStringLiteral("key-lost")));
    MasterSettings master;
    master.setPassword(QStringLiteral("master"));
    const QByteArray masterBefore = bytesOf(master.fileName());
    // Created after the successful saves and just before the failing ones, so that the counts
    // below cover the failures alone.
    QSignalSpy shared(StoreWrites::instance(), &StoreWrites::fileWriteFailed);
    {
        // The fault lasts as long as this object. The block ends it before the checks, and the
        // saves at the end of the test need it gone.
        const FailingSync lostWrites;
        QVERIFY(!store.save());
        QVERIFY(!keys.save());
        QVERIFY(!master.save());
    }
    QCOMPARE(profileFailed.size(), 1);
    QCOMPARE(profileFailed.at(0).at(0).toString(), path);
    QVERIFY2(profileFailed.at(0).at(1).toString().contains(lost), qPrintable(profileFailed.at(0).at(1).toString()));
    QCOMPARE(bytesOf(path), profileBefore);
    // Two reports, in the order of the saves: key store, then master file. A third would mean that
    // the profile's failure had been announced here as well as through its own signal.
    QCOMPARE(shared.size(), 2);
    QCOMPARE(shared.at(0).at(0).toString(), keys.path());
    QCOMPARE(shared.at(0).at(1).toString(), lost);
    QCOMPARE(shared.at(1).at(0).toString(), master.fileName());
    QCOMPARE(bytesOf(keys.path()), keysBefore);
    QCOMPARE(bytesOf(master.fileName()), masterBefore);

    // The changes are kept for the next save.
    QVERIFY(store.save());
    QVERIFY(keys.save());
    // A fresh KeysFile on the same path reads the key from disk; asking the existing object would
    // only show what it has in memory.
    QCOMPARE(KeysFile(keys.path()).key(QStringLiteral("lost"), QString()), QStringLiteral("key-lost"));
}

void TestProfiles::damagedProfileIsNamed_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    // Whether the damage shows without the password (the foreign file deciphers only with it).
    QTest::addColumn<bool>("seenAtOpening");

    QTest::newRow("cut short") << "cut.omjs" << QByteArray("{\n    \"HealthCheck\": \"MUQ1TT")
                               << "it is damaged or cut short" << true;
    QTest::newRow("not JSON") << "text.omjs" << QByteArray("profile") << "it is damaged or cut short" << true;
    QTest::newRow("not an object") << "list.omjs" << QByteArray("[1, 2]") << "it does not hold a profile" << true;
    QTest::newRow("legacy, not enciphered") << "short.omcl" << QByteArray("OMCL") << "it is not an enciphered profile"
                                            << true;
    // The content is left empty because the test enciphers it itself, once it has stored a key for
    // this profile name.
    QTest::newRow("legacy, foreign header") << "foreign.omcl" << QByteArray() << "it does not begin as a profile"
                                            << false;
    // No key is stored under "keyless", so the 32 bytes cannot be deciphered, whatever they hold.
    QTest::newRow("legacy, key lost") << "keyless.omcl" << QByteArray(32, 'x') << "its key is missing" << true;
}

void TestProfiles::damagedProfileIsNamed()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QFETCH(bool, seenAtOpening);

    const QString path = QDir(ConfigFolders::profilesDir()).filePath(fileName);
    // The part before the first dot is the profile name, under which the key is stored as well:
    // "foreign.omcl" gives "foreign".
    const QString name = fileName.section(QLatin1Char('.'), 0, 0);
    if (name == QLatin1String("foreign")) {
        // Deciphers under the profile's own key, but is no profile of this program.
        KeysFile::instance()->setKey(name, QStringLiteral("pw"), QStringLiteral("the-foreign-key"));
        QVERIFY(KeysFile::instance()->save());
        QVERIFY(encryptData(QByteArray("XXXX and more"), QStringLiteral("the-foreign-key"), content));
    }
    putBytes(path, content);
    // Taken after the key for the foreign file has been saved, so that the key store is part of
    // the expected state.
    const QMap<QString, QByteArray> before = snapshot();

    const QString expected = QStringLiteral("The profile file %1 cannot be read: %2").arg(path, reason);
    // The login dialog names the damage as it opens, before Login is pressed.
    QString shown;
    // Must be queued before login(), which blocks in the dialog's own event loop. The timer fires
    // inside that loop, copies the error label and rejects the dialog; without the rejection
    // login() would wait for a user.
    QTimer::singleShot(0, qApp, [&shown] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            shown = dialog->findChild<QLabel *>(QStringLiteral("error"))->text();
            dialog->reject();
        }
    });
    Profile chosen(name);
    QVERIFY(!ProfileAuthDialog::login(chosen, false));
    // For the foreign file the label must be empty at this point, since its damage shows only
    // after the password has been tried in the next step.
    QVERIFY2(seenAtOpening ? shown.startsWith(expected) : shown.isEmpty(), qPrintable(shown));

    // ignoreMessage() also demands the message: the test fails if it never comes. Each call covers
    // one occurrence, hence the second call before load(). The text is escaped because the path
    // contains dots, which a pattern would treat as wildcards.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(expected)));
    const QString error = loginError(name, QStringLiteral("pw"));
    QVERIFY2(error.startsWith(expected), qPrintable(error));

    // Loading says so in the log too, and nothing is written, not even at the store's end.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(expected)));
    {
        ProfileSettings store(path);
        store.setPassword(QStringLiteral("pw"));
        QVERIFY(!store.load());
        // The save must be refused after the failed load, or a fresh profile would replace the
        // damaged file and whatever could still be recovered from it.
        QVERIFY(!store.save());
    }
    // Runs the key store's shutdown before the comparison, so that a write made at that moment
    // would be noticed.
    KeysFile::destroyInstance();
    QCOMPARE(snapshot(), before);

    // The wrong password of a sound profile gets no word at all.
    QVERIFY(!savedProfile(QStringLiteral("sound"), QStringLiteral("right")).isEmpty());
    // An empty text stands for a refusal without explanation, which differs from "accepted" and
    // from any message about damage.
    QCOMPARE(loginError(QStringLiteral("sound"), QStringLiteral("wrong")), QString());
    QCOMPARE(loginError(QStringLiteral("sound"), QStringLiteral("right")), QStringLiteral("accepted"));
}

void TestProfiles::unusableFolderIsNamed()
{
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString file = QDir(temporary.path()).filePath(QStringLiteral("config"));
    // A plain file stands where the path needs a folder. The message must name this file, not the
    // profile two levels below it.
    putBytes(file, "not a folder");
    QCOMPARE(ProfileFileCheck::problem(file + QStringLiteral("/profiles/Default.omjs")),
             QStringLiteral("%1 is not a folder").arg(file));
    // Folders cannot be made under /proc, even by root, so this case does not depend on who runs
    // the test. The message names the topmost missing folder and not "profiles" inside it.
    QCOMPARE(ProfileFileCheck::problem(QStringLiteral("/proc/om-test/profiles/Default.omjs")),
             QStringLiteral("the folder /proc/om-test cannot be created"));
    QCOMPARE(ProfileFileCheck::problem(QDir(temporary.path()).filePath(QStringLiteral("gone.omjs"))),
             QStringLiteral("it does not exist"));

    // The client itself, with ".config" a file: it says why, and leaves the file alone.
    const QString home = QDir(temporary.path()).filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    const QString config = QDir(home).filePath(QStringLiteral(".config"));
    putBytes(config, "mine");
    // One arg() call fills both places, since it replaces every occurrence of the lowest-numbered
    // marker.
    const QByteArray said =
        QStringLiteral("The profile file %1/omclient/profiles/Default.omjs cannot be read: %1 is not a folder")
            .arg(config)
            .toUtf8();
    const OmTest::ClientRun run = OmTest::runClient({}, home, QProcessEnvironment(), 30000,
                                                    [&](const QByteArray &error) { return error.contains(said); });
    QVERIFY(!run.finished); // waits in the login dialog
    QVERIFY2(run.standardError.contains(said), run.standardError.constData());
    QCOMPARE(bytesOf(config), QByteArray("mine"));
}

void TestProfiles::damagedKeyStoreIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<QStringList>("kept");

    const QByteArray sound = keyStore({{"one", "key-one"}, {"two", "key-two"}});
    QByteArray flipped = sound;
    // Flips the lowest bit of the fourth byte, inside the magic number. With the beginning
    // unrecognised no entry is expected to be recovered, so the list of kept names is empty.
    flipped[3] = char(flipped.at(3) ^ 0x01);
    QTest::newRow("magic bit flipped") << flipped << QStringList();
    // The first entry ends at 16 bytes of header plus its name and two 48-byte copies.
    const int firstEntry = 16 + 4 + 6 + 2 * (4 + 16);
    QTest::newRow("cut in the second entry") << sound.left(firstEntry + 10) << QStringList{"one"};
    // Each flag record is a name and one byte. Cutting 3 bytes removes the last flag and the last
    // character of "two", while both entries before the flags remain whole.
    QTest::newRow("cut in the flags") << sound.left(sound.size() - 3) << QStringList{"one", "two"};
    // The count is the big-endian number at bytes 12 to 15. It is raised from 1 to 2 while the
    // data still holds a single entry.
    QTest::newRow("count beyond the entries") << keyStore({{"one", "key-one"}}).replace(12, 4, QByteArray::fromHex("00000002"))
                                              << QStringList{"one"};
}

void TestProfiles::damagedKeyStoreIsKeptAside()
{
    QFETCH(QByteArray, damaged);
    QFETCH(QStringList, kept);

    const QString path = ConfigFolders::keysFilePath();
    putBytes(path, damaged);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The key store .* is")));

    // Read and left alone while nothing changes, also at exit.
    for (const QString &name : kept)
        QCOMPARE(KeysFile::instance()->key(name, QStringLiteral("pw")), QStringLiteral("key-") + name);
    // Where no names are kept the loop above does nothing, and this is the first call that brings
    // the store into use.
    QCOMPARE(KeysFile::instance()->fileState(), KeysFile::FileState::Damaged);
    KeysFile::destroyInstance();
    QCOMPARE(bytesOf(path), damaged);

    // A change sets the damaged file aside before a new one is written.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The key store .* is")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The damaged key store .* was kept as .*keys\\.damaged-")));
    ProfileManager profiles;
    // Creating a profile stores a key for it, and that is the change that forces the key store to
    // be rewritten.
    QVERIFY(profiles.create(Profile(QStringLiteral("three"), QStringLiteral("pw"))));
    const QStringList aside = QDir(ConfigFolders::configDir()).entryList({QStringLiteral("keys.damaged-*")});
    QCOMPARE(aside.size(), 1);
    // The file set aside must hold the damaged bytes unchanged, including what could not be read,
    // so that nothing is lost by the replacement.
    QCOMPARE(bytesOf(QDir(ConfigFolders::configDir()).filePath(aside.first())), damaged);
    KeysFile::destroyInstance();
    // Reads the new file through a separate object: it must be complete and hold the new profile's
    // key along with those rescued from the damaged file.
    KeysFile keys(path);
    QCOMPARE(keys.fileState(), KeysFile::FileState::Complete);
    QVERIFY(keys.contains(QStringLiteral("three")));
    for (const QString &name : kept)
        QCOMPARE(keys.key(name, QStringLiteral("pw")), QStringLiteral("key-") + name);
}

void TestProfiles::damagedMasterFileIsNamed()
{
    putBytes(ConfigFolders::masterFilePath(), QByteArray(10, 'm'));
    const QMap<QString, QByteArray> before = snapshot();
    // Declared before the dialog, which is given a pointer to it, so that it outlives the dialog.
    MasterSettings master;
    MasterDialog dialog(MasterDialog::Unlock, &master);
    dialog.findChild<QLineEdit *>(QStringLiteral("password"))->setText(QStringLiteral("master"));
    // The message states the actual size, 10 bytes as written above, and the warning in the log
    // must match the text in the dialog exactly.
    const QString expected = QStringLiteral("The master password file %1 cannot be read: it is not a master password file (10 bytes)")
                                 .arg(ConfigFolders::masterFilePath());
    QTest::ignoreMessage(QtWarningMsg, qPrintable(expected));
    dialog.accept();
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("error"))->text(), expected);
    QCOMPARE(snapshot(), before);

    // A sound file and a wrong password: the password is blamed.
    master.setPassword(QStringLiteral("master"));
    QVERIFY(master.save());
    dialog.findChild<QLineEdit *>(QStringLiteral("password"))->setText(QStringLiteral("other"));
    dialog.accept();
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("error"))->text(), QStringLiteral("Password is not valid."));
}

void TestProfiles::unreadableCredentialsAreKept()
{
    const QString path = QDir(ConfigFolders::profilesDir()).filePath(QStringLiteral("creds.omjs"));
    KeysFile::instance()->setKey(QStringLiteral("creds"), QStringLiteral("pw"), QStringLiteral("the-original-key"));
    {
        ProfileSettings store(path);
        store.setPassword(QStringLiteral("pw"));
        OmServer server;
        server.setName(QStringLiteral("kept"));
        // The password itself contains a colon. The check further down expects "operator" and
        // "se:cret", so user name and password must be separated at the first colon.
        server.setUrl(QUrl(QStringLiteral("http://operator:se:cret@10.0.0.1/")));
        store.addServer(server);
        QVERIFY(store.save());
    }
    const QJsonObject written = QJsonDocument::fromJson(bytesOf(path)).object();
    // The stored text itself is what the later steps compare with. A fresh encipherment that
    // merely deciphers to the same credentials would not be enough where the text must be carried
    // over.
    const QString logPass = written.value("Servers").toArray().at(0).toObject().value("logPass").toString();
    QVERIFY(!logPass.isEmpty());

    // The key is lost (the key store was damaged and replaced): the credentials cannot be read,
    // but a save writes them back as they were.
    KeysFile::instance()->removeKey(QStringLiteral("creds"));
    {
        ProfileSettings store(path);
        store.setPassword(QStringLiteral("pw"));
        QVERIFY(store.load());
        const OmServerList servers = store.valueAs<OmServerList>(ProfileSettings::Servers);
        // An empty user name is how unreadable credentials appear. A missing server would look the
        // same, but the comparison of "logPass" below shows that the entry is still there.
        QCOMPARE(servers.value(0).url().userName(), QString());
        // Changes a setting unrelated to the servers, so that the save has something new to write
        // while the credentials are merely carried along.
        store.setValue(ProfileSettings::ViewerType, 1);
        QVERIFY(store.save());
    }
    const QJsonObject again = QJsonDocument::fromJson(bytesOf(path)).object();
    QCOMPARE(again.value("Servers").toArray().at(0).toObject().value("logPass").toString(), logPass);

    // With the original key back, they open as before.
    KeysFile::instance()->setKey(QStringLiteral("creds"), QStringLiteral("pw"), QStringLiteral("the-original-key"));
    ProfileSettings store(path);
    store.setPassword(QStringLiteral("pw"));
    QVERIFY(store.load());
    const QUrl url = store.valueAs<OmServerList>(ProfileSettings::Servers).value(0).url();
    QCOMPARE(url.userName(), QStringLiteral("operator"));
    QCOMPARE(url.password(), QStringLiteral("se:cret"));

    // Credentials entered anew while the key is lost serve this session only: what was stored
    // is written back, never credentials enciphered under an empty key.
    KeysFile::instance()->removeKey(QStringLiteral("creds"));
    // From here the server is used by itself, without a ProfileSettings around it, so that its own
    // reading and writing of "logPass" is tested.
    OmServer server;
    server.fromJson(again.value("Servers").toArray().at(0));
    QCOMPARE(server.toJson().toObject().value("logPass").toString(), logPass);
    QUrl entered = server.url();
    entered.setUserName(QStringLiteral("new"));
    entered.setPassword(QStringLiteral("pass"));
    server.setUrl(entered);
    QCOMPARE(server.toJson().toObject().value("logPass").toString(), logPass);

    // Once a key is to be had, they replace what could not be read.
    OmServer::setCipherKeySource([] { return QStringLiteral("the-original-key"); });
    // The key source is set for the class, not for this one server, so it would carry over into
    // later tests. The guard clears it even when a failed check leaves the function early.
    const auto restoreKeySource = qScopeGuard([] { OmServer::setCipherKeySource({}); });
    const QJsonValue replaced = server.toJson();
    QVERIFY(replaced.toObject().value("logPass").toString() != logPass);
    // Reading back needs the same key, so this must happen while the key source is still set.
    OmServer reread;
    reread.fromJson(replaced);
    QCOMPARE(reread.url().userName(), QStringLiteral("new"));
    QCOMPARE(reread.url().password(), QStringLiteral("pass"));
}

void TestProfiles::createRefusesAnExistingFile()
{
    ProfileManager profiles;
    // Asked before the file appears: the manager's list is empty, so the refusal below cannot come
    // from a profile it already knew.
    QCOMPARE(profiles.count(), 0);
    // Written by someone else after the folder was read.
    const QString path = QDir(ConfigFolders::profilesDir()).filePath(QStringLiteral("Default.omjs"));
    putBytes(path, "{\"version\": 132469}");
    // Gives the key store some content on disk, so that the snapshot also catches a refused
    // creation that rewrites it.
    KeysFile::instance()->setKey(QStringLiteral("other"), QStringLiteral("pw"), QStringLiteral("k"));
    QVERIFY(KeysFile::instance()->save());
    const QMap<QString, QByteArray> before = snapshot();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The profile Default is not created")));
    QVERIFY(!profiles.create(Profile(QStringLiteral("Default"), QStringLiteral("new"))));
    // Checked in memory before the instance is destroyed: a key left for the refused profile could
    // otherwise be written with a later save and would not fit the existing file.
    QVERIFY(!KeysFile::instance()->contains(QStringLiteral("Default")));
    KeysFile::destroyInstance();
    QCOMPARE(snapshot(), before);
}
