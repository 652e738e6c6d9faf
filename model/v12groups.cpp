/*
 * Creates, replaces and deletes groups on a v1.2 server and converts them to and from its JSON.
 * save() writes the whole group with toJson(), chooses between creating and replacing by the
 * group's id, and reads the stored group back from the answer. Errors reach the caller as a text
 * in the callback; an empty text with a group means that it was saved. Without a connection or a
 * sent request the callback runs before save() or remove() returns.
 */
#include "model/v12groups.h"

#include "connection/omconnection.h"
#include "connection/serverreply.h"
#include "core/utils.h"
#include "model/celloption.h"
#include "model/celltype.h"
#include "model/omcameraref.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QPointer>

namespace {

const QString FilePath = QStringLiteral("/flash/videos/");

// The numbers run against each other: stream 0 becomes quality 3, stream 1 becomes 2 and any other
// index 1.
int quality(int streamIndex)
{
    if (streamIndex == 0)
        return 3;
    return streamIndex == 1 ? 2 : 1;
}

// Every item of the level goes back, whatever the camera list holds at the moment: an element
// left out here would be erased on the server.
QJsonObject elementOf(const LevelItem &item)
{
    QJsonObject element;
    element.insert("position", item.pos());
    const int cellType = item.option(CellOption::Type).toInt();
    if (cellType == int(CellType::Video)) {
        const QString path = item.option(CellOption::Content).toUrl().path(QUrl::FullyDecoded);
        // A video outside the folder goes back with its position only, which keeps its place in
        // the level.
        if (!path.startsWith(FilePath))
            return element;
        element.insert("type", "f");
        // The folder prefix is swapped for the server's own: "/flash/videos/intro.mp4" becomes
        // "videos:intro.mp4".
        element.insert("url", QStringLiteral("videos:") + path.mid(FilePath.size()));
        element.insert("keepRatio", item.option(CellOption::KeepRatio).toBool());
        return element;
    }
    const QVariant content = item.option(CellOption::Content);
    // Content of another kind counts as a null camera, and the element then holds nothing but its
    // position.
    const OmCameraRef camera = content.canConvert<OmCameraRef>() ? content.value<OmCameraRef>() : OmCameraRef();
    if (camera.isNull())
        return element;
    element.insert("serverId", camera.nodeId());
    element.insert("cameraId", camera.cameraId());
    element.insert("keepRatio", item.option(CellOption::KeepRatio).toBool());
    element.insert("quality", quality(item.option(CellOption::Stream).toInt()));
    // The cell stores whether the menu is hidden and the server wants to know whether it is shown,
    // hence the negation.
    element.insert("showMenu", !item.option(CellOption::HideMenu).toBool());
    switch (cellType) {
    case int(CellType::Live):
    case int(CellType::Group): // push mode: the server keeps the mode in the group, the element stays live
        element.insert("type", "c");
        element.insert("mode", "v");
        break;
    case int(CellType::Alarm):
        element.insert("type", "c");
        element.insert("mode", "a");
        break;
    case int(CellType::Replay):
        element.insert("type", "c");
        element.insert("mode", "p");
        break;
    case int(CellType::Records):
        element.insert("type", "p");
        break;
    // Other cell types keep their camera fields but get no type or mode.
    default:
        break;
    }
    return element;
}

} // namespace

V12Groups::V12Groups(OmConnection *connection, QObject *parent) : V1Groups(connection, parent) {}

QString V12Groups::apiPath() const
{
    return QStringLiteral("/api/v1.2/groups");
}

QUrl V12Groups::groupUrl(const OmGroup &group) const
{
    // Starts from the virtual apiPath(), so a subclass with another path gets matching group URLs.
    // Group 12 gives "/api/v1.2/groups/12".
    QUrl url(apiPath());
    url.setPath(url.path() + QLatin1Char('/') + QString::number(group.id()), QUrl::DecodedMode);
    return url;
}

QByteArray V12Groups::toJson(const OmGroup &group) const
{
    QJsonObject object;
    object.insert("name", group.name());
    object.insert("pushMode", group.pushMode());
    object.insert("rows", group.rows());
    object.insert("cols", group.cols());
    object.insert("fullScreen", group.fullScreen());
    object.insert("stayOnTop", group.stayOnTop());
    object.insert("comments", group.comments());
    object.insert("defaultLevelDuration", group.defaultLevelDuration());
    // Both numbers count as unset at 0 or below and are then left out; a new group therefore goes
    // out without an id.
    if (group.displayCode() > 0)
        object.insert("displayCode", group.displayCode());
    if (group.id() > 0)
        object.insert("id", group.id());
    QJsonArray levels;
    for (const Level &level : group.levels()) {
        QJsonObject levelObject;
        levelObject.insert("duration", level.seconds());
        levelObject.insert("name", level.name());
        QJsonArray elements;
        // Elements follow the item index, while the place in the view travels in each element's
        // "position".
        for (int index = 0; index < level.count(); ++index)
            elements.append(elementOf(level.itemAt(index)));
        levelObject.insert("elements", elements);
        levels.append(levelObject);
    }
    object.insert("levels", levels);
    const Layout layout = group.layout();
    // The grid is a list of rows, top row first: a layout 3 wide and 2 high gives two arrays of
    // three cells.
    QJsonArray grid;
    for (int y = 0; y < layout.height(); ++y) {
        QJsonArray row;
        for (int x = 0; x < layout.width(); ++x)
            row.append(layout.cell(x, y));
        grid.append(row);
    }
    object.insert("layout", grid);
    return QByteArray("{\"group\":") + QJsonDocument(object).toJson(QJsonDocument::Compact) + "}";
}

// Reads the group's basic fields; levels, layout and comments are not taken from the object. A
// missing number becomes 0, so an object without an id yields a group with id 0, which save()
// relies on to spot an unconfirmed group.
OmGroup V12Groups::groupFromJson(const QJsonObject &object) const
{
    OmGroup group(connection());
    group.setId(object.value("id").toInt());
    group.setName(object.value("name").toString());
    group.setPushMode(object.value("pushMode").toBool());
    group.setRows(object.value("rows").toInt());
    group.setCols(object.value("cols").toInt());
    group.setStayOnTop(object.value("stayOnTop").toBool());
    group.setDisplayCode(object.value("displayCode").toInt());
    return group;
}

OmGroup V12Groups::groupFromReply(const QByteArray &body) const
{
    return groupFromJson(jsonObject(body).value("group").toObject());
}

void V12Groups::save(const OmGroup &group, QObject *context, SaveCallback callback)
{
    if (!connection()) {
        callback(OmGroup(nullptr), tr("Not connected to the server."));
        return;
    }
    // A positive id means that the server already knows the group: it is replaced with "put" at
    // its own URL. Otherwise "post" to the list's URL creates it.
    const bool replace = group.id() > 0;
    QNetworkReply *reply = connection()->request(replace ? groupUrl(group) : QUrl(apiPath()),
                                                 replace ? QStringLiteral("put") : QStringLiteral("post"),
                                                 toJson(group), QStringLiteral("application/json"), nullptr, nullptr);
    if (!reply) {
        callback(OmGroup(nullptr), ServerReply::notSentText());
        return;
    }
    // The context may outlive this collection, so the lambda holds it by QPointer and not as a
    // bare this.
    const QPointer<V12Groups> self(this);
    ServerReply::whenFinished(reply, context, [self, callback](const ServerReply::Answer &answer) {
        if (!answer.ok()) {
            callback(OmGroup(nullptr), answer.error);
            return;
        }
        // The group is read back for the collection's connection; gone with it, nothing was confirmed.
        if (!self) {
            callback(OmGroup(nullptr), tr("The connection to the server was closed."));
            return;
        }
        // Without the group the server stored, the caller would create a duplicate on its next save.
        const QJsonObject saved = jsonObject(answer.body).value("group").toObject();
        const OmGroup result = self->groupFromJson(saved);
        // Two cases count as unconfirmed: no "group" object in the answer, and one whose id is
        // missing, zero or negative.
        if (saved.isEmpty() || result.id() <= 0) {
            callback(OmGroup(nullptr), tr("The server did not confirm the saved group."));
            return;
        }
        callback(result, QString());
    });
}

void V12Groups::remove(const OmGroup &group, QObject *context, RemoveCallback callback)
{
    if (!connection()) {
        callback(tr("Not connected to the server."));
        return;
    }
    QNetworkReply *reply = connection()->request(groupUrl(group), QStringLiteral("delete"), QByteArray(), QString(), nullptr, nullptr);
    if (!reply) {
        callback(ServerReply::notSentText());
        return;
    }
    ServerReply::whenFinished(reply, context, [callback](const ServerReply::Answer &answer) {
        // Nothing is read back after a delete, so the error text is the whole result and this
        // collection need not exist any more.
        callback(answer.error);
    });
}
