/*
 * Ties a tab to one server of the profile. setServer fetches the context for the server's id,
 * registers the tab with the factory and puts a ServerWidget into the layout. Until that succeeds
 * the tab is empty, and its title, user name and server are empty values. The context and the pane
 * are set in the same call, so a tab with a context also has a pane. A saved state is resolved
 * against the profile's current server list.
 */
#include "servertree/serverwidgettab.h"

#include "profiles/profilesettings.h"
#include "profiles/servers/omserverlist.h"
#include "servertree/serverwidget.h"
#include "session/context.h"
#include "session/contextfactory.h"

#include <QJsonObject>
#include <QVBoxLayout>

ServerWidgetTab::ServerWidgetTab(QWidget *parent) : ServerTab(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
}

ServerWidgetTab::~ServerWidgetTab()
{
    if (m_serverWidget) {
        m_layout->removeWidget(m_serverWidget);
        m_serverWidget->deleteLater();
    }
    // The id is read from the context, so the tab has to unregister before it gives up its
    // reference below.
    if (m_context)
        ContextFactory::instance()->unregisterTab(m_context->server().id(), this);
    m_context.reset();
}

ServerWidgetTab *ServerWidgetTab::create(QWidget *parent)
{
    return new ServerWidgetTab(parent);
}

// If the factory has no context for the id, the tab is still returned, but empty.
ServerWidgetTab *ServerWidgetTab::createForServer(const OmServer &server, QWidget *parent)
{
    ServerWidgetTab *tab = create(parent);
    tab->setServer(server);
    return tab;
}

QJsonValue ServerWidgetTab::saveState() const
{
    // The pane is used untested after this check, because setServer never leaves a context without
    // one.
    if (!m_context)
        return QJsonObject();
    return QJsonObject({{QStringLiteral("serverId"), m_context->server().id().toString()},
                        {QStringLiteral("serverWidget"), m_serverWidget->saveState()}});
}

bool ServerWidgetTab::restoreState(const QJsonValue &value)
{
    const ProfileSettings *profile = ProfileSettings::current();
    // Without a profile the list is empty, so no server is found and the restore fails.
    const OmServerList servers = profile ? profile->valueAs<OmServerList>(ProfileSettings::Servers) : OmServerList();
    const QJsonObject state = value.toObject();
    // Two forms are accepted: an id alone, as saveState writes it, or a whole record under
    // "server". The result tells whether the profile still has the server.
    if (state.contains(QStringLiteral("serverId"))) {
        const QUuid id(state.value(QStringLiteral("serverId")).toString());
        qDebug().noquote().nospace() << "ServerWidgetTab::restoreState serverId = " << id.toString();
        const OmServer entry = serverValueById(servers, id);
        if (entry.isNull()) {
            qDebug().noquote().nospace() << "Error : serverId(" << id.toString() << ") not found in ServerList";
            return false;
        }
        setServer(entry);
        return true;
    }
    // Only the id of the saved record is used. The tab gets the profile's entry, so a name or
    // address changed since the save takes effect.
    OmServer saved;
    saved.fromJson(state.value(QStringLiteral("server")));
    qDebug().noquote().nospace() << "ServerWidgetTab::restoreState server.id = " << saved.id().toString();
    if (!containsServerId(servers, saved.id())) {
        qDebug().noquote().nospace() << "Error : server not contains id(" << saved.id().toString() << ")";
        return false;
    }
    const OmServer entry = serverValueById(servers, saved.id());
    if (entry.isNull()) {
        qDebug().noquote().nospace() << "Error : id(" << saved.id().toString() << ") from server not found in ServerList";
        return false;
    }
    setServer(entry);
    return true;
}

QString ServerWidgetTab::title() const
{
    return m_context ? m_context->server().name() : QString();
}

QString ServerWidgetTab::userName() const
{
    // Percent codes are decoded for display: "front%20desk" in the address reads "front desk".
    return m_context ? m_context->server().url().userName(QUrl::FullyDecoded) : QString();
}

QString ServerWidgetTab::contentTitle() const
{
    return m_serverWidget ? m_serverWidget->contentTitle() : QString();
}

OmServer ServerWidgetTab::server() const
{
    return m_context ? m_context->server() : OmServer();
}

void ServerWidgetTab::setServer(const OmServer &server)
{
    // The first server stays for the life of the tab; later calls are ignored.
    if (m_context)
        return;
    m_context = ContextFactory::instance()->context(server.id());
    if (!m_context)
        return;
    // The record must be in the context before the pane is made, because the ServerWidget
    // constructor reads the stored tree width and console height from it.
    m_context->setServer(server);
    ContextFactory::instance()->registerTab(server.id(), this);
    // Connected after the record is set, so this tab does not report its own first setting as a
    // title change.
    connect(m_context.data(), &Context::serverChanged, this, &ServerTab::titleChanged);
    m_serverWidget = new ServerWidget(m_context);
    connect(m_serverWidget, &ServerWidget::contentChanged, this, &ServerTab::contentTitleChanged);
    connect(m_serverWidget, &ServerWidget::closeTabRequested, this, &ServerTab::closeTabRequested);
    // The pane was made without a parent; adding it to the layout makes it a child of the tab.
    m_layout->addWidget(m_serverWidget);
}

void ServerWidgetTab::setActive(bool active)
{
    // Does nothing while the tab has no pane.
    if (m_serverWidget)
        m_serverWidget->setActive(active);
}
