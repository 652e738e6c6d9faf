/*
 * Translates folders between the server's JSON and OmSelection values and sends changes to them.
 * Reading goes from setData through parseSelection to readItems, which comes back to itself
 * through parseFolder for folders inside folders; writing mirrors this with requestBody,
 * itemsToJson and folderToJson. The outcome of a change reaches the caller's callback as an error
 * text, and m_values stays as it is until setData brings a new list. Both directions must agree on
 * the type words and keys, so a new kind of item needs a branch in each.
 */
#include "model/v12selections.h"

#include "connection/omconnection.h"
#include "connection/serverreply.h"
#include "core/utils.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

// A missing key or a value that is not a number gives 0: an id sent as the text "7" reads as 0.
int number(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toInt();
}

// Writes the items grouped by kind, cameras first and nested folders last, since OmSelectionItems
// keeps one list per kind: items read as map, camera, map are written as camera, map, map.
// Cameras, groups and screens are identified by a number under "id", devices and maps by a text
// under "uuid". The root id is not written; readItems supplies it from the connection.
QJsonArray itemsToJson(const OmSelectionItems &items)
{
    QJsonArray array;
    for (const OmCameraRef &ref : items.cameras)
        array.append(QJsonObject{{"type", "camera"}, {"serverId", ref.nodeId()}, {"id", ref.cameraId()}});
    for (const OmDeviceRef &ref : items.devices)
        array.append(QJsonObject{{"type", "device"},
                                 {"serverId", ref.nodeId()},
                                 {"uuid", ref.deviceId().toString(QUuid::WithBraces)}});
    for (const OmGroupRef &ref : items.groups)
        array.append(QJsonObject{{"type", "group"}, {"serverId", ref.nodeId()}, {"id", ref.groupId()}});
    for (const OmMapRef &ref : items.maps)
        array.append(QJsonObject{{"type", "map"}, {"serverId", ref.nodeId()}, {"uuid", ref.mapId()}});
    for (const OmScreenRef &ref : items.screens)
        array.append(QJsonObject{{"type", "screen"}, {"serverId", ref.nodeId()}, {"id", ref.screenId()}});
    // folderToJson calls this function again for the nested folder's items, and the recursion ends
    // at a folder that holds no folders.
    for (const OmSelectionFolder &folder : items.folders)
        array.append(V12Selections::folderToJson(folder));
    return array;
}

} // namespace

V12Selections::V12Selections(OmConnection *connection, QObject *parent)
    : OmSelections(connection, parent)
{
}

QUrl V12Selections::apiPath() const { return QUrl(QStringLiteral("/api/v1.2/folders")); }

QUrl V12Selections::selectionUrl(const OmSelection &selection) const
{
    QUrl url = apiPath();
    url.setPath(url.path() + QLatin1Char('/') + selection.uuid);
    return url;
}

void V12Selections::readItems(const QJsonValue &items, OmSelectionItems &into) const
{
    // An item names its node but not its root, so the references get the root id of this
    // connection, or a null uuid when there is no connection.
    const QUuid root = connection() ? connection()->rootId() : QUuid();
    // A value that is not an array gives no items, and an item whose type matches none of the six
    // words is skipped. Items are appended, so whatever into already holds stays in front.
    for (const QJsonValue &value : items.toArray()) {
        const QJsonObject item = value.toObject();
        const QString type = item.value(QLatin1String("type")).toString();
        const int node = number(item, "serverId");
        if (type == QLatin1String("camera"))
            into.cameras.append(OmCameraRef(root, node, number(item, "id")));
        else if (type == QLatin1String("device"))
            into.devices.append(
                OmDeviceRef(root, node, QUuid(item.value(QLatin1String("uuid")).toString())));
        else if (type == QLatin1String("group"))
            into.groups.append(OmGroupRef(root, node, number(item, "id")));
        else if (type == QLatin1String("map"))
            into.maps.append(
                OmMapRef(root, node, item.value(QLatin1String("uuid")).toString(), QString()));
        else if (type == QLatin1String("screen"))
            into.screens.append(OmScreenRef(root, node, number(item, "id")));
        else if (type == QLatin1String("folder"))
            into.folders.append(parseFolder(item));
    }
}

OmSelectionFolder V12Selections::parseFolder(const QJsonObject &object) const
{
    OmSelectionFolder folder(object.value(QLatin1String("name")).toString(),
                             number(object, "weight"));
    readItems(object.value(QLatin1String("items")), folder.items);
    return folder;
}

OmSelection V12Selections::parseSelection(const QJsonObject &object) const
{
    OmSelection selection;
    // The rule arrives as a whole object under "regex", whereas requestBody sends only its number,
    // under "regexId".
    selection.regexp = OmRegExp::fromJson(object.value(QLatin1String("regex")));
    selection.uuid = object.value(QLatin1String("uuid")).toString();
    selection.name = object.value(QLatin1String("name")).toString();
    selection.weight = number(object, "weight");
    // A missing or unreadable time gives an invalid QDateTime, which a user of the field has to
    // expect.
    selection.updated = QDateTime::fromString(object.value(QLatin1String("updated")).toString(),
                                              Qt::ISODateWithMs);
    readItems(object.value(QLatin1String("items")), selection.items);
    return selection;
}

QJsonObject V12Selections::folderToJson(const OmSelectionFolder &folder)
{
    return QJsonObject{{"type", "folder"},
                       {"name", folder.name},
                       {"weight", folder.weight},
                       {"items", itemsToJson(folder.items)}};
}

QByteArray V12Selections::requestBody(const OmSelection &selection)
{
    // The uuid is not part of the body; update carries it in the address. A negative rule id is
    // sent as 0, so -1 becomes 0 while 7 stays 7.
    const QJsonObject folder{{"name", selection.name},
                             {"regexId", qMax(0, selection.regexp.id)},
                             {"weight", selection.weight},
                             {"items", itemsToJson(selection.items)}};
    return QJsonDocument(QJsonObject{{"folder", folder}}).toJson(QJsonDocument::Compact);
}

// Shared by add, update and updateWeights, which differ in address, method, body and the status
// that counts as success: 201, 200 and 204.
void V12Selections::send(const QUrl &url, const QString &method, const QByteArray &body,
                         int successStatus, QObject *context, const ErrorCallback &done)
{
    QNetworkReply *reply = connection()->request(url, method, body,
                                                 QStringLiteral("application/json"), nullptr,
                                                 nullptr);
    if (!reply) {
        answerLater(context, done, ServerReply::notSentText());
        return;
    }
    // done is captured by value because the answer comes after this function has returned and the
    // caller's reference may be gone.
    ServerReply::whenFinished(reply, context, [done](const ServerReply::Answer &answer) {
        if (done)
            done(answer.error);
    }, successStatus);
}

void V12Selections::answerLater(QObject *context, const ErrorCallback &done, const QString &error)
{
    ServerReply::answerLater(this, context, [done, error] {
        if (done)
            done(error);
    });
}

void V12Selections::add(const OmSelection &selection, QObject *context, const ErrorCallback &done)
{
    send(apiPath(), QStringLiteral("POST"), requestBody(selection), 201, context, done);
}

void V12Selections::update(const OmSelection &selection, QObject *context,
                           const ErrorCallback &done)
{
    // A change without identifier would address the whole collection.
    if (selection.uuid.isEmpty()) {
        answerLater(context, done, noIdentifierText());
        return;
    }
    send(selectionUrl(selection), QStringLiteral("PUT"), requestBody(selection), 200, context,
         done);
}

void V12Selections::remove(const OmSelection &selection, QObject *context,
                           const ErrorCallback &done)
{
    // A delete without identifier would address the whole collection.
    if (selection.uuid.isEmpty()) {
        answerLater(context, done, noIdentifierText());
        return;
    }
    // Does not go through send, which would label the request as JSON: a delete has neither body
    // nor content type. No success status is named either, so the default of whenFinished applies.
    QNetworkReply *reply = connection()->request(selectionUrl(selection), QStringLiteral("delete"),
                                                 QByteArray(), QString(), nullptr, nullptr);
    if (!reply) {
        answerLater(context, done, ServerReply::notSentText());
        return;
    }
    ServerReply::whenFinished(reply, context, [done](const ServerReply::Answer &answer) {
        if (done)
            done(answer.error);
    });
}

// Sends the weights as they stand in the given selections, so the caller sets them before the
// call. Folders a and b with weights 0 and 1 give a "folders" array of two objects, a with 0 and b
// with 1; names and items are not sent.
void V12Selections::updateWeights(const QList<OmSelection> &selections, QObject *context,
                                  const ErrorCallback &done)
{
    // Nothing to reorder: the caller is answered as after a successful reorder.
    if (selections.isEmpty()) {
        answerLater(context, done, QString());
        return;
    }
    QJsonArray folders;
    for (const OmSelection &selection : selections)
        folders.append(QJsonObject{{"uuid", selection.uuid}, {"weight", selection.weight}});
    const QByteArray body =
        QJsonDocument(QJsonObject{{"folders", folders}}).toJson(QJsonDocument::Compact);
    send(apiPath(), QStringLiteral("PATCH"), body, 204, context, done);
}

QString V12Selections::noIdentifierText() { return tr("The folder has no identifier."); }

void V12Selections::setData(const QByteArray &body)
{
    const QJsonArray folders = jsonObject(body).value(QLatin1String("folders")).toArray();
    // The check has to come before the clear, or a refused list would cost the folders held. A
    // list of 1000 passes, one of 1001 is refused.
    if (folders.size() > MaxFolders) {
        qWarning("[%s] The server sent %lld folders, more than the %d a server may hold: the "
                 "list is refused and the folders held stay.",
                 connection() ? qUtf8Printable(connection()->server().name()) : "",
                 static_cast<long long>(folders.size()), MaxFolders);
        return;
    }
    m_values.clear();
    for (const QJsonValue &value : folders) {
        // Only a folder object is a folder: any other value would read as an empty one.
        if (value.isObject())
            m_values.append(parseSelection(value.toObject()));
    }
    m_lastUpdate = QDateTime::currentDateTime();
    // The sort is stable, so folders that compare equal keep the order in which the server sent
    // them. It has to precede updated(), whose receivers would otherwise read an unsorted list.
    std::stable_sort(m_values.begin(), m_values.end());
    emit updated();
}
