#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>

// What the demo server holds: its cameras, mosaics, screen and map, and its one user. The
// server answers from it and the profile writer opens its mosaics from it, so both agree.
namespace DemoCatalogue {

struct Camera
{
    int id = 0;
    QString name;
    bool ptz = false;   // answers pan-tilt-zoom commands and has presets
    bool alarms = false; // raises an alarm every minute
};

struct Group
{
    int id = 0;
    QString name;
    int rows = 0;
    int cols = 0;
    QList<int> cameras; // one per cell, in cell order
};

struct Preset
{
    QString id;
    QString name;
};

// The server of the current generation, and an older one beside it.
enum Site { Main, OldSite };

constexpr int ScreenId = 1;
const QString UserName = QStringLiteral("demo");
const QString Password = QStringLiteral("demo");
const QString ServerName = QStringLiteral("Demo server");
const QString OldSiteName = QStringLiteral("Old site");

// Camera ids are unique over both sites, which share one live service.
QList<Camera> cameras(Site site = Main);
QList<Group> groups(Site site = Main);
Group group(int id, Site site = Main);
// The presets of the pan-tilt-zoom camera in pan order, left to right.
QList<Preset> presets();
// The preset the camera looks at first.
constexpr int HomePreset = 1;
int ptzCameraId();
int alarmCameraId();

// The answers of the lists, in the server's form.
QJsonArray cameraEntries(Site site = Main);
QJsonArray groupEntries(Site site = Main);
QJsonArray screenEntries();
QJsonArray mapEntries();
// The cameras placed on the map, as items of its document.
QJsonArray mapItems();
QString mapUuid();

} // namespace DemoCatalogue
