/*
 * Tests the store that keeps one enciphered key per profile name, and the small file that proves
 * the master password. A key is opened with the name's own password, or with the master once the
 * manager holds one, so one test switches the manager's master between lookups. Saving folds a
 * store's own changes into what the file holds by then, under a lock shared with other processes.
 * The later tests therefore let several stores, two child processes and a lock holder compete for
 * one file.
 */
#include "tst_profiles.h"

#include "core/appstate.h"
#include "core/configfolders.h"
#include "lockholder.h"
#include "profiles/keysfile.h"
#include "profiles/mastersettings.h"
#include "profiles/profilemanager.h"
#include "profiles/storewrites.h"

#include <QDataStream>
#include <QFile>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

void TestProfiles::keysFileLayoutAndRoundTrip()
{
    const QString path = ConfigFolders::keysFilePath();
    {
        KeysFile keys(path);
        QVERIFY(keys.setKey(QStringLiteral("alpha"), QStringLiteral("pa"), QStringLiteral("key-alpha")));
        QVERIFY(keys.setKey(QStringLiteral("Beta"), QStringLiteral("pb"), QStringLiteral("key-beta")));
        QVERIFY(keys.setKey(QStringLiteral("gamma"), QString(), QStringLiteral("key-gamma")));
        keys.setLocked(QStringLiteral("Beta"), true);
        // A flag without a key entry is not written.
        keys.setLocked(QStringLiteral("nobody"), true);
        QVERIFY(keys.save());
    }
    // The header is compared as raw bytes, not through the KeysFile constants, so a changed
    // constant shows here.
    QCOMPARE(fileBytes(path).left(12).toHex(), QByteArray("4f4d434c2d4b455900020575"));

    // Building the store reads the file; no load() is needed before the lookups.
    KeysFile keys(path);
    QCOMPARE(keys.key(QStringLiteral("alpha"), QStringLiteral("pa")), QStringLiteral("key-alpha"));
    QCOMPARE(keys.key(QStringLiteral("Beta"), QStringLiteral("pb")), QStringLiteral("key-beta"));
    QCOMPARE(keys.key(QStringLiteral("gamma"), QString()), QStringLiteral("key-gamma"));
    QVERIFY(keys.isLocked(QStringLiteral("Beta")));
    QVERIFY(!keys.isLocked(QStringLiteral("alpha")));
    QVERIFY(!keys.isLocked(QStringLiteral("nobody")));

    // A file with a count of 0 loads empty; a foreign file keeps what is in memory.
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QDataStream stream(&file);
        stream << KeysFile::Magic << KeysFile::Version << qint32(0);
    }
    QVERIFY(keys.load());
    QVERIFY(keys.key(QStringLiteral("alpha"), QStringLiteral("pa")).isNull());
    // This key stays in memory and is not saved, so the failed load below has something it could
    // lose.
    QVERIFY(keys.setKey(QStringLiteral("alpha"), QStringLiteral("pa"), QStringLiteral("k")));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a key store");
    }
    QVERIFY(!keys.load());
    QCOMPARE(keys.key(QStringLiteral("alpha"), QStringLiteral("pa")), QStringLiteral("k"));
}

void TestProfiles::keysFileLookups()
{
    KeysFile keys(ConfigFolders::keysFilePath());
    QVERIFY(keys.setKey(QStringLiteral("name"), QStringLiteral("secret"), QStringLiteral("the-key")));
    QVERIFY(keys.key(QStringLiteral("absent"), QStringLiteral("secret")).isNull());
    QVERIFY(keys.key(QStringLiteral("Name"), QStringLiteral("secret")).isNull());
    const QString wrong = keys.key(QStringLiteral("name"), QStringLiteral("wrong"));
    QVERIFY(wrong != QStringLiteral("the-key"));

    keys.removeKey(QStringLiteral("name"));
    QVERIFY(keys.key(QStringLiteral("name"), QStringLiteral("secret")).isNull());
}

void TestProfiles::keysFileMasterPassword()
{
    ProfileManager manager;
    KeysFile keys(ConfigFolders::keysFilePath());
    QVERIFY(keys.setKey(QStringLiteral("one"), QStringLiteral("p1"), QStringLiteral("key-one")));
    QVERIFY(keys.setKey(QStringLiteral("two"), QStringLiteral("p2"), QStringLiteral("key-two")));
    QVERIFY(keys.save());

    // Creating master mode re-enciphers the copies kept under the empty master.
    bool saved = false;
    // The callback tells whether the change was saved. With no one else holding the lock it runs
    // before changeMasterPassword returns, so the flag can be tested at once.
    const auto told = [&saved](bool done) { saved = done; };
    keys.changeMasterPassword(QString(), QStringLiteral("master"), told);
    QVERIFY(saved);
    // The manager's master is set in a separate step, and the lookups depend on it: with it set,
    // the password passed to key() no longer matters.
    manager.setMasterPassword(QStringLiteral("master"));
    QCOMPARE(keys.key(QStringLiteral("one"), QStringLiteral("anything")), QStringLiteral("key-one"));
    QCOMPARE(keys.key(QStringLiteral("two"), QString()), QStringLiteral("key-two"));

    saved = false;
    keys.changeMasterPassword(QStringLiteral("master"), QStringLiteral("other"), told);
    QVERIFY(saved);
    manager.setMasterPassword(QStringLiteral("other"));
    QCOMPARE(keys.key(QStringLiteral("one"), QString()), QStringLiteral("key-one"));
    // Without a master the lookups go back to each name's own password. Two changes of the master
    // left those copies as they were.
    manager.setMasterPassword(QString());
    QCOMPARE(keys.key(QStringLiteral("one"), QStringLiteral("p1")), QStringLiteral("key-one"));
    QCOMPARE(keys.key(QStringLiteral("two"), QStringLiteral("p2")), QStringLiteral("key-two"));
}

void TestProfiles::keysFileRefusedWhileImporting()
{
    const QString path = ConfigFolders::keysFilePath();
    KeysFile keys(path);
    QVERIFY(keys.setKey(QStringLiteral("a"), QString(), QStringLiteral("k")));
    QVERIFY(keys.save());
    const QByteArray before = fileBytes(path);

    // The change in memory comes before the flag goes up, so the refusal concerns the save alone.
    QVERIFY(keys.setKey(QStringLiteral("b"), QString(), QStringLiteral("k")));
    AppState::setImportingConfig(true);
    QVERIFY(!keys.save());
    MasterSettings master;
    master.setPassword(QStringLiteral("m"));
    QVERIFY(!master.save());
    AppState::setImportingConfig(false);
    QCOMPARE(fileBytes(path), before);
    QVERIFY(!QFile::exists(ConfigFolders::masterFilePath()));
}

void TestProfiles::masterFile()
{
    ProfileManager manager;
    QVERIFY(!manager.hasMaster());
    QVERIFY(!manager.isMasterUnlocked());
    // With no master file even the empty password must not unlock.
    QVERIFY(!manager.tryMasterPassword(QString()));

    MasterSettings master;
    master.setPassword(QStringLiteral("first"));
    QVERIFY(master.save());
    QCOMPARE(QFileInfo(ConfigFolders::masterFilePath()).size(), 16);
    QVERIFY(manager.hasMaster());
    QVERIFY(master.checkPassword(QStringLiteral("first")));
    // MasterSettings can confirm a password without unlocking the manager; tryMasterPassword below
    // does that.
    QVERIFY(!manager.isMasterUnlocked());

    master.setPassword(QStringLiteral("second"));
    QVERIFY(master.save());
    // The manager was built before either password was saved, yet it follows the second one: the
    // check goes by the current file.
    QVERIFY(!manager.checkMasterPassword(QStringLiteral("first")));
    QVERIFY(manager.tryMasterPassword(QStringLiteral("second")));
    QVERIFY(manager.isMasterUnlocked());

    // Deciphering alone is not proof: a file of valid cipher text without the marker fails.
    QByteArray other;
    QVERIFY(encryptData(QByteArray(8, 'z'), QStringLiteral("second"), other));
    QFile file(ConfigFolders::masterFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(other);
    file.close();
    QVERIFY(!manager.checkMasterPassword(QStringLiteral("second")));
    QVERIFY(!manager.isMasterUnlocked());
    // The master reaches KeysFile objects that were never handed a manager, so it is cleared
    // rather than left for whatever runs next.
    manager.setMasterPassword(QString());
}

void TestProfiles::keysFileKeepsOtherWritersKeys()
{
    const QString path = ConfigFolders::keysFilePath();
    // Two stores that each read the file once, as two clients do.
    {
        KeysFile first(path);
        // Both are built before anything is saved, so neither starts out knowing the other's keys.
        KeysFile second(path);
        QVERIFY(first.setKey(QStringLiteral("one"), QString(), QStringLiteral("key-one")));
        first.setLocked(QStringLiteral("one"), true);
        QVERIFY(first.save());
        QVERIFY(second.setKey(QStringLiteral("two"), QString(), QStringLiteral("key-two")));
        QVERIFY(second.save());
        QCOMPARE(second.key(QStringLiteral("one"), QString()), QStringLiteral("key-one"));
        second.removeKey(QStringLiteral("one"));
        QVERIFY(first.setKey(QStringLiteral("three"), QString(), QStringLiteral("key-three")));
        QVERIFY(second.save());
        // This store wrote "one" itself earlier, but its save carries the changes made since then,
        // here "three". The removal by the other store therefore stands, and the lock flag goes
        // with the key.
        QVERIFY(first.save());
    }
    KeysFile keys(path);
    QVERIFY(keys.key(QStringLiteral("one"), QString()).isNull());
    QVERIFY(!keys.isLocked(QStringLiteral("one")));
    QCOMPARE(keys.key(QStringLiteral("two"), QString()), QStringLiteral("key-two"));
    QCOMPARE(keys.key(QStringLiteral("three"), QString()), QStringLiteral("key-three"));

    // Two processes adding keys at the same time, each saving after every key.
    const QString saver = QStringLiteral("%1/tests/profilesaver").arg(qEnvironmentVariable("OM_TEST_BINARY_DIR"));
    QProcess left;
    QProcess right;
    left.start(saver, {path, QStringLiteral("left"), QStringLiteral("keys")});
    // Both are started before either is waited for, so that their saves can overlap.
    right.start(saver, {path, QStringLiteral("right"), QStringLiteral("keys")});
    for (QProcess *process : {&left, &right}) {
        QVERIFY(process->waitForFinished(60000));
        QCOMPARE(process->readAllStandardOutput().trimmed(), QByteArray("saved"));
    }
    // This store read the file before the two processes ran, so it must read again.
    QVERIFY(keys.load());
    QStringList lost;
    for (const QString &prefix : {QStringLiteral("left"), QStringLiteral("right")}) {
        // Forty keys are expected per process, from left0 with key-left0 up to left39, and
        // likewise for right. Collecting the missing names shows in one failure which were
        // overwritten.
        for (int i = 0; i < 40; ++i) {
            const QString name = prefix + QString::number(i);
            if (keys.key(name, QString()) != QStringLiteral("key-") + name)
                lost.append(name);
        }
    }
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QLatin1Char(' '))));
    QCOMPARE(keys.key(QStringLiteral("two"), QString()), QStringLiteral("key-two"));
}

// Another client saves the store: it holds the lock while the window saves a change. The window's
// thread does not wait for it: its timers keep their pace (as the video's do), and the change is
// saved once the lock comes, with what was changed meanwhile.
void TestProfiles::keysFileWaitsWithoutFreezingTheWindows()
{
    const QString path = ConfigFolders::keysFilePath();
    KeysFile keys(path);
    QVERIFY(keys.setKey(QStringLiteral("waiting"), QString(), QStringLiteral("key-waiting")));
    LockHolder other(keys.lockPath(), LockHolder::SharedFileLock);
    // The answer has to arrive before the first save, or the lock might still be free.
    QCOMPARE(other.answer(), QByteArray("locked"));
    QSignalSpy written(StoreWrites::instance(), &StoreWrites::fileWritten);

    // The window's event loop, with a timer of the pace of a video cell's: it saves, then runs on
    // for twenty ticks while the save waits for the lock.
    QEventLoop window;
    QTimer frames;
    frames.setInterval(10);
    QElapsedTimer sinceFrame;
    qint64 longestGap = 0;
    int ticks = 0;
    QObject::connect(&frames, &QTimer::timeout, [&] {
        longestGap = qMax(longestGap, sinceFrame.restart());
        if (++ticks == 20)
            window.quit();
    });
    bool saved = false;
    bool savedAgain = false;
    qint64 saveMs = -1;
    // The save runs from inside the loop with the clock already started: if it blocked, the first
    // tick would come late and show in longestGap.
    QTimer::singleShot(0, &window, [&] {
        sinceFrame.start();
        frames.start();
        QElapsedTimer inSave;
        inSave.start();
        // save() returns true here although nothing is written yet; the change is accepted and
        // waits for the lock.
        saved = keys.save();
        savedAgain = keys.setKey(QStringLiteral("meanwhile"), QString(), QStringLiteral("key-meanwhile")) && keys.save();
        saveMs = inSave.elapsed();
    });
    window.exec();
    frames.stop();
    QVERIFY(saved);
    QVERIFY(savedAgain);
    // Both limits are ten times the timer's 10 ms, which leaves room for a slow machine but not
    // for a wait on the lock, held for all twenty ticks.
    QVERIFY2(saveMs < 100, qPrintable(QStringLiteral("the saves took %1 ms").arg(saveMs)));
    QVERIFY2(longestGap < 100, qPrintable(QStringLiteral("%1 ms between two ticks").arg(longestGap)));
    QVERIFY(keys.isWaitingForLock());
    QVERIFY(written.isEmpty());
    QVERIFY(KeysFile(path).key(QStringLiteral("waiting"), QString()).isNull());

    other.release();
    // QTRY_VERIFY processes events while it polls, so a save that finishes through the event loop
    // can do so.
    QTRY_VERIFY(!keys.isWaitingForLock());
    // Two accepted saves end in one write that holds both keys.
    QCOMPARE(written.size(), 1);
    const KeysFile reread(path);
    QCOMPARE(reread.key(QStringLiteral("waiting"), QString()), QStringLiteral("key-waiting"));
    QCOMPARE(reread.key(QStringLiteral("meanwhile"), QString()), QStringLiteral("key-meanwhile"));
}
