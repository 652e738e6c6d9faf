/*
 * Reads the list of screens from the server and sends new assignments to it. fetch leads to
 * onFetchFinished, which passes the body and a ListSource to the reader, whose result goes to
 * takeList. parse calls the same static read at once. setScreen goes the other way and sends its
 * three ids as a form.
 */
#include "model/v1screens.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QUrlQuery>

namespace {

// An id of 0 counts as given; only a missing or null one leaves the reference of the screen unset.
bool isGiven(const QJsonValue &value)
{
    return !value.isUndefined() && !value.isNull();
}

} // namespace

V1Screens::V1Screens(OmConnection *connection, QObject *parent)
    : OmScreens(connection, parent),
      m_reader([this](const ScreenListReader::Result &result) { takeList(result, "screen"); })
{
}

void V1Screens::fetch()
{
    m_pending.send(connection(), QUrl(QStringLiteral("/api/v1/screens")),
                   this, &V1Screens::onFetchFinished);
}

bool V1Screens::parse(const QByteArray &body, OmScreenMap &screens) const
{
    return read(body, ListSource::of(connection()), screens);
}

bool V1Screens::read(const QByteArray &body, const ListSource &source, OmScreenMap &screens)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // The checks come before the loop, so a refused body leaves screens untouched.
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || !document.object().value("screens").isArray())
        return false;
    for (const QJsonValue &value : document.object().value("screens").toArray()) {
        const QJsonObject object = value.toObject();
        OmScreen screen(source.connection);
        screen.setId(object.value("id").toInt());
        screen.setName(object.value("name").toString());
        // On a node its own id counts, and the entry's serverId is ignored.
        const int serverId = source.isNode ? source.nodeId : object.value("serverId").toInt();
        if (isGiven(object.value("cameraId")))
            screen.setCameraRef(OmCameraRef(source.rootId, serverId, object.value("cameraId").toInt()));
        if (isGiven(object.value("groupId")))
            screen.setGroupRef(OmGroupRef(source.rootId, serverId, object.value("groupId").toInt()));
        screen.setDisplayCode(object.value("displayCode").toInt());
        screens.insert(screen.id(), screen);
    }
    return true;
}

void V1Screens::onFetchFinished()
{
    // A failed answer is no answer: the screens held stay as they are.
    QByteArray body;
    if (!m_pending.finishBody(connection(), "screen", body))
        return;
    // The held screens and the refusal text are not used: the screens are built anew, and a bad
    // body just yields false.
    readList(
        m_reader, body,
        [source = ListSource::of(connection())](const QByteArray &answer, const OmScreenMap &,
                                                OmScreenMap &fresh, QString &) {
            return read(answer, source, fresh);
        });
}

void V1Screens::setScreen(int screenId, int serverId, int cameraId, int groupId)
{
    QUrlQuery form;
    // All three ids go out each time, whichever of them changed. The fully encoded form is plain
    // ASCII, so toLatin1 loses nothing. Screen 4 is addressed as /api/v1/screens/4.
    form.addQueryItem(QStringLiteral("screen[serverId]"), QString::number(serverId));
    form.addQueryItem(QStringLiteral("screen[cameraId]"), QString::number(cameraId));
    form.addQueryItem(QStringLiteral("screen[groupId]"), QString::number(groupId));
    sendAssignment(QUrl(QStringLiteral("/api/v1/screens/%1").arg(screenId)),
                   form.toString(QUrl::FullyEncoded).toLatin1(), QStringLiteral("PUT"));
}
