#include "model/v1screens.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QUrlQuery>

namespace {

bool isGiven(const QJsonValue &value)
{
    return !value.isUndefined() && !value.isNull();
}

} // namespace

V1Screens::V1Screens(OmConnection *connection, QObject *parent) : OmScreens(connection, parent) {}

void V1Screens::fetch()
{
    if (QNetworkReply *sent = m_pending.send(connection(), QUrl(QStringLiteral("/api/v1/screens"))))
        connect(sent, &QNetworkReply::finished, this, &V1Screens::onFetchFinished);
}

bool V1Screens::parse(const QByteArray &body, OmScreenMap &screens) const
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || !document.object().value("screens").isArray())
        return false;
    OmConnection *con = connection();
    const QUuid rootId = con ? con->rootId() : QUuid();
    for (const QJsonValue &value : document.object().value("screens").toArray()) {
        const QJsonObject object = value.toObject();
        OmScreen screen(con);
        screen.setId(object.value("id").toInt());
        screen.setName(object.value("name").toString());
        // A node connection answers for its own node, whatever the element names.
        const int serverId = (con && !con->isMaster()) ? con->nodeId() : object.value("serverId").toInt();
        if (isGiven(object.value("cameraId")))
            screen.setCameraRef(OmCameraRef(rootId, serverId, object.value("cameraId").toInt()));
        if (isGiven(object.value("groupId")))
            screen.setGroupRef(OmGroupRef(rootId, serverId, object.value("groupId").toInt()));
        screen.setDisplayCode(object.value("displayCode").toInt());
        screens.insert(screen.id(), screen);
    }
    return true;
}

void V1Screens::onFetchFinished()
{
    // A failed or garbled answer is no answer: the screens held stay as they are.
    OmScreenMap fresh;
    if (m_pending.finish(connection(), "screen", [&](const QByteArray &body) { return parse(body, fresh); }))
        replaceScreens(fresh);
}

void V1Screens::setScreen(int screenId, int serverId, int cameraId, int groupId)
{
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("screen[serverId]"), QString::number(serverId));
    form.addQueryItem(QStringLiteral("screen[cameraId]"), QString::number(cameraId));
    form.addQueryItem(QStringLiteral("screen[groupId]"), QString::number(groupId));
    sendAssignment(QUrl(QStringLiteral("/api/v1/screens/%1").arg(screenId)),
                   form.toString(QUrl::FullyEncoded).toLatin1(), QStringLiteral("PUT"));
}
