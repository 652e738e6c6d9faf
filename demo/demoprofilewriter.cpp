/*
 * Adds or updates the demo servers in the client's profile and, where no windows are saved yet,
 * composes a first window as JSON. The client's configuration folder is renamed to this program's
 * own name for the duration, so that the profile classes find it, and is renamed back when the
 * loan object goes out of scope. In between, the profile is created if missing, loaded, changed
 * and saved. The server entry is settled before the window state, because the window refers to the
 * server by its id.
 */
#include "demoprofilewriter.h"

#include "democatalogue.h"
#include "model/groupcontent.h"
#include "model/omgroupref.h"
#include "profiles/profile.h"
#include "profiles/profilemanager.h"
#include "profiles/profilesettings.h"
#include "profiles/servers/omserver.h"
#include "profiles/servers/omserverlist.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The client keeps its profiles in a folder named after its program, and so does this writer:
// it works in its own folder, filled with the client's, and hands it back.
class ConfigFolderLoan
{
public:
    // The own folder takes the executable's base name: a program called omdemoprofile works in
    // .config/omdemoprofile, beside .config/omclient.
    explicit ConfigFolderLoan(const QString &home)
        : m_client(QDir(home).filePath(QStringLiteral(".config/omclient")))
        , m_own(QDir(home).filePath(QStringLiteral(".config/")
                                    + QFileInfo(QCoreApplication::applicationFilePath()).baseName()))
    {
        // Only the parent is made: the rename needs it, while creating the client's folder itself
        // would upset the existence tests below.
        QDir().mkpath(QFileInfo(m_client).path());
        // With only the client's folder present, it is renamed. With no client folder, the loan
        // holds too, and an own folder already there is used and handed over at the end. With both
        // present, the loan is refused, so neither overwrites the other.
        if (QFileInfo::exists(m_client) && !QFileInfo::exists(m_own))
            m_borrowed = QDir().rename(m_client, m_own);
        else
            m_borrowed = !QFileInfo::exists(m_client);
    }
    // Runs after success and failure alike. A refused loan moves nothing, and neither does a run
    // that left no own folder.
    ~ConfigFolderLoan()
    {
        if (m_borrowed && QFileInfo::exists(m_own))
            QDir().rename(m_own, m_client);
    }
    bool isBorrowed() const { return m_borrowed; }
    QString clientFolder() const { return m_client; }

private:
    QString m_client;
    QString m_own;
    bool m_borrowed = false;
};

} // namespace

bool DemoProfileWriter::write(QString *error)
{
    // Must outlive writeProfile(), whose profile manager and settings are locals and so are gone
    // before the folder is renamed back.
    const ConfigFolderLoan loan(m_options.home);
    if (!loan.isBorrowed()) {
        *error = QStringLiteral("%1 cannot be prepared: a folder of the same name is in the way")
                     .arg(loan.clientFolder());
        return false;
    }
    return writeProfile(error);
}

bool DemoProfileWriter::writeProfile(QString *error)
{
    ProfileManager profiles;
    const Profile profile(QString::fromLatin1(ProfileName));
    if (!profiles.contains(profile.name()) && !profiles.create(profile)) {
        *error = QStringLiteral("the profile %1 cannot be created").arg(profile.name());
        return false;
    }
    ProfileSettings store(profile.fileName());
    // Set ahead of load(), so that loading already has the profile's password.
    store.setPassword(profile.password());
    if (!store.load()) {
        *error = QStringLiteral("the profile %1 cannot be opened (is the client running?)").arg(profile.name());
        return false;
    }

    OmServerList servers = store.valueAs<OmServerList>(ProfileSettings::Servers);
    // The older server goes first because new entries are prepended: in an empty list the main
    // server, added second, ends up in front.
    if (m_options.oldSiteUrl.isValid())
        upsertServer(servers, DemoCatalogue::OldSiteName, m_options.oldSiteUrl);
    const OmServer server = upsertServer(servers, DemoCatalogue::ServerName, m_options.url);
    store.setValue(ProfileSettings::Servers, QVariant::fromValue(servers));

    // The mosaic and the hidden panels take effect only here; a profile with saved windows keeps
    // them as they are.
    if (store.valueAs<QByteArray>(ProfileSettings::SavedState).isEmpty())
        store.setValue(ProfileSettings::SavedState, windowState(server.id()));
    if (!store.save()) {
        *error = QStringLiteral("the profile %1 cannot be saved").arg(profile.name());
        return false;
    }
    return true;
}

OmServer DemoProfileWriter::upsertServer(OmServerList &servers, const QString &name, const QUrl &address) const
{
    QUrl url = address;
    url.setUserName(m_options.user);
    url.setPassword(m_options.password);
    // The name is the key, so a second run with another port changes the saved entry instead of
    // adding one. Starting from that entry keeps its id, by which saved windows refer to the
    // server.
    const int index = indexOfServerName(servers, name);
    OmServer server = index >= 0 ? servers.at(index) : OmServer();
    server.setName(name);
    server.setUrl(url);
    if (index >= 0)
        servers[index] = server;
    else
        servers.prepend(server);
    return server;
}

QByteArray DemoProfileWriter::windowState(const QUuid &serverId) const
{
    QJsonObject group;
    if (m_options.groupId > 0) {
        // A server mosaic is rebuilt from the server's own definition: its reference is enough.
        GroupContent content;
        content.setName(DemoCatalogue::group(m_options.groupId).name);
        content.setGroupRef(OmGroupRef(serverId, 0, m_options.groupId));
        group = QJsonObject{{"locked", false},
                            {"groupWidget", QJsonObject{{"content", content.toJson()}, {"ru", false},
                                                        {"cells", QJsonArray()}}}};
    }
    QJsonObject panel{{"treeHidden", m_options.panelsHidden}, {"eventHidden", m_options.panelsHidden},
                      {"selectionBarHidden", true}};
    // Without a mosaic the key is left out altogether, not written as an empty object.
    if (!group.isEmpty())
        panel.insert("group", group);
    QJsonObject window{{"currentIndex", 0}, {"windowState", 0},
                       {"tabs", QJsonArray{QJsonObject{{"serverId", serverId.toString()},
                                                       {"serverWidget", panel}}}}};
    return QJsonDocument(QJsonObject{{"windows", QJsonArray{window}}}).toJson(QJsonDocument::Indented);
}
