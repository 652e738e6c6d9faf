/*
 * Moves the shared server list between an ini file and the value held by the base store. load
 * replaces the value from the file, addServer changes the value, and save writes it back and
 * reports the outcome through StoreWrites. The file name must be set before either load or save
 * runs.
 */
#include "profiles/globalsettings.h"

#include "core/appstate.h"
#include "profiles/servers/omserverlist.h"
#include "profiles/storewrites.h"

#include <QSettings>

namespace {

// Key gives the positions in these arrays; a further key needs an entry in both and a higher count
// in the constructor.
const char *const keyNames[] = {"Servers"};
const char *const signalNames[] = {nullptr};

// Not owned: setInstance swaps the pointer and deletes nothing.
GlobalSettings *theInstance = nullptr;

} // namespace

GlobalSettings *GlobalSettings::instance()
{
    return theInstance;
}

void GlobalSettings::setInstance(GlobalSettings *settings)
{
    theInstance = settings;
}

GlobalSettings::GlobalSettings(QObject *parent) : Settings(keyNames, signalNames, 1, parent)
{
}

GlobalSettings::GlobalSettings(const QString &fileName, QObject *parent) : GlobalSettings(parent)
{
    setFileName(fileName);
    load();
}

bool GlobalSettings::load()
{
    QSettings file(fileName(), QSettings::IniFormat);
    // A missing count reads as 0, which gives the empty list.
    const int count = file.value(QStringLiteral("servers/count")).toInt();
    OmServerList servers;
    for (int i = 0; i < count; ++i) {
        const QStringList parts = file.value(QStringLiteral("servers/%1").arg(i)).toString().split(QLatin1Char(';'));
        OmServer server;
        server.setName(parts.first());
        server.setUrl(QUrl(parts.last(), QUrl::TolerantMode));
        servers.append(server);
    }
    setValue(Servers, QVariant::fromValue(servers));
    return true;
}

bool GlobalSettings::save()
{
    if (AppState::isImportingConfig())
        return false;
    QSettings file(fileName(), QSettings::IniFormat);
    const OmServerList servers = valueAs<OmServerList>(Servers);
    // Clears the old group first: going from five servers to three would otherwise leave servers/3
    // and servers/4 in the file.
    file.remove(QStringLiteral("servers"));
    file.setValue(QStringLiteral("servers/count"), int(servers.size()));
    for (int i = 0; i < servers.size(); ++i) {
        const OmServer &server = servers.at(i);
        // Only the name and the address: never the credentials.
        file.setValue(QStringLiteral("servers/%1").arg(i),
                      QStringLiteral("%1;%2").arg(server.name(), server.url().toString(QUrl::RemoveUserInfo)));
    }
    // Forces the write now, so that the status checked next covers it.
    file.sync();
    if (file.status() != QSettings::NoError) {
        qWarning("The global settings %s could not be saved", qPrintable(fileName()));
        StoreWrites::tellFailed(fileName(), file.status() == QSettings::AccessError ? tr("the file cannot be written")
                                                                                  : tr("the file is damaged"));
        return false;
    }
    StoreWrites::tellWritten(fileName());
    return true;
}

void GlobalSettings::addServer(const OmServer &server)
{
    OmServerList servers = valueAs<OmServerList>(Servers);
    servers.prepend(server);
    setValue(Servers, QVariant::fromValue(servers));
}
