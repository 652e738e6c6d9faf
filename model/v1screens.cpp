#include "v1screens.h"

#include "cameralistreply.h"
#include "omconnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QUrlQuery>

V1Screens::V1Screens(OmConnection *connection, QObject *parent) : OmScreens(connection, parent) {}

void V1Screens::fetch()
{
    if (reply || !connection())
        return;
    reply = connection()->get("/api/v1/screens");
    if (reply)
        connect(reply, &QNetworkReply::finished, this, &V1Screens::onFetchFinished);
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
        const int serverId = (con && !con->isMaster()) ? con->nodeId() : object.value("serverId").toInt();
        const QJsonValue cameraId = object.value("cameraId");
        if (!cameraId.isUndefined() && !cameraId.isNull())
            screen.setCameraRef(OmCameraRef(rootId, serverId, cameraId.toInt()));
        const QJsonValue groupId = object.value("groupId");
        if (!groupId.isUndefined() && !groupId.isNull())
            screen.setGroupRef(OmGroupRef(rootId, serverId, groupId.toInt()));
        screen.setDisplayCode(object.value("displayCode").toInt());
        screens.insert(screen.id(), screen);
    }
    return true;
}

void V1Screens::onFetchFinished()
{
    QNetworkReply *finished = reply;
    reply = nullptr;
    if (!finished)
        return;
    finished->deleteLater();
    QByteArray body;
    OmScreenMap fresh;
    // A failed or garbled answer is no answer: the screens held stay as they are.
    if (!CameraListReply::body(finished, body) || !parse(body, fresh)) {
        qWarning("Screen list of the server could not be read; keeping the screens held");
        return;
    }
    replaceScreens(fresh);
}

void V1Screens::setScreen(int screenId, int serverId, int cameraId, int groupId)
{
    if (!connection())
        return;
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("screen[serverId]"), QString::number(serverId));
    form.addQueryItem(QStringLiteral("screen[cameraId]"), QString::number(cameraId));
    form.addQueryItem(QStringLiteral("screen[groupId]"), QString::number(groupId));
    QNetworkReply *sent = connection()->request(QUrl(QStringLiteral("/api/v1/screens/%1").arg(screenId)),
                                                QStringLiteral("PUT"), form.toString(QUrl::FullyEncoded).toLatin1(),
                                                QString(), nullptr, nullptr);
    if (sent)
        connect(sent, &QNetworkReply::finished, sent, &QObject::deleteLater);
}
