#include "legacyscreens.h"

#include "cameralistreply.h"
#include "omconnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

LegacyScreens::LegacyScreens(OmConnection *connection, QObject *parent) : OmScreens(connection, parent) {}

void LegacyScreens::fetch()
{
    if (reply || !connection())
        return;
    reply = connection()->get("/lib/query.php?req=screens");
    if (reply)
        connect(reply, &QNetworkReply::finished, this, &LegacyScreens::onFetchFinished);
}

bool LegacyScreens::parse(const QByteArray &body, OmScreenMap &screens) const
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return false;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject object = value.toObject();
        OmScreen screen(connection());
        screen.setId(int(object.value("id_scr").toDouble()));
        screen.setName(object.value("name").toString());
        screens.insert(screen.id(), screen);
    }
    return true;
}

void LegacyScreens::onFetchFinished()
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

void LegacyScreens::setScreen(int screenId, int serverId, int cameraId, int groupId)
{
    if (!connection())
        return;
    const QByteArray body = QStringLiteral("req=screen&id=%1&srv=%2&cam=%3&grp=%4")
                                .arg(screenId).arg(serverId).arg(cameraId).arg(groupId).toLatin1();
    QNetworkReply *sent = connection()->request(QUrl(QStringLiteral("/lib/php/action.php")), QStringLiteral("POST"),
                                                body, QString(), nullptr, nullptr);
    if (sent)
        connect(sent, &QNetworkReply::finished, sent, &QObject::deleteLater);
}
