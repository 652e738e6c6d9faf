#include "legacygroups.h"

#include "cameralistreply.h"
#include "omcameraref.h"
#include "omconnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkReply>

namespace {

// The script around the list: a fixed prefix and suffix.
constexpr int WrapperHead = 54;
constexpr int WrapperTail = 10;

QChar firstChar(const QJsonObject &object, const char *key)
{
    const QString text = object.value(QLatin1String(key)).toString();
    return text.isEmpty() ? QChar() : text.at(0);
}

} // namespace

LegacyGroups::LegacyGroups(OmConnection *connection, QObject *parent) : OmGroups(connection, parent) {}

void LegacyGroups::fetch()
{
    if (reply || !connection())
        return;
    reply = connection()->get("/lib/js/query.php?req=grps&_id=0");
    if (reply)
        connect(reply, &QNetworkReply::finished, this, &LegacyGroups::onFetchFinished);
}

bool LegacyGroups::parse(const QByteArray &body, OmGroupMap &groups) const
{
    if (body.size() <= WrapperHead + WrapperTail)
        return false;
    const QByteArray inner = body.mid(WrapperHead, body.size() - WrapperHead - WrapperTail);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(inner, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QUuid rootId = connection() ? connection()->rootId() : QUuid();
    const QJsonObject list = document.object();
    for (auto entry = list.begin(); entry != list.end(); ++entry) {
        const QJsonObject object = entry.value().toObject();
        OmGroup group(connection());
        group.setId(int(object.value("id_grp").toDouble()));
        group.setName(object.value("name").toString());
        group.setLayout(readLayout(int(object.value("cols").toDouble()), int(object.value("rows").toDouble()),
                                   object.value("layout").toArray()));
        for (const QJsonValue &levelValue : object.value("levels").toArray()) {
            const QJsonObject levelObject = levelValue.toObject();
            Level level;
            level.setName(levelObject.value("name").toString());
            level.setSeconds(levelObject.value("duration").toInt());
            for (const QJsonValue &elementValue : levelObject.value("elements").toArray()) {
                const QJsonObject element = elementValue.toObject();
                LevelItem item;
                const QChar type = firstChar(element, "type");
                const QChar mode = firstChar(element, "mode");
                const QVariant camera = QVariant::fromValue(
                    OmCameraRef(rootId, element.value("id_srv").toInt(), element.value("id_elt").toInt()));
                if (type == QLatin1Char('p')) {
                    item.setPos(element.value("position").toInt());
                    item.setOption(0, 5);
                    item.setOption(4, camera);
                } else if (type == QLatin1Char('c')) {
                    item.setPos(element.value("position").toInt());
                    if (mode == QLatin1Char('p'))
                        item.setOption(0, 3);
                    else if (mode == QLatin1Char('v'))
                        item.setOption(0, 1);
                    else if (mode == QLatin1Char('a'))
                        item.setOption(0, 2);
                    item.setOption(2, element.value("ratio").toBool());
                    item.setOption(4, camera);
                }
                level.addItem(item);
            }
            group.addLevel(level);
        }
        groups.insert(group.id(), group);
    }
    return true;
}

void LegacyGroups::onFetchFinished()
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
