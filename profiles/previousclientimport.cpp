/*
 * Converts a JSON configuration object into a list of profile keys and values. readSettings()
 * walks the known members in a fixed order and gives each one present to a converter; desks,
 * joystick and servers have converters of their own. Windows, whether in a desk or in the saved
 * session, go through convertWindows(), which packs one binary record per window. The byte layout
 * is fixed by the order of the stream writes, so reordering them or changing an integer width
 * changes the format.
 */
#include "profiles/previousclientimport.h"

#include "profiles/joysticksettingslist.h"
#include "profiles/omdesklist.h"
#include "profiles/profilesettings.h"
#include "profiles/servers/omserverlist.h"

#include <QDataStream>
#include <QPoint>
#include <QSize>
#include <QTime>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>

namespace PreviousClientImport {

namespace {

// Written as the first four bytes of a window list; the next constant opens each window record in
// the same way.
constexpr qint32 ListVersionTag = 132469;
constexpr qint32 WindowVersionTag = 66816;
constexpr int RealTimeMode = 1;

// Decodes the Base64 "state" text and reads it as a serialized variant map. Missing or damaged
// data gives an empty map, so the window is still converted, with default values.
QVariantMap readWindowMap(const QJsonObject &window)
{
    const QByteArray bytes =
        QByteArray::fromBase64(window.value(QStringLiteral("state")).toString().toLatin1());
    QVariantMap map;
    QDataStream stream(bytes);
    stream >> map;
    if (stream.status() != QDataStream::Ok)
        return QVariantMap();
    return map;
}

void writeGrid(QDataStream &stream, const QVariantMap &grid)
{
    // The identifier goes in as 16 raw bytes without a length prefix. A missing one becomes a null
    // QUuid, which still yields 16 zero bytes, so a grid takes 16 + 3 * 4 + 1 = 29 bytes in each
    // case.
    stream.writeRawData(grid.value(QStringLiteral("IGrid/serverId")).toUuid().toRfc4122().constData(), 16);
    stream << qint32(grid.value(QStringLiteral("IGrid/clusterId")).toInt())
           << qint32(grid.value(QStringLiteral("IGrid/cameraId")).toInt())
           << qint32(grid.value(QStringLiteral("IGrid/groupId")).toInt())
           << quint8(grid.value(QStringLiteral("IGrid/fullScreen")).toBool() ? 1 : 0);
}

// Builds one record: tag, position, size and window state (6 * 4 = 24 bytes), then, where there is
// a grid, its 29 bytes and a closing marker byte, 54 bytes in all.
QByteArray convertWindow(const QJsonObject &window)
{
    QByteArray record;
    QDataStream stream(&record, QIODevice::WriteOnly);
    stream << WindowVersionTag;
    stream.setVersion(QDataStream::Qt_5_0);

    const QVariantMap map = readWindowMap(window);
    const QVariant pos = map.value(QStringLiteral("SaveableWindow/pos"));
    const QVariant size = map.value(QStringLiteral("SaveableWindow/size"));
    const QPoint point = pos.isValid() ? pos.toPoint() : QPoint();
    // An absent position is written as 0, 0, but an absent size as -1, -1, because a default QSize
    // is invalid rather than empty.
    const QSize extent = size.isValid() ? size.toSize() : QSize();
    stream << qint32(point.x()) << qint32(point.y()) << qint32(extent.width())
           << qint32(extent.height())
           << qint32(map.value(QStringLiteral("SaveableWindow/windowState")).toInt());

    // Other windows keep the grid values at the top level of their map and close with marker 0;
    // the main window nests them under its modes and closes with marker 1.
    if (window.value(QStringLiteral("className")).toString() != QLatin1String("MainWindow")) {
        writeGrid(stream, map);
        stream << quint8(0);
        return record;
    }
    const QVariantMap modes = map.value(QStringLiteral("MainWindow/modes")).toMap();
    // A main window in another mode has no grid to carry over, so its record ends after the window
    // state, at 24 bytes.
    if (modes.value(QStringLiteral("ModeManager/currentMode")).toInt() == RealTimeMode) {
        const QVariantMap realTime = modes.value(QStringLiteral("ModeManager/modes/realtime")).toMap();
        writeGrid(stream, realTime.value(QStringLiteral("RealTimeMode/grid")).toMap());
        stream << quint8(1);
    }
    return record;
}

OmDeskList readDesks(const QJsonValue &value)
{
    OmDeskList desks;
    for (const QJsonValue &element : value.toArray()) {
        const QJsonObject object = element.toObject();
        OmDesk desk;
        // Text that is not a valid identifier gives a null QUuid; the desk is kept all the same.
        desk.id = QUuid::fromString(object.value(QStringLiteral("id")).toString());
        desk.name = object.value(QStringLiteral("name")).toString();
        desk.state = convertWindows(object.value(QStringLiteral("windows")).toArray());
        desks.append(desk);
    }
    return desks;
}

JoystickSettingsList readJoystick(const QJsonValue &value)
{
    JoystickSettings entry;
    const QJsonObject object = value.toObject();
    // Object keys are button numbers as text, so "3": 7 becomes action 7 on button 3. A key that
    // is not a number is stored under button 0. All buttons go into the single entry of the
    // returned list.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        bool ok = false;
        const int button = it.key().toInt(&ok);
        entry.setAction(ok ? button : 0, it.value().toInt(), QVariant());
    }
    JoystickSettingsList list;
    list.append(entry);
    return list;
}

OmServerList readServers(const QJsonValue &value)
{
    OmServerList servers;
    for (const QJsonValue &element : value.toArray()) {
        const QJsonObject object = element.toObject();
        // An entry lacking one of the three members is skipped, while one with an empty value
        // passes.
        if (!object.contains(QStringLiteral("id")) || !object.contains(QStringLiteral("name"))
            || !object.contains(QStringLiteral("url")))
            continue;
        OmServer server;
        server.setId(QUuid::fromString(object.value(QStringLiteral("id")).toString()));
        server.setName(object.value(QStringLiteral("name")).toString());
        server.setUrl(QUrl(object.value(QStringLiteral("url")).toString(), QUrl::TolerantMode));
        servers.append(server);
    }
    return servers;
}

} // namespace

QString configFilePath()
{
    return QStringLiteral("%1/.config/ormelian-client/config.json")
        .arg(qEnvironmentVariable("HOME"));
}

QList<Value> readSettings(const QJsonObject &config)
{
    QList<Value> values;
    // Appends a value when the member exists, even if it is null or of another type; the converter
    // then supplies its default, such as 0 or false. Absent members add nothing, so the caller can
    // tell them from stored defaults.
    auto take = [&values](const QJsonObject &object, const char *member, int key,
                          auto convert) {
        const QString name = QString::fromLatin1(member);
        if (object.contains(name))
            values.append({key, convert(object.value(name))});
    };
    const auto toBool = [](const QJsonValue &v) { return QVariant(v.toBool()); };
    const auto toInt = [](const QJsonValue &v) { return QVariant(v.toInt()); };

    const bool hasPopups = config.contains(QStringLiteral("alarmPopups"));
    const QJsonObject popups = config.value(QStringLiteral("alarmPopups")).toObject();
    if (hasPopups) {
        take(popups, "isEnabled", ProfileSettings::PopupsEnabled, toBool);
        take(popups, "inSameWindow", ProfileSettings::PopupsInSameWindow, toBool);
    }
    take(config, "allowCellsToBlink", ProfileSettings::CellsBlinking, toBool);
    if (config.contains(QStringLiteral("autoRestart"))) {
        const QJsonObject restart = config.value(QStringLiteral("autoRestart")).toObject();
        take(restart, "isEnabled", ProfileSettings::AutoRebootEnabled, toBool);
        // Expects text such as "03:30"; anything else gives an invalid QTime.
        take(restart, "from", ProfileSettings::AutoRebootBeginning, [](const QJsonValue &v) {
            return QVariant(QTime::fromString(v.toString(), QStringLiteral("hh:mm")));
        });
        take(restart, "interval", ProfileSettings::AutoRebootInterval, toInt);
    }
    take(config, "defaultViewerType", ProfileSettings::ViewerType, toInt);
    take(config, "desks", ProfileSettings::Desks,
         [](const QJsonValue &v) { return QVariant::fromValue(readDesks(v)); });
    take(config, "joystick", ProfileSettings::Joystick,
         [](const QJsonValue &v) { return QVariant::fromValue(readJoystick(v)); });
    take(config, "savedSession", ProfileSettings::SavedState,
         [](const QJsonValue &v) { return QVariant(convertWindows(v.toArray())); });
    take(config, "servers", ProfileSettings::Servers,
         [](const QJsonValue &v) { return QVariant::fromValue(readServers(v)); });
    return values;
}

QByteArray convertWindows(const QJsonArray &windows)
{
    QByteArray list;
    QDataStream stream(&list, QIODevice::WriteOnly);
    stream << ListVersionTag;
    stream.setVersion(QDataStream::Qt_5_0);
    stream << qint32(windows.size());
    // Each record is streamed as a QByteArray and so carries a four-byte length in front, which
    // lets records of 24 and 54 bytes stand in one list. An empty array gives just the tag and a
    // zero count, 8 bytes.
    for (const QJsonValue &window : windows)
        stream << convertWindow(window.toObject());
    return list;
}

} // namespace PreviousClientImport
