#include "tst_profiles.h"

#include "core/appstate.h"
#include "core/utils.h"
#include "profiles/globalsettings.h"
#include "profiles/servers/omserverlist.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

OmServer server(const QString &name, const QString &url)
{
    OmServer record;
    record.setName(name);
    record.setUrl(QUrl(url));
    return record;
}

} // namespace

void TestProfiles::globalSettingsRoundTrip()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("global"));
    {
        QSettings other(path, QSettings::IniFormat);
        other.setValue(QStringLiteral("other/kept"), 5);
        other.setValue(QStringLiteral("servers/7"), QStringLiteral("stale;http://stale"));
    }
    GlobalSettings store;
    store.setFileName(path);
    store.setValue(GlobalSettings::Servers, QVariant::fromValue(OmServerList(
        {server(QStringLiteral("Main"), QStringLiteral("https://admin:secret@main.example:8443/")),
         server(QStringLiteral("Lab"), QStringLiteral("http://10.0.0.2"))})));
    QVERIFY(store.save());

    QSettings file(path, QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("servers/count")).toInt(), 2);
    QCOMPARE(file.value(QStringLiteral("servers/0")).toString(), QStringLiteral("Main;https://main.example:8443/"));
    QCOMPARE(file.value(QStringLiteral("servers/1")).toString(), QStringLiteral("Lab;http://10.0.0.2"));
    QVERIFY(!file.contains(QStringLiteral("servers/7")));
    QCOMPARE(file.value(QStringLiteral("other/kept")).toInt(), 5);
    QVERIFY(!readFile(path).contains("secret"));

    const GlobalSettings first(path);
    const GlobalSettings second(path);
    const OmServerList a = first.valueAs<OmServerList>(GlobalSettings::Servers);
    const OmServerList b = second.valueAs<OmServerList>(GlobalSettings::Servers);
    QCOMPARE(a.size(), 2);
    QCOMPARE(a.at(0).name(), QStringLiteral("Main"));
    QCOMPARE(a.at(0).url().host(), QStringLiteral("main.example"));
    QCOMPARE(a.at(0).url().port(), 8443);
    QVERIFY(a.at(0).url().userName().isEmpty());
    QCOMPARE(a.at(1).name(), QStringLiteral("Lab"));
    QCOMPARE(a.at(1).url().host(), QStringLiteral("10.0.0.2"));
    QVERIFY(!a.at(0).id().isNull());
    QVERIFY(a.at(0).id() != b.at(0).id()); // fresh identifiers at every load

    const GlobalSettings missing(folder.filePath(QStringLiteral("none")));
    QVERIFY(missing.valueAs<OmServerList>(GlobalSettings::Servers).isEmpty());
    QCOMPARE(missing.keyName(GlobalSettings::Servers), QStringLiteral("Servers"));
}

void TestProfiles::globalSettingsNameWithSemicolon()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("global"));
    {
        QSettings file(path, QSettings::IniFormat);
        file.setValue(QStringLiteral("servers/count"), 3);
        file.setValue(QStringLiteral("servers/0"), QStringLiteral("North;Site;http://north:81"));
        file.setValue(QStringLiteral("servers/1"), QStringLiteral("http://bare"));
        // servers/2 is missing
    }
    const GlobalSettings store(path);
    const OmServerList servers = store.valueAs<OmServerList>(GlobalSettings::Servers);
    QCOMPARE(servers.size(), 3);
    QCOMPARE(servers.at(0).name(), QStringLiteral("North"));
    QCOMPARE(servers.at(0).url().host(), QStringLiteral("north"));
    QCOMPARE(servers.at(1).name(), QStringLiteral("http://bare"));
    QCOMPARE(servers.at(1).url().host(), QStringLiteral("bare"));
    QCOMPARE(servers.at(2).name(), QString());
}

void TestProfiles::globalSettingsAddServer()
{
    GlobalSettings store;
    const OmServer first = server(QStringLiteral("A"), QStringLiteral("http://a"));
    const OmServer second = server(QStringLiteral("B"), QStringLiteral("http://b"));
    store.addServer(first);
    store.addServer(second);
    store.addServer(second);
    const OmServerList servers = store.valueAs<OmServerList>(GlobalSettings::Servers);
    QCOMPARE(servers.size(), 3);
    QCOMPARE(servers.at(0).name(), QStringLiteral("B"));
    QCOMPARE(servers.at(1).name(), QStringLiteral("B"));
    QCOMPARE(servers.at(2).name(), QStringLiteral("A"));
}

void TestProfiles::globalSettingsNotWrittenWhileImporting()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("global"));
    GlobalSettings store;
    store.setFileName(path);
    store.addServer(server(QStringLiteral("A"), QStringLiteral("http://a")));
    AppState::setImportingConfig(true);
    const bool saved = store.save();
    AppState::setImportingConfig(false);
    QVERIFY(!saved);
    QVERIFY(!QFile::exists(path));
    QVERIFY(store.save());
    QVERIFY(QFile::exists(path));
}

void TestProfiles::globalSettingsWriteFailure()
{
    QTemporaryDir folder;
    GlobalSettings store;
    // The folder itself stands where the file should be.
    store.setFileName(folder.path());
    store.addServer(server(QStringLiteral("A"), QStringLiteral("http://a")));
    QVERIFY(!store.save());
}
