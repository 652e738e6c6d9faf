/*
 * Turns a map's JSON into the items of a view's scene and back. read() empties the scene, then
 * builds the backgrounds and the items; loadElement() decides whether an element becomes an item,
 * and what it turns down is stored and appended again on writing. The cameraMap flag chooses
 * between scene units and fractions of camRect in both directions, so it and mapRef have to be set
 * before read(). On a plan map writing also moves the scene's items, so writeItems() and
 * writeBackgrounds() need the same origin, taken before either runs.
 */
#include "maps/mapdocument.h"

#include "connection/omconnection.h"
#include "maps/mapbackgrounditem.h"
#include "maps/mapcameraangleitem.h"
#include "maps/mapcameraitem.h"
#include "maps/mapcameraptzpresetitem.h"
#include "maps/mapcommanditem.h"
#include "maps/mapgroupitem.h"
#include "maps/mapmapitem.h"
#include "maps/mapscreenitem.h"
#include "maps/mapview.h"
#include "model/omcameras.h"
#include "model/omcommands.h"
#include "model/omgroups.h"
#include "model/ommaps.h"
#include "model/omscreens.h"
#include "session/context.h"

#include <QBuffer>
#include <QDebug>
#include <QGraphicsScene>
#include <QImage>

#include <cmath>

namespace {

// What an item keeps of its element: the presets of a camera that matched nothing, and the
// Base64 text of a loaded background.
constexpr int KeptPresetsKey = 1;
constexpr int ImageTextKey = 2;

const QString keyType = QStringLiteral("type");
const QString keyProperties = QStringLiteral("properties");
const QString keyId = QStringLiteral("id");
const QString keyNode = QStringLiteral("node");
const QString keyItems = QStringLiteral("items");
const QString keyPosX = QStringLiteral("posX");
const QString keyPosY = QStringLiteral("posY");
const QString keyWidth = QStringLiteral("width");
const QString keyHeight = QStringLiteral("height");
const QString keyZ = QStringLiteral("zIndex");
const QString keyImage = QStringLiteral("image");

// A number of the document as a size or place in pixels: nothing that cannot be drawn.
int pixels(double value)
{
    // NaN and infinity become 0. The clamp has to come before the cast, since converting a double
    // outside the range of int is undefined: 3e9 becomes 10000000, and -2.7 becomes -2.
    if (!std::isfinite(value))
        return 0;
    return int(qBound(-1e7, value, 1e7));
}

// JSON cannot hold NaN or infinity, so computed values pass through here before they are written.
double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// The fallback stands in for a missing key, a value of another type and a number that is not
// finite; a string such as "12" is not converted.
double number(const QJsonObject &element, const QString &key, double fallback)
{
    const QJsonValue value = element.value(key);
    return value.isDouble() && std::isfinite(value.toDouble()) ? value.toDouble() : fallback;
}

} // namespace

MapDocument::MapDocument(MapView *view) : m_view(view) {}

// Both sides serve as divisors when fractions are written, hence strictly above zero. A NaN side
// fails the comparison too.
bool MapDocument::validCamRect() const
{
    return camRect.width() > 0 && camRect.height() > 0 && std::isfinite(camRect.width())
           && std::isfinite(camRect.height());
}

int MapDocument::read(const QJsonObject &map)
{
    m_view->clearItems();
    // Elements kept from the map read before would otherwise be written into this one.
    m_keptItems = QJsonArray();
    m_keptBackgrounds = QJsonArray();
    loadBackgrounds(map.value(QStringLiteral("backgrounds")).toArray());
    const QJsonArray items = map.value(keyItems).toArray();
    loadItems(items, nullptr);
    return int(items.size());
}

void MapDocument::loadBackgrounds(const QJsonArray &backgrounds)
{
    for (const QJsonValue &value : backgrounds) {
        const QJsonObject element = value.toObject();
        const QString text = element.value(keyImage).toString();
        if (text.isEmpty())
            continue;
        const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
        const QImage image = QImage::fromData(bytes);
        if (image.isNull()) {
            // Kept as it came: it goes back to the server at the next save.
            qWarning() << "Invalid image format";
            m_keptBackgrounds.append(element);
            continue;
        }
        auto *item = new MapBackgroundItem(m_view->context(), m_view->renderer(), image);
        // The type is found from the decoded bytes, not read from the document; writeBackgrounds()
        // picks the output format by it.
        item->mimeType = m_mimes.mimeTypeForData(bytes);
        // The source text stays with the item, so that a picture in a format imageFormatFor() does
        // not name, such as GIF, can be written back unchanged.
        item->setData(ImageTextKey, text);
        readItemGeometry(item, element);
        m_view->addMapItem(item, true);
    }
}

// With the map and the connection both on node 0, "7" gives 7, an empty text gives 0 and "x" gives
// -1, which makes loadElement() refuse the element. For a map on node 3 the text is ignored and
// the result is 3.
int MapDocument::readNode(const QString &node) const
{
    OmConnection *connection = m_view->context() ? m_view->context()->connection() : nullptr;
    // Only a map stored on the master names the node of each object.
    if (connection && mapRef.nodeId() == connection->nodeId() && !node.isEmpty()) {
        bool ok = false;
        const int value = node.toInt(&ok);
        return ok ? value : -1;
    }
    return mapRef.nodeId();
}

// Runs for the top level with no parent, and again from loadCameraProperties() for the elements
// nested in a camera. What loadElement() refuses goes to m_keptItems at the top level, or into the
// camera item's own data, so that it is written back in the right place.
void MapDocument::loadItems(const QJsonArray &items, MapCameraItem *parent)
{
    QJsonArray keptPresets = parent ? parent->data(KeptPresetsKey).toJsonArray() : QJsonArray();
    for (const QJsonValue &value : items) {
        const QJsonObject element = value.toObject();
        if (loadElement(element, parent))
            continue;
        if (parent)
            keptPresets.append(element);
        else
            m_keptItems.append(element);
    }
    // data() returned a copy, so the extended list has to be stored again.
    if (parent)
        parent->setData(KeptPresetsKey, keptPresets);
}

// Returns true once an item is in the scene. False tells loadItems() to keep the element, so each
// refusal has to come before anything is added to the view.
bool MapDocument::loadElement(const QJsonObject &element, MapCameraItem *parent)
{
    OmConnection *connection = m_view->context() ? m_view->context()->connection() : nullptr;
    if (!connection)
        return false;
    const QString type = element.value(keyType).toString();
    const QJsonObject properties = element.value(keyProperties).toObject();
    const QString idText = properties.value(keyId).toString();
    const int node = readNode(properties.value(keyNode).toString());
    if (idText.isEmpty() || node < 0)
        return false;
    const QUuid root = connection->rootId();
    const QSharedPointer<Context> &context = m_view->context();
    MapSvgRenderer *renderer = m_view->renderer();

    // Maps and presets are matched by their text id, so they come before the conversion to a
    // number that the other kinds need.
    if (type == QLatin1String("map")) {
        OmMaps *maps = connection->maps();
        const OmMap map = maps ? maps->get(idText, node) : OmMap();
        if (!map.isValid())
            return false;
        auto *item = new MapMapItem(context, renderer, OmMapRef(root, node, idText, map.name()));
        readItemGeometry(item, element);
        m_view->addMapItem(item, true);
        return true;
    }
    // A preset makes sense only inside a camera: it is looked up among the presets of the parent's
    // camera, and one that is not found there is refused and kept with that camera.
    if (type == QLatin1String("preset")) {
        OmCameras *cameras = connection->cameras();
        if (!parent || !cameras)
            return false;
        const OmCamera camera = cameras->get(parent->cameraRef.cameraId(), node);
        const Preset preset = findPreset(camera.presets(), idText);
        if (!camera.isValid() || preset.name().isEmpty())
            return false;
        auto *item = new MapCameraPtzPresetItem(context, renderer, preset, parent);
        readItemGeometry(item, element);
        m_view->addMapItem(item, false);
        return true;
    }
    bool numeric = false;
    const int id = idText.toInt(&numeric);
    if (!numeric)
        return false;
    MapItem *item = nullptr;
    // An object that is not found, or a camera whose live play is not allowed, still gets its
    // item, only hidden. writeItems() does not test visibility, so the item is saved all the same,
    // and MapItem::followNews() can show it once the object is added.
    bool hidden = false;
    if (type == QLatin1String("camera")) {
        OmCameras *cameras = connection->cameras();
        if (!cameras)
            return false;
        auto *camera = new MapCameraItem(context, renderer, OmCameraRef(root, node, id));
        hidden = !cameras->get(id, node).playLiveAllowed();
        loadCameraProperties(camera, element, properties);
        item = camera;
    } else if (type == QLatin1String("screen")) {
        OmScreens *screens = connection->screens();
        if (!screens)
            return false;
        hidden = screens->get(id, node).isNull();
        item = new MapScreenItem(context, renderer, OmScreenRef(root, node, id));
    } else if (type == QLatin1String("group")) {
        OmGroups *groups = connection->groups();
        if (!groups)
            return false;
        hidden = groups->get(id, node).isNull();
        item = new MapGroupItem(context, renderer, OmGroupRef(root, node, id));
    } else if (type == QLatin1String("command")) {
        OmCommands *commands = connection->commands();
        if (!commands)
            return false;
        hidden = !commands->get(id, node).isValid();
        item = new MapCommandItem(context, renderer, OmCommandRef(root, node, id));
    } else {
        return false;
    }
    if (hidden)
        item->hide();
    // Comes after loadCameraProperties(): on a camera map place() turns the camera's range ratio
    // into a range, so the ratio has to be set by then.
    readItemGeometry(item, element);
    m_view->addMapItem(item, true);
    return true;
}

// A property that is missing or not a finite number leaves the item's own default in place. The
// nested elements are loaded last, with this camera as their parent.
void MapDocument::loadCameraProperties(MapCameraItem *item, const QJsonObject &element,
                                       const QJsonObject &properties)
{
    const QJsonValue range = properties.value(QStringLiteral("range"));
    if (range.isDouble() && std::isfinite(range.toDouble())) {
        // On a camera map the stored number is a multiple of the icon's width, on a plan map a
        // length in scene units; writeCameraItem() makes the same distinction.
        if (cameraMap)
            item->setRangeRatio(range.toDouble());
        else
            item->setRange(range.toDouble());
    }
    const QJsonValue direction = properties.value(QStringLiteral("direction"));
    if (direction.isDouble() && std::isfinite(direction.toDouble()))
        item->setDirection(direction.toDouble());
    const QJsonValue angle = properties.value(QStringLiteral("angle"));
    if (angle.isDouble() && std::isfinite(angle.toDouble()))
        item->setAngle(angle.toDouble());
    loadItems(element.value(keyItems).toArray(), item);
}

// On a plan map missing numbers mean position (0, 0) and a size of 50 by 50. On a camera map they
// leave the item's present fractions as they are.
void MapDocument::readItemGeometry(MapItem *item, const QJsonObject &element)
{
    if (!cameraMap) {
        item->setPos(number(element, keyPosX, 0), number(element, keyPosY, 0));
        item->setRect(QRect(0, 0, pixels(number(element, keyWidth, 50)),
                            pixels(number(element, keyHeight, 50))));
    } else {
        item->relX = number(element, keyPosX, item->relX);
        item->relY = number(element, keyPosY, item->relY);
        item->relW = number(element, keyWidth, item->relW);
        item->relH = number(element, keyHeight, item->relH);
        // Until setCameraImageRect() brings a usable rectangle, the item gets a 50 by 50
        // placeholder at the origin. Its fractions are already stored and place it then.
        if (validCamRect()) {
            place(item, camRect);
        } else {
            item->setPos(0, 0);
            item->setRect(QRect(0, 0, 50, 50));
        }
    }
    item->setZValue(number(element, keyZ, 0));
}

// Converts fractions to whole pixels inside the rectangle. With a rectangle at (100, 50) of 800 by
// 600, relX 0.25 and relY 0.5 give the position (300, 350), and relW and relH of 0.1 give a size
// of 80 by 60.
void MapDocument::place(MapItem *item, const QRectF &rect)
{
    item->setPos(pixels(item->relX * rect.width() + rect.x()),
                 pixels(item->relY * rect.height() + rect.y()));
    const int width = pixels(rect.width() * item->relW);
    item->setRect(QRect(0, 0, width, pixels(rect.height() * item->relH)));
    // The cone scales with the icon: a range ratio of 2 on a width of 80 gives a range of 160. A
    // camera without an angle item has no range to adjust.
    if (item->type() == MapItem::CameraType) {
        auto *camera = static_cast<MapCameraItem *>(item);
        if (camera->angleItem)
            camera->setRange(finiteOrZero(width * camera->angleItem->rangeRatio));
    }
}

bool MapDocument::setCameraImageRect(const QRectF &rect)
{
    if (rect == camRect)
        return false;
    camRect = rect;
    // An unusable rectangle is stored and reported as a change, but the items stay where they are,
    // since their fractions would collapse them to nothing.
    if (!validCamRect())
        return true;
    // Backgrounds are left out; the other map items are placed again from their stored fractions,
    // not from where they stand now.
    for (QGraphicsItem *graphics : m_view->scene()->items()) {
        MapItem *item = MapItem::cast(graphics);
        if (item && item->type() != MapItem::BackgroundType)
            place(item, camRect);
    }
    return true;
}

// An object on the map's own node is written as "0": for a map on node 3, node 3 becomes "0" and
// node 7 stays "7". A map without an id has no such home yet, so the real number is written.
QString MapDocument::writtenNode(int objectNode) const
{
    if (!mapRef.mapId().isEmpty() && objectNode == mapRef.nodeId())
        return QStringLiteral("0");
    return QString::number(objectNode);
}

// Applies to a kept element the offset that writeItemGeometry() applies to top-level items. With
// the origin at (30, -20), posX 100 becomes 70 and posY 40 becomes 60. A position that is not a
// number stays as it came, and the fractions of a camera map do not depend on the origin.
QJsonObject MapDocument::shifted(QJsonObject element, const QRectF &origin) const
{
    if (cameraMap)
        return element;
    if (element.value(keyPosX).isDouble())
        element.insert(keyPosX, element.value(keyPosX).toDouble() - origin.x());
    if (element.value(keyPosY).isDouble())
        element.insert(keyPosY, element.value(keyPosY).toDouble() - origin.y());
    return element;
}

QJsonArray MapDocument::writeItems(const QRectF &origin)
{
    QJsonArray written;
    // Ascending order runs from the bottom item to the top one, so the array follows the stacking
    // of the scene.
    for (QGraphicsItem *graphics : m_view->scene()->items(Qt::AscendingOrder)) {
        MapItem *item = MapItem::cast(graphics);
        // Presets are written inside their camera by writeCameraItem(), backgrounds by
        // writeBackgrounds(); listing them here would store them twice.
        if (!item || item->type() == MapItem::BackgroundType
            || item->type() == MapItem::CameraPtzPresetType)
            continue;
        QJsonObject element;
        QJsonObject properties;
        switch (item->type()) {
        case MapItem::CameraType:
            element.insert(keyType, QStringLiteral("camera"));
            writeCameraItem(static_cast<MapCameraItem *>(item), element, properties, origin);
            break;
        case MapItem::ScreenType: {
            const OmScreenRef &ref = static_cast<MapScreenItem *>(item)->screenRef;
            element.insert(keyType, QStringLiteral("screen"));
            properties = {{keyId, QString::number(ref.screenId())}, {keyNode, writtenNode(ref.nodeId())}};
            break;
        }
        case MapItem::GroupType: {
            const OmGroupRef &ref = static_cast<MapGroupItem *>(item)->groupRef;
            element.insert(keyType, QStringLiteral("group"));
            properties = {{keyId, QString::number(ref.groupId())}, {keyNode, writtenNode(ref.nodeId())}};
            break;
        }
        case MapItem::CommandType: {
            const OmCommandRef &ref = static_cast<MapCommandItem *>(item)->commandRef;
            element.insert(keyType, QStringLiteral("command"));
            properties = {{keyId, QString::number(ref.commandId())}, {keyNode, writtenNode(ref.nodeId())}};
            break;
        }
        case MapItem::MapType: {
            const OmMapRef &ref = static_cast<MapMapItem *>(item)->mapRef;
            element.insert(keyType, QStringLiteral("map"));
            properties = {{keyId, ref.mapId()}, {keyNode, writtenNode(ref.nodeId())}};
            break;
        }
        // The continue belongs to the loop, so an item of another kind adds no element at all.
        default:
            continue;
        }
        // Inserting copies the object, so the properties have to be complete at this point.
        element.insert(keyProperties, properties);
        writeItemGeometry(item, element, origin);
        written.append(element);
    }
    for (const QJsonValue &kept : std::as_const(m_keptItems))
        written.append(shifted(kept.toObject(), origin));
    return written;
}

// Fills both objects for the caller, which then inserts the properties into the element. The
// presets are written with the camera's node, not one of their own.
void MapDocument::writeCameraItem(MapCameraItem *item, QJsonObject &element,
                                  QJsonObject &properties, const QRectF &origin)
{
    const QString node = writtenNode(item->cameraRef.nodeId());
    properties.insert(keyNode, node);
    properties.insert(keyId, QString::number(item->cameraRef.cameraId()));
    // Reverses place(): a range of 160 on an icon 80 wide is stored as 2. An icon without width
    // stores 0 instead of dividing by it.
    double range = item->range();
    if (cameraMap)
        range = item->rect().width() > 0 ? range / item->rect().width() : 0;
    properties.insert(QStringLiteral("range"), finiteOrZero(range));
    properties.insert(QStringLiteral("direction"), finiteOrZero(item->direction()));
    properties.insert(QStringLiteral("angle"), finiteOrZero(item->angle()));
    QJsonArray presets;
    for (QGraphicsItem *child : item->childItems()) {
        if (child->type() != MapItem::CameraPtzPresetType)
            continue;
        auto *preset = static_cast<MapCameraPtzPresetItem *>(child);
        QJsonObject presetElement{{keyType, QStringLiteral("preset")},
                                  {keyProperties, QJsonObject{{keyNode, node}, {keyId, preset->preset.id()}}}};
        writeItemGeometry(preset, presetElement, origin);
        presets.append(presetElement);
    }
    // Kept presets are not shifted, because writeItemGeometry() does not shift child items either.
    for (const QJsonValue &kept : item->data(KeptPresetsKey).toJsonArray())
        presets.append(kept);
    if (!presets.isEmpty())
        element.insert(keyItems, presets);
}

// Writes the numbers that readItemGeometry() reads back. On a plan map it also changes the scene,
// so calling it twice with the same non-zero origin moves a top-level item twice.
void MapDocument::writeItemGeometry(MapItem *item, QJsonObject &element, const QRectF &origin)
{
    if (!cameraMap) {
        // A child's position is relative to its parent and moves along with it, so only top-level
        // items are shifted. With the origin at (30, -20), an item at (100, 40) ends at (70, 60).
        if (!item->parentItem())
            item->setPos(item->pos() - origin.topLeft());
        element.insert(keyWidth, finiteOrZero(item->rect().width()));
        element.insert(keyHeight, finiteOrZero(item->rect().height()));
        element.insert(keyPosX, finiteOrZero(item->pos().x()));
        element.insert(keyPosY, finiteOrZero(item->pos().y()));
    } else {
        QRectF reference = camRect;
        if (!validCamRect()) {
            qDebug() << "Error m_camRect is not valid !!!!!";
            reference = m_view->sceneRect();
        }
        // The sides are divisors here. In a rectangle at x 100 and 800 wide, an item at x 300 is
        // written as 0.25, the reverse of place().
        if (reference.width() > 0 && reference.height() > 0) {
            element.insert(keyPosX, finiteOrZero((item->pos().x() - reference.x()) / reference.width()));
            element.insert(keyPosY, finiteOrZero((item->pos().y() - reference.y()) / reference.height()));
            element.insert(keyWidth, finiteOrZero(item->rect().width() / reference.width()));
            element.insert(keyHeight, finiteOrZero(item->rect().height() / reference.height()));
        } else {
            // Nothing to measure against yet: the item's place as it was read.
            element.insert(keyPosX, finiteOrZero(item->relX));
            element.insert(keyPosY, finiteOrZero(item->relY));
            element.insert(keyWidth, finiteOrZero(item->relW));
            element.insert(keyHeight, finiteOrZero(item->relH));
        }
    }
    element.insert(keyZ, finiteOrZero(item->zValue()));
}

// An empty result covers an invalid type as well as a format not listed here, such as GIF;
// writeBackgrounds() then prefers the text the image was loaded from.
QString MapDocument::imageFormatFor(const QMimeType &type)
{
    const QString name = type.isValid() ? type.name() : QString();
    if (name == QLatin1String("image/jpeg"))
        return QStringLiteral("JPG");
    if (name == QLatin1String("image/png") || name == QLatin1String("image/svg+xml"))
        return QStringLiteral("PNG");
    return QString();
}

QJsonArray MapDocument::writeBackgrounds(const QRectF &origin)
{
    QJsonArray written;
    // A camera map is drawn over the camera's picture and stores no backgrounds.
    if (cameraMap)
        return written;
    for (QGraphicsItem *graphics : m_view->scene()->items(Qt::AscendingOrder)) {
        if (graphics->type() != MapItem::BackgroundType)
            continue;
        auto *item = static_cast<MapBackgroundItem *>(graphics);
        QJsonObject element;
        writeItemGeometry(item, element, origin);
        const QString format = imageFormatFor(item->mimeType);
        const QString original = item->data(ImageTextKey).toString();
        // A JPEG, PNG or SVG source is encoded from the image in memory. Another format goes back
        // as its original text, and only without such text is it encoded here. With neither image
        // nor text the element gets no image key.
        if (!item->image.isNull() && (!format.isEmpty() || original.isEmpty())) {
            // A format the writer lacks is stored as PNG rather than lost.
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            // The temporary byte array behind constData() lives until the end of the full
            // expression, so the pointer stays valid during save().
            item->image.save(&buffer, format.isEmpty() ? "PNG" : format.toLatin1().constData());
            element.insert(keyImage, QString::fromLatin1(buffer.data().toBase64()));
        } else if (!original.isEmpty()) {
            element.insert(keyImage, original);
        }
        written.append(element);
    }
    for (const QJsonValue &kept : std::as_const(m_keptBackgrounds))
        written.append(shifted(kept.toObject(), origin));
    return written;
}

// Joins the scene bounds of the items, hidden ones and labels included, so a label wider than its
// icon moves the left edge. An empty scene gives a null rectangle, whose corner (0, 0) shifts
// nothing.
QRectF MapDocument::contentRect(const MapView *view)
{
    QRectF area;
    for (QGraphicsItem *item : view->scene()->items()) {
        // A cone counts by what it paints, not by the empty corners of its bounds.
        auto *cone = dynamic_cast<MapCameraAngleItem *>(item);
        const QRectF part = cone ? cone->paintedSceneRect() : item->sceneBoundingRect();
        area = area.isNull() ? part : area.united(part);
    }
    return area;
}
