/*
 * Holds the demo's fixed tables and turns them into the JSON lists the server answers with.
 * cameras() and groups() are the two roots: the lookups, the camera and mosaic lists and the map
 * items loop over them, so a changed row shows up there without further edits. Nothing is cached,
 * and row order is answer order. The links between tables are plain numbers that nothing here
 * checks: camera ids inside a mosaic and the group id of the screen have to be kept in step by
 * hand.
 */
#include "democatalogue.h"

#include "localserver/fakecameraroutes.h"
#include "localserver/fakegrouproutes.h"

#include <QJsonObject>

namespace DemoCatalogue {

namespace {

// These repeat DemoClip::Width and Height without being tied to them; change both together, or the
// lists announce a size the streams do not have.
constexpr int ClipWidth = 640;
constexpr int ClipHeight = 360;

QJsonObject ptzObject()
{
    QJsonArray presetList;
    for (const Preset &preset : presets())
        presetList.append(QJsonObject{{"id", preset.id}, {"name", preset.name}});
    // A dome that also turns to a position, in degrees, and zooms to a step out of a hundred.
    const QJsonObject panTilt{{"variant", "Spherical"},
                              {"xRange", QJsonObject{{"min", -180}, {"max", 180}}},
                              {"yRange", QJsonObject{{"min", -90}, {"max", 90}}}};
    const QJsonObject zoom{{"variant", "Spherical"}, {"zRange", QJsonObject{{"min", 0}, {"max", 100}}}};
    return QJsonObject{{"supportedCmds", QJsonArray{"ptz", "preset", "zoom", "out", "cptm", "czm", "absolutemove"}},
                       {"ranges", QJsonObject{{"absolutePanTilt", QJsonArray{panTilt}},
                                              {"absoluteZoom", QJsonArray{zoom}}}},
                       {"presets", presetList},
                       {"tours", QJsonArray()}};
}

} // namespace

QList<Camera> cameras(Site site)
{
    if (site == OldSite) {
        return {{11, QStringLiteral("Old gate"), false, false},
                {12, QStringLiteral("Old yard"), false, false},
                {13, QStringLiteral("Old store"), false, false}};
    }
    return {{1, QStringLiteral("Entrance"), false, false},
            {2, QStringLiteral("Car park"), false, false},
            {3, QStringLiteral("Lobby"), false, false},
            {4, QStringLiteral("Gate PTZ"), true, false},
            {5, QStringLiteral("Loading bay"), false, true},
            {6, QStringLiteral("Warehouse"), false, false}};
}

QList<Group> groups(Site site)
{
    if (site == OldSite)
        return {{1, QStringLiteral("Old site overview"), 2, 2, {11, 12, 13}}};
    // The second mosaic has nine cells for six cameras: cells 6 to 8 show cameras 1 to 3 again, so
    // an element is told apart by its position, not by its camera id.
    return {{1, QStringLiteral("Front of site"), 2, 2, {1, 2, 3, 4}},
            {2, QStringLiteral("Whole site"), 3, 3, {1, 2, 3, 4, 5, 6, 1, 2, 3}}};
}

// An unknown id gives a default Group, whose id 0 matches no row and which has no cells or
// cameras.
Group group(int id, Site site)
{
    for (const Group &g : groups(site)) {
        if (g.id == id)
            return g;
    }
    return {};
}

QList<Preset> presets()
{
    // List order and id are independent: the middle entry has id 1, the one HomePreset names.
    return {{QStringLiteral("3"), QStringLiteral("Fence")},
            {QStringLiteral("1"), QStringLiteral("Gate")},
            {QStringLiteral("2"), QStringLiteral("Road")}};
}

// The first match in the table wins, looked up on the main site only; 0, which no camera has as
// its id, means there is none.
int ptzCameraId()
{
    for (const Camera &camera : cameras()) {
        if (camera.ptz)
            return camera.id;
    }
    return 0;
}

int alarmCameraId()
{
    for (const Camera &camera : cameras()) {
        if (camera.alarms)
            return camera.id;
    }
    return 0;
}

QJsonArray cameraEntries(Site site)
{
    QJsonArray entries;
    for (const Camera &camera : cameras(site)) {
        QJsonObject entry = FakeCameraRoutes::v1Entry(camera.id, camera.name);
        // Every stream of a camera carries the same clip, at its real size.
        for (const char *slot : {"hd", "md", "ld", "al", "rp"}) {
            entry.insert(QLatin1String(slot) + QLatin1String("Width"), ClipWidth);
            entry.insert(QLatin1String(slot) + QLatin1String("Height"), ClipHeight);
        }
        entry.insert("displayCode", camera.id);
        entry.insert("ptzAllowed", camera.ptz);
        entry.insert("ptz", camera.ptz ? ptzObject() : QJsonObject());
        entries.append(entry);
    }
    return entries;
}

QJsonArray groupEntries(Site site)
{
    QJsonArray entries;
    for (const Group &g : groups(site)) {
        QJsonObject entry = FakeGroupRoutes::v1Group(g.id, g.name);
        QJsonArray layout;
        QJsonArray elements;
        for (int row = 0; row < g.rows; ++row) {
            QJsonArray cells;
            for (int col = 0; col < g.cols; ++col) {
                // Cells count row by row from 0: in the 3 by 3 mosaic, row 1 and column 2 give 1 *
                // 3 + 2 = 5, the sixth camera.
                const int position = row * g.cols + col;
                cells.append(position);
                // Tested after the cell went into the layout, so a cell without a camera keeps its
                // place and merely gets no element: position 3 of the old site's 2 by 2 mosaic,
                // which has three cameras.
                if (position >= g.cameras.size())
                    continue;
                elements.append(QJsonObject{{"type", "c"}, {"mode", "v"}, {"position", position},
                                            {"serverId", 0}, {"cameraId", g.cameras.value(position)},
                                            {"keepRatio", true}, {"quality", 2}, {"showMenu", true}});
            }
            layout.append(cells);
        }
        entry.insert("rows", g.rows);
        entry.insert("cols", g.cols);
        // Gives 101 and 102, apart from the camera codes (1 to 13) and the screen's 201.
        entry.insert("displayCode", 100 + g.id);
        entry.insert("layout", layout);
        entry.insert("levels", QJsonArray{QJsonObject{{"name", "Main"}, {"duration", 10},
                                                      {"elements", elements}}});
        entries.append(entry);
    }
    return entries;
}

QJsonArray screenEntries()
{
    return {QJsonObject{{"id", ScreenId}, {"name", "Control room wall"}, {"serverId", 0},
                        {"groupId", 1}, {"displayCode", 201}}};
}

QString mapUuid()
{
    return QStringLiteral("6d1f1c1e-5d3a-4b59-9a55-3f7c1e0d0a01");
}

QJsonArray mapEntries()
{
    return {QJsonObject{{"uuid", mapUuid()}, {"name", "Site plan"}, {"version", 1}, {"type", "map"}}};
}

QJsonArray mapItems()
{
    // Around the building of the plan, looking at it.
    const struct
    {
        int x, y, direction;
    } places[] = {{150, 60, 90}, {860, 60, 135}, {470, 260, 90}, {60, 470, -45}, {860, 470, -135}, {470, 470, -90}};
    QJsonArray items;
    int index = 0;
    for (const Camera &camera : cameras()) {
        // The divisor is the length of `places`; a seventh camera would land on the first spot
        // again. The index has already moved on when zIndex is computed, so the first camera gets
        // 3 and the sixth 8.
        const auto &place = places[index++ % 6];
        items.append(QJsonObject{
            {"type", "camera"},
            {"properties", QJsonObject{{"id", QString::number(camera.id)}, {"node", "0"}, {"range", 140},
                                       {"direction", place.direction}, {"angle", 60}}},
            {"posX", place.x}, {"posY", place.y}, {"width", 40}, {"height", 40}, {"zIndex", 2 + index}});
    }
    return items;
}

} // namespace DemoCatalogue
