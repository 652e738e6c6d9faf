/*
 * Checks that importing a zipped configuration folder either replaces the current one completely
 * or leaves it as it was. The cases write a current configuration under App::configDir(), then
 * hand an archive to App::importConfig or call the extraction and the folder replacement directly.
 * The outcome is read back from disk: the contents of the files, and the names beside the
 * configuration folder, where leftovers would show. The folder, the key store and the application
 * object are shared by the cases, so init() resets them. Refusals open modal message boxes, which
 * a timer has to close before the call can return.
 */
#include "app/app.h"
#include "app/configimport.h"
#include "lockholder.h"
#include "omapptest.h"
#include "profiles/keysfile.h"
#include "profiles/previousclientimport.h"
#include "profiles/profilesettings.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

using Entries = QList<QPair<QString, QByteArray>>;

// Packs the entries in the order given. A name that ends in a slash, such as "profiles/", stands
// for a folder and carries no bytes.
bool makeZip(const QString &path, const Entries &entries)
{
    QuaZip zip(path);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto &entry : entries) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first)))
            return false;
        file.write(entry.second);
        // A zip is written one entry at a time, so this entry must be closed before the next one
        // is opened.
        file.close();
    }
    // Closing writes the central directory of the archive, so the error code is read after it;
    // read earlier, it would miss a failure there.
    zip.close();
    return zip.getZipError() == 0;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // QVERIFY returns from this helper alone: a failure is recorded, but the calling test goes on
    // with its next line.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A missing file reads like an empty one, so the tests compare against contents that are not
    // empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Folders beside the configuration folder: nothing may be left there by an import.
QStringList siblings()
{
    QDir parent = QFileInfo(QDir(App::configDir()).absolutePath()).absoluteDir();
    QStringList names = parent.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    names.removeAll(QFileInfo(App::configDir()).fileName());
    names.removeAll(QStringLiteral("ormelian-client"));
    return names;
}

// Closes the message boxes the import shows, noting their texts.
class BoxCloser
{
public:
    BoxCloser()
    {
        // A modal box runs its own event loop inside importConfig, and this timer keeps firing
        // there. Closing the box ends that loop and lets the import return to the test.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                if (auto *message = qobject_cast<QMessageBox *>(box))
                    texts.append(message->text());
                box->close();
            }
        });
        m_timer.start(20);
    }
    QStringList texts;

private:
    // Stops with the closer, so the lambda that holds "this" cannot run after the scope ends.
    QTimer m_timer;
};

// An archive the import accepts. The refusal rows derive from it by moving it one folder down or
// by adding an entry that points outside.
const Entries validConfig{{"profiles/", {}}, {"profiles/a.omjs", "{}"}, {"global", "[General]\n"},
                          {"keys", "k"}};

} // namespace

// The import of a zipped configuration folder through the application object.
class TestConfigImport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function, and before each row of a function that has
    // data.
    void init();
    void configImportReplacesFolder();
    void configImportRefusals_data();
    void configImportRefusals();
    void configImportRollsBack();
    void configImportRefusedWhileAProfileIsOpen();
};

void TestConfigImport::init()
{
    // Every case starts from an empty configuration folder and a fresh key store.
    KeysFile::destroyInstance();
    QDir(App::configDir()).removeRecursively();
    // A successful import leaves this flag set; without the reset, a refusal tested later would
    // find it true.
    App::instance()->setImportingConfig(false);
    QFile::remove(PreviousClientImport::configFilePath());
}

void TestConfigImport::configImportReplacesFolder()
{
    const QString config = App::configDir();
    // None of these three files is in the archive. They must be gone afterwards, which tells a
    // replaced folder from a merged one.
    writeFile(config + QStringLiteral("/logs/log"), "old log");
    writeFile(config + QStringLiteral("/master"), "old master");
    writeFile(config + QStringLiteral("/profiles/old.omjs"), "{}");

    QTemporaryDir archives;
    const QString archive = archives.filePath(QStringLiteral("export.zip"));
    Entries entries = validConfig;
    // Entries the configuration does not need, one in a folder of its own and one hidden, have to
    // arrive as well.
    entries.append({QStringLiteral("extra/notes.txt"), "kept"});
    entries.append({QStringLiteral(".hidden"), "hidden"});
    QVERIFY(makeZip(archive, entries));

    QVERIFY(App::instance()->importConfig(archive));
    QVERIFY(App::instance()->isImportingConfig());
    QVERIFY(QFile::exists(archive));
    QCOMPARE(readAll(config + QStringLiteral("/keys")), QByteArray("k"));
    QCOMPARE(readAll(config + QStringLiteral("/profiles/a.omjs")), QByteArray("{}"));
    QCOMPARE(readAll(config + QStringLiteral("/extra/notes.txt")), QByteArray("kept"));
    QCOMPARE(readAll(config + QStringLiteral("/.hidden")), QByteArray("hidden"));
    QVERIFY(!QFile::exists(config + QStringLiteral("/master")));
    QVERIFY(!QFile::exists(config + QStringLiteral("/logs/log")));
    QVERIFY(!QFile::exists(config + QStringLiteral("/profiles/old.omjs")));
    QCOMPARE(siblings(), QStringList());
}

void TestConfigImport::configImportRefusals_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QString>("outside");

    // "keys" becomes "config/keys" and so on, so the top of the archive holds a single folder and
    // no keys file.
    Entries nested;
    for (const auto &entry : validConfig)
        nested.append({QStringLiteral("config/") + entry.first, entry.second});
    QTest::newRow("single top folder") << nested << QString();
    QTest::newRow("no keys") << Entries{{"profiles/a.omjs", "{}"}, {"global", ""}} << QString();
    // The entry "keys/x" makes "keys" a folder, so the name is there but not as a file.
    QTest::newRow("keys is a folder") << Entries{{"profiles/a.omjs", "{}"}, {"global", ""}, {"keys/x", ""}}
                                      << QString();
    Entries climbing = validConfig;
    climbing.append({QStringLiteral("../escaped"), "outside"});
    QTest::newRow("climbs out") << climbing << QStringLiteral("escaped");
    Entries deeper = validConfig;
    // "profiles/.." cancels out, which leaves "../escaped2": the path climbs out although it does
    // not begin with dots.
    deeper.append({QStringLiteral("profiles/../../escaped2"), "outside"});
    QTest::newRow("climbs out from a folder") << deeper << QStringLiteral("escaped2");
    Entries absolute = validConfig;
    absolute.append({QStringLiteral("/tmp/om-absolute-entry"), "outside"});
    QTest::newRow("absolute") << absolute << QString();
    // No entries means that the test writes no archive, so the path leads to no file.
    QTest::newRow("missing archive") << Entries() << QString();
}

void TestConfigImport::configImportRefusals()
{
    QFETCH(Entries, entries);
    QFETCH(QString, outside);

    const QString config = App::configDir();
    writeFile(config + QStringLiteral("/keys"), "current keys");
    QTemporaryDir archives;
    const QString archive = archives.filePath(QStringLiteral("import.zip"));
    if (!entries.isEmpty())
        QVERIFY(makeZip(archive, entries));

    QString extracted;
    // Extraction is tried by itself first: on refusal it must also leave the output path empty.
    QVERIFY(!App::instance()->extractConfig(archive, extracted));
    QVERIFY(extracted.isEmpty());
    {
        BoxCloser closer;
        QVERIFY(!App::instance()->importConfig(archive));
    }
    QVERIFY(!App::instance()->isImportingConfig());
    QCOMPARE(readAll(config + QStringLiteral("/keys")), QByteArray("current keys"));
    QCOMPARE(siblings(), QStringList());
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/om-absolute-entry")));
    // The column names a file in the parent of the configuration folder, which is where "../"
    // leads from inside it.
    if (!outside.isEmpty())
        QVERIFY(!QFile::exists(QFileInfo(QDir(config).absolutePath()).absolutePath() + QLatin1Char('/') + outside));

    // Not a zip archive at all.
    writeFile(archive, "this is not a zip archive");
    QVERIFY(!App::instance()->extractConfig(archive, extracted));
    QCOMPARE(siblings(), QStringList());
}

void TestConfigImport::configImportRollsBack()
{
    const QString config = App::configDir();
    writeFile(config + QStringLiteral("/keys"), "current keys");
    // Resolves to a folder beside the configuration that does not exist, so the replacement has
    // nothing to put in place and the current folder must still be there afterwards.
    const QString missing = QDir(config).absoluteFilePath(QStringLiteral("../not-extracted"));
    QVERIFY(!ConfigImport::replaceFolder(config, missing));
    QCOMPARE(readAll(config + QStringLiteral("/keys")), QByteArray("current keys"));
    QCOMPARE(siblings(), QStringList());

    QTemporaryDir source;
    // The same call with a source that exists succeeds, so the refusal above was due to the
    // missing folder.
    writeFile(source.filePath(QStringLiteral("new/keys")), "new keys");
    QVERIFY(ConfigImport::replaceFolder(config, source.filePath(QStringLiteral("new"))));
    QCOMPARE(readAll(config + QStringLiteral("/keys")), QByteArray("new keys"));
    QCOMPARE(siblings(), QStringList());
}

void TestConfigImport::configImportRefusedWhileAProfileIsOpen()
{
    const QString config = App::configDir();
    writeFile(config + QStringLiteral("/keys"), "current keys");
    writeFile(config + QStringLiteral("/profiles/alpha.omjs"), "{}");
    // The dot inside the name checks that only the last suffix is cut: the profile is reported as
    // "site.day", not "site".
    writeFile(config + QStringLiteral("/profiles/site.day.omjs"), "{}");
    QTemporaryDir archives;
    const QString archive = archives.filePath(QStringLiteral("import.zip"));
    QVERIFY(makeZip(archive, validConfig));

    {
        // Another client has the profile open: its next save would undo the import.
        LockHolder holder(config + QStringLiteral("/profiles/site.day.omjs"));
        // Confirms that the lock is held before the import is tried; otherwise a refusal would
        // prove nothing.
        QCOMPARE(holder.answer(), QByteArray("locked"));
        QCOMPARE(ConfigImport::profileOpenElsewhere(App::profilesDir()), QStringLiteral("site.day"));
        BoxCloser closer;
        QVERIFY(!App::instance()->importConfig(archive));
        // Comparing the whole list also checks that exactly one box was shown.
        QCOMPARE(closer.texts, QStringList({QStringLiteral(
            "The configuration cannot be imported while the profile \"site.day\" is open in another "
            "client: close that client, then import again.")}));
    }
    QVERIFY(!App::instance()->isImportingConfig());
    QCOMPARE(readAll(config + QStringLiteral("/keys")), QByteArray("current keys"));
    QVERIFY(QFile::exists(config + QStringLiteral("/profiles/site.day.omjs")));
    QCOMPARE(siblings(), QStringList());

    // The profile this client holds itself is no obstacle.
    {
        ProfileSettings own(config + QStringLiteral("/profiles/alpha.omjs"));
        QVERIFY(own.load());
        // Loading has taken the lock, so the empty answer below means that the own lock was passed
        // over, not that there was none.
        QVERIFY(own.file().holdsLock());
        QVERIFY(ConfigImport::profileOpenElsewhere(App::profilesDir()).isEmpty());
        BoxCloser closer;
        QVERIFY(App::instance()->importConfig(archive));
        QVERIFY(closer.texts.isEmpty());
    }
    QCOMPARE(readAll(config + QStringLiteral("/keys")), QByteArray("k"));
}

OM_APP_TEST_MAIN(TestConfigImport)

#include "tst_configimport.moc"
