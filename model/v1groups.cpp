#include "v1groups.h"

#include "cameralistreply.h"
#include "omcameraref.h"
#include "omconnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QUrl>

namespace {

constexpr int FilePrefixLength = 7; // "videos:"

QChar firstChar(const QJsonObject &object, const char *key)
{
    const QString text = object.value(QLatin1String(key)).toString();
    return text.isEmpty() ? QChar() : text.at(0);
}

int streamIndex(int quality)
{
    if (quality <= 1)
        return 2;
    return quality == 2 ? 1 : 0;
}

} // namespace

V1Groups::V1Groups(OmConnection *connection, QObject *parent) : OmGroups(connection, parent) {}

QString V1Groups::apiPath() const
{
    return QStringLiteral("/api/v1/groups");
}

void V1Groups::fetch()
{
    if (reply || !connection())
        return;
    reply = connection()->get(QUrl(apiPath()));
    if (reply)
        connect(reply, &QNetworkReply::finished, this, &V1Groups::onFetchFinished);
}

bool V1Groups::parse(const QByteArray &body, OmGroupMap &groups) const
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || !document.object().value("groups").isArray())
        return false;
    OmConnection *con = connection();
    const QUuid rootId = con ? con->rootId() : QUuid();
    for (const QJsonValue &groupValue : document.object().value("groups").toArray()) {
        const QJsonObject object = groupValue.toObject();
        OmGroup group(con);
        group.setRows(object.value("rows").toInt());
        group.setCols(object.value("cols").toInt());
        group.setId(object.value("id").toInt());
        group.setName(object.value("name").toString());
        group.setDisplayCode(object.value("displayCode").toInt());
        group.setPushMode(object.value("pushMode").toBool());
        group.setFullScreen(object.value("fullScreen").toBool());
        group.setDefaultLevelDuration(object.value("defaultLevelDuration").toInt(10));
        group.setComments(object.value("comments").toString());
        group.setStayOnTop(object.value("stayOnTop").toBool());
        group.setLayout(readLayout(group.cols(), group.rows(), object.value("layout").toArray()));
        for (const QJsonValue &levelValue : object.value("levels").toArray()) {
            const QJsonObject levelObject = levelValue.toObject();
            Level level;
            level.setName(levelObject.value("name").toString());
            level.setSeconds(levelObject.value("duration").toInt());
            for (const QJsonValue &elementValue : levelObject.value("elements").toArray()) {
                const QJsonObject element = elementValue.toObject();
                const int node = (con && !con->isMaster()) ? con->nodeId() : element.value("serverId").toInt();
                const QVariant camera =
                    QVariant::fromValue(OmCameraRef(rootId, node, element.value("cameraId").toInt()));
                const QChar type = firstChar(element, "type");
                const QChar mode = firstChar(element, "mode");
                const QString url = element.value("url").toString();
                LevelItem item;
                item.setOption(5, !element.value("showMenu").toBool());
                if (type == QLatin1Char('p')) {
                    item.setPos(element.value("position").toInt());
                    item.setOption(0, 5);
                    item.setOption(4, camera);
                } else if (type == QLatin1Char('c')) {
                    item.setPos(element.value("position").toInt());
                    if (mode == QLatin1Char('p'))
                        item.setOption(0, 3);
                    else if (mode == QLatin1Char('v'))
                        item.setOption(0, group.pushMode() ? 11 : 1);
                    else if (mode == QLatin1Char('a'))
                        item.setOption(0, 2);
                    item.setOption(1, streamIndex(element.value("quality").toInt()));
                    item.setOption(2, element.value("keepRatio").toBool());
                    item.setOption(4, camera);
                } else if (type == QLatin1Char('f') && url.startsWith(QLatin1String("videos:"))) {
                    item.setPos(element.value("position").toInt());
                    item.setOption(0, 8);
                    item.setOption(2, element.value("keepRatio").toBool());
                    QUrl file = con ? con->server().url() : QUrl();
                    file.setUserInfo(QString());
                    file.setPath(QStringLiteral("/flash/videos/") + url.mid(FilePrefixLength), QUrl::DecodedMode);
                    item.setOption(4, file);
                }
                level.addItem(item);
            }
            group.addLevel(level);
        }
        groups.insert(group.id(), group);
    }
    return true;
}

void V1Groups::onFetchFinished()
{
    QNetworkReply *finished = reply;
    reply = nullptr;
    if (!finished)
        return;
    finished->deleteLater();
    QByteArray body;
    OmGroupMap fresh;
    // A failed or garbled answer is no answer: the groups held stay as they are.
    if (!CameraListReply::body(finished, body) || !parse(body, fresh)) {
        qWarning("Group list of the server could not be read; keeping the groups held");
        return;
    }
    replaceGroups(fresh);
}
