/*
 * Reads the screens of a Legacy server and assigns cameras or groups to them. fetch leads to
 * onFetchFinished, which replaces the held screens only when parse accepts the body; an empty
 * array is accepted and clears them. setScreen posts an assignment and does not touch the held
 * list itself.
 */
#include "model/legacyscreens.h"

#include "model/jsonnumber.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

LegacyScreens::LegacyScreens(OmConnection *connection, QObject *parent) : OmScreens(connection, parent) {}

void LegacyScreens::fetch()
{
    m_pending.send(connection(), QUrl(QStringLiteral("/lib/query.php?req=screens")),
                   this, &LegacyScreens::onFetchFinished);
}

bool LegacyScreens::parse(const QByteArray &body, OmScreenMap &screens) const
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return false;
    // An element that is not an object reads as one without fields, hence with id 0; a repeated id
    // keeps the last entry.
    for (const QJsonValue &value : document.array()) {
        const QJsonObject object = value.toObject();
        OmScreen screen(connection());
        screen.setId(JsonNumber::truncated(object.value("id_scr")));
        screen.setName(object.value("name").toString());
        screens.insert(screen.id(), screen);
    }
    return true;
}

void LegacyScreens::onFetchFinished()
{
    // A failed or garbled answer is no answer: the screens held stay as they are.
    OmScreenMap fresh;
    if (m_pending.finish(connection(), "screen", [&](const QByteArray &body) { return parse(body, fresh); }))
        replaceList(fresh);
}

void LegacyScreens::setScreen(int screenId, int serverId, int cameraId, int groupId)
{
    // Only integers are filled in, so the form body needs no escaping.
    const QByteArray body = QStringLiteral("req=screen&id=%1&srv=%2&cam=%3&grp=%4")
                                .arg(screenId).arg(serverId).arg(cameraId).arg(groupId).toLatin1();
    sendAssignment(QUrl(QStringLiteral("/lib/php/action.php")), body, QStringLiteral("POST"));
}
