#include "serverwidgettab.h"

#include "context.h"
#include "contextfactory.h"
#include "omserverlist.h"
#include "profilesettings.h"
#include "serverwidget.h"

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
    if (m_context)
        ContextFactory::instance()->unregisterTab(m_context->server().id(), this);
}

ServerWidgetTab *ServerWidgetTab::create(QWidget *parent)
{
    return new ServerWidgetTab(parent);
}

ServerWidgetTab *ServerWidgetTab::createForServer(const OmServer &server, QWidget *parent)
{
    ServerWidgetTab *tab = create(parent);
    tab->setServer(server);
    return tab;
}

void ServerWidgetTab::setServer(const OmServer &server)
{
    if (m_context)
        return;
    m_context = ContextFactory::instance()->context(server.id());
    if (!m_context)
        return;
    m_context->setServer(server);
    ContextFactory::instance()->registerTab(server.id(), this);
    connect(m_context.data(), &Context::serverChanged, this, &ServerTab::titleChanged);
    m_serverWidget = new ServerWidget(m_context);
    connect(m_serverWidget, &ServerWidget::contentChanged, this, &ServerTab::contentTitleChanged);
    connect(m_serverWidget, &ServerWidget::closeTabRequested, this, &ServerTab::closeTabRequested);
    m_layout->addWidget(m_serverWidget);
}

QJsonValue ServerWidgetTab::saveState() const
{
    if (!m_context)
        return QJsonObject();
    return QJsonObject({{QStringLiteral("serverId"), m_context->server().id().toString()},
                        {QStringLiteral("serverWidget"), m_serverWidget->saveState()}});
}

bool ServerWidgetTab::restoreState(const QJsonValue &state)
{
    const ProfileSettings *settings = ProfileSettings::current();
    const OmServerList servers = settings ? settings->valueAs<OmServerList>(ProfileSettings::Servers)
                                          : OmServerList();
    const QJsonObject object = state.toObject();
    QUuid id;
    if (object.contains(QStringLiteral("serverId"))) {
        id = QUuid::fromString(object.value(QStringLiteral("serverId")).toString());
        qDebug() << "ServerWidgetTab::restoreState serverId =" << id;
    } else {
        OmServer saved;
        saved.fromJson(object.value(QStringLiteral("server")));
        id = saved.id();
        qDebug() << "ServerWidgetTab::restoreState server.id =" << id;
    }
    const OmServer entry = serverValueById(servers, id);
    if (entry.isNull()) {
        qDebug() << "Error : serverId(" << id << ") not found in ServerList";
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

void ServerWidgetTab::setActive(bool active)
{
    if (m_serverWidget)
        m_serverWidget->setActive(active);
}
