/*
 * Builds the content of a mosaic from a single object, a whole server mosaic or a bare layout, and
 * carries it to and from JSON and data streams. The single-object factories share oneCell and
 * differ in the name, the cell type and the value shown; those for cameras also bind the content
 * itself to the camera. Streams pass through SavedForms, and the reader given to it here still
 * understands the old binary form.
 */
#include "model/groupcontent.h"

#include "connection/omconnection.h"
#include "model/celloption.h"
#include "model/celltype.h"
#include "model/omcamera.h"
#include "model/omdatetimeref.h"
#include "model/omdevice.h"
#include "model/omgroup.h"
#include "model/omimageref.h"
#include "model/ommap.h"
#include "model/ommapref.h"
#include "model/omscreen.h"
#include "model/omscreenref.h"
#include "model/omwebsiteref.h"
#include "model/savedforms.h"
#include "profiles/entries/omdatetime.h"
#include "profiles/entries/omimage.h"
#include "profiles/entries/omwebsite.h"

#include <QDataStream>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// A server object without a connection has no root server: its reference then names only the
// object's number.
QUuid rootIdOf(const OmConnection *connection)
{
    return connection ? connection->rootId() : QUuid();
}

int nodeIdOf(const OmConnection *connection)
{
    return connection ? connection->nodeId() : 0;
}

} // namespace

// The grid {{0}} and the item's position 0 must agree, since the number in the grid is what ties a
// cell to its item.
GroupContent GroupContent::oneCell(const QString &name, int cellType, const QVariant &shown)
{
    LevelItem item;
    item.setPos(0);
    item.setOption(CellOption::Type, cellType);
    item.setOption(CellOption::Content, shown);
    Level level;
    level.addItem(item);

    GroupContent content;
    content.m_name = name;
    content.m_layout = Layout(QList<QList<int>>{{0}});
    content.m_levels = {level};
    return content;
}

GroupContent GroupContent::fromCamera(const OmCamera &camera, int cellType)
{
    GroupContent content = oneCell(camera.name(), cellType, QVariant::fromValue(camera.ref()));
    // The reference is held twice: the cell's copy says what is shown, this one makes
    // hasCameraRef() true and is what toJson writes as "cameraRef".
    content.m_cameraRef = camera.ref();
    return content;
}

GroupContent GroupContent::fromCameraRef(const OmCameraRef &ref, const QString &name, int cellType)
{
    GroupContent content = oneCell(name, cellType, QVariant::fromValue(ref));
    content.m_cameraRef = ref;
    return content;
}

GroupContent GroupContent::fromDevice(const OmDevice &device, int cellType)
{
    return oneCell(device.name(), cellType, QVariant::fromValue(device.ref()));
}

GroupContent GroupContent::fromScreen(const OmScreen &screen)
{
    const OmScreenRef ref(rootIdOf(screen.connection()), nodeIdOf(screen.connection()), screen.id());
    return oneCell(screen.name(), int(CellType::Screens), QVariant::fromValue(ref));
}

GroupContent GroupContent::fromMap(const OmMap &map, const OmCameraRef &camera)
{
    const OmMapRef ref(map.rootId(), map.nodeId(), map.uuid(), map.name());
    GroupContent content = oneCell(map.name(), int(CellType::Map), QVariant::fromValue(ref));
    if (!camera.isNull()) {
        // Level and item are copies, so the camera reaches the content only through setItem and
        // the assignment of the list after it; leave out either and the option is lost. A null
        // camera leaves the option unset.
        Level level = content.m_levels.first();
        LevelItem item = level.itemAt(0);
        item.setOption(CellOption::Camera, QVariant::fromValue(camera));
        level.setItem(0, item);
        content.m_levels = {level};
    }
    return content;
}

GroupContent GroupContent::fromWebsite(const OmWebsite &website)
{
    return oneCell(website.name, int(CellType::Website), QVariant::fromValue(OmWebsiteRef(website)));
}

GroupContent GroupContent::fromImage(const OmImage &image)
{
    return oneCell(image.name, int(CellType::File), QVariant::fromValue(OmImageRef(image)));
}

GroupContent GroupContent::fromDateTime(const OmDateTime &dateTime)
{
    return oneCell(dateTime.name, int(CellType::DateTime), QVariant::fromValue(OmDateTimeRef(dateTime)));
}

GroupContent GroupContent::fromFile(const QString &path)
{
    // Shares its cell type with fromImage. The value tells them apart: a plain path string here,
    // an OmImageRef there.
    return oneCell(QString(), int(CellType::File), path);
}

GroupContent GroupContent::fromGroup(const OmGroup &group)
{
    GroupContent content;
    content.m_name = group.name();
    content.m_layout = group.layout();
    content.m_levels = group.levels();
    content.m_groupRef = OmGroupRef(rootIdOf(group.connection()), nodeIdOf(group.connection()), group.id());
    content.m_pushMode = group.pushMode();
    return content;
}

GroupContent GroupContent::fromLayout(const Layout &layout)
{
    GroupContent content;
    // With no levels isEmpty() is true, even when isLayoutEmpty() is false.
    content.m_layout = layout;
    return content;
}

QJsonValue GroupContent::toJson() const
{
    QJsonObject object{{"name", m_name}, {"layout", m_layout.toJson()}};
    if (hasCameraRef())
        object.insert("cameraRef", m_cameraRef.toJson());
    // The push mode is written only beside a group reference; without one it does not survive
    // saving and loading.
    if (hasGroupRef()) {
        object.insert("groupRef", m_groupRef.toJson());
        object.insert("pushMode", m_pushMode);
    }
    QJsonArray levels;
    for (const Level &level : m_levels)
        levels.append(level.toJson());
    object.insert("levels", levels);
    return object;
}

void GroupContent::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    m_name = object.value("name").toString();
    // The test keeps an absent key from touching the reference. Reading into a used object can
    // thus leave its old camera or group in place; call clear() first for a fresh start.
    if (object.contains("cameraRef"))
        m_cameraRef.fromJson(object.value("cameraRef"));
    if (object.contains("groupRef")) {
        m_groupRef.fromJson(object.value("groupRef"));
        m_pushMode = object.value("pushMode").toBool(false);
    }
    m_layout.fromJson(object.value("layout"));
    // The levels are replaced, not added to, and a "levels" that is missing or no array leaves
    // none.
    m_levels.clear();
    const QJsonArray levels = object.value("levels").toArray();
    for (const QJsonValue &element : levels) {
        Level level;
        level.fromJson(element);
        m_levels.append(level);
    }
}

QDataStream &operator<<(QDataStream &stream, const GroupContent &content)
{
    return SavedForms::write(stream, content);
}

QDataStream &operator>>(QDataStream &stream, GroupContent &content)
{
    return SavedForms::readVersioned(stream, content, [&]() {
        // The old binary form: read into a copy so that a short or damaged stream leaves the
        // record as it was.
        GroupContent read = content;
        quint32 count = 0;
        // The order is fixed by data already saved: name, layout, number of levels, the levels,
        // then the camera and group references.
        stream >> read.m_name >> read.m_layout >> count;
        // The copy started with the record's own levels, which would otherwise stay in front of
        // those read.
        read.m_levels.clear();
        // A count beyond the data ends at the first failed level, so it cannot run away.
        for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
            Level level;
            stream >> level;
            // With a count of 5 and data for two levels, the third read fails and ends the loop.
            // The status stays failed through the references below, so the copy is dropped.
            if (stream.status() != QDataStream::Ok) {
                read.m_levels.clear();
                break;
            }
            read.m_levels.append(level);
        }
        stream >> read.m_cameraRef >> read.m_groupRef;
        // This form holds neither push mode nor player mode, so both keep the values the copy took
        // from the record.
        if (stream.status() == QDataStream::Ok)
            content = read;
    });
}

void registerGroupContentMetaType()
{
    qRegisterMetaType<GroupContent>("GroupContent");
}
