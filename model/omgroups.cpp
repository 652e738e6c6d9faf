/*
 * Turns the server's JSON into layouts and levels, and supplies the refusals given by a collection
 * that is not editable. readLevels hands each element to a reader passed in by its caller; such a
 * reader can use readCameraElement and handle the types that it leaves alone. Missing JSON members
 * raise no error but read as 0, empty text or an empty array.
 */
#include "model/omgroups.h"

#include "model/celloption.h"
#include "model/celltype.h"

#include <QCoreApplication>
#include <QJsonObject>

namespace {

void registerOmGroupsMetaType()
{
    qRegisterMetaType<OmGroups *>("OmGroups*");
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerOmGroupsMetaType)

OmGroups::OmGroups(OmConnection *connection, QObject *parent)
    : QObject(parent), OmKeyedCollection(connection)
{
}

void OmGroups::save(const OmGroup &, QObject *, SaveCallback callback)
{
    // Runs before save returns, so the caller must be ready for it by then, and the callback must
    // be set.
    callback(OmGroup(nullptr), tr("This server does not keep mosaics made by the client."));
}

void OmGroups::remove(const OmGroup &, QObject *, RemoveCallback callback)
{
    callback(tr("This server does not keep mosaics made by the client."));
}

OmGroups *OmGroups::collectionOf(OmConnection *node) const
{
    return node->groups();
}

Layout OmGroups::readLayout(int cols, int rows, const QJsonArray &grid)
{
    if (cols < 0 || rows < 0 || cols > Layout::MaxSide || rows > Layout::MaxSide)
        return Layout();
    Layout layout(cols, rows);
    // The outer index is the row: [[0, 0], [1, 2]] puts 1 at x 0, y 1 and 2 at x 1, y 1.
    for (int y = 0; y < grid.size(); ++y) {
        const QJsonArray row = grid.at(y).toArray();
        for (int x = 0; x < row.size(); ++x)
            layout.set(x, y, row.at(x).toInt());
    }
    layout.update();
    return layout;
}

QChar OmGroups::firstChar(const QJsonObject &object, const char *key)
{
    const QString text = object.value(QLatin1String(key)).toString();
    // Tested first because at(0) is not allowed on an empty string.
    return text.isEmpty() ? QChar() : text.at(0);
}

QChar OmGroups::readCameraElement(const QJsonObject &element, const QVariant &camera, int liveType,
                                  LevelItem &item)
{
    const QChar type = firstChar(element, "type");
    // For any other type, or a missing one, item is returned untouched.
    if (type != QLatin1Char('p') && type != QLatin1Char('c'))
        return type;
    item.setPos(element.value("position").toInt());
    item.setOption(CellOption::Content, camera);
    if (type == QLatin1Char('p')) {
        item.setOption(CellOption::Type, int(CellType::Records));
        return type;
    }
    // Only type c gets this far. An unknown mode leaves the cell type as it was, with position and
    // camera already set.
    const QChar mode = firstChar(element, "mode");
    if (mode == QLatin1Char('p'))
        item.setOption(CellOption::Type, int(CellType::Replay));
    else if (mode == QLatin1Char('v'))
        item.setOption(CellOption::Type, liveType);
    else if (mode == QLatin1Char('a'))
        item.setOption(CellOption::Type, int(CellType::Alarm));
    return type;
}

QList<Level> OmGroups::readLevels(const QJsonArray &levels, const ElementReader &readElement)
{
    QList<Level> read;
    for (const QJsonValue &levelValue : levels) {
        const QJsonObject levelObject = levelValue.toObject();
        Level level;
        level.setName(levelObject.value("name").toString());
        level.setSeconds(levelObject.value("duration").toInt());
        // A level without elements is still kept, with no items, so the positions of later levels
        // do not shift.
        for (const QJsonValue &element : levelObject.value("elements").toArray())
            level.addItem(readElement(element.toObject()));
        read.append(level);
    }
    return read;
}

void mergeGroupMaps(const OmGroupMap &held, const OmGroupMap &fresh, OmGroupMap &added,
                    OmGroupMap &updated, OmGroupMap &removed)
{
    mergeKeyedMaps(held, fresh, added, updated, removed);
}
