/*
 * Translates profile values between QVariant and JSON. Writing picks out the list keys first and
 * otherwise goes by the variant's type; reading goes by the JSON type and needs the key to tell a
 * time, a UUID or bytes from plain text, as all four are JSON strings. A new key with such a type
 * is therefore written without further work, but needs its own branch in fromJson() to come back
 * as that type.
 */
#include "profiles/profilejson.h"

#include "profiles/entries/omdatetime.h"
#include "profiles/entries/omimage.h"
#include "profiles/entries/omwebsite.h"
#include "profiles/joysticksettingslist.h"
#include "profiles/omdesklist.h"
#include "profiles/profilesettings.h"
#include "profiles/servers/omserverlist.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTime>
#include <QUuid>

namespace {

template <typename Entry>
QJsonValue entriesToJson(const QList<Entry> &entries)
{
    QJsonArray array;
    for (const Entry &entry : entries)
        array.append(entry.toJson());
    return array;
}

template <typename Entry>
QVariant entriesFromJson(const QJsonArray &array)
{
    QList<Entry> entries;
    for (const QJsonValue &element : array) {
        Entry entry;
        // Each element adds an entry, whatever fromJson() makes of it, so the list is as long as
        // the array.
        entry.fromJson(element);
        entries.append(entry);
    }
    return QVariant::fromValue(entries);
}

QVariant joystickFromJson(const QJsonArray &array)
{
    JoystickSettingsList list;
    // Without this return an empty array would take the older branch below and gain one entry.
    if (array.isEmpty())
        return QVariant::fromValue(list);
    const QJsonValue first = array.first();
    // The first element alone decides the shape of the whole array.
    if (first.isObject() && first.toObject().contains(QStringLiteral("serverId"))) {
        list.fromJson(array);
    } else {
        // The older shape: the bindings of the one default entry.
        JoystickSettings entry;
        entry.fromJson(array);
        list.append(entry);
    }
    return QVariant::fromValue(list);
}

} // namespace

namespace ProfileJson {

QJsonValue toJson(int key, const QVariant &value)
{
    // For these keys a variant that does not convert to the list type casts to a
    // default-constructed list.
    switch (key) {
    case ProfileSettings::Desks:
        return qvariant_cast<OmDeskList>(value).toJson();
    case ProfileSettings::Joystick:
        return qvariant_cast<JoystickSettingsList>(value).toJson();
    case ProfileSettings::Servers:
        return serverListToJson(qvariant_cast<OmServerList>(value));
    case ProfileSettings::Websites:
        return entriesToJson(qvariant_cast<OmWebsiteList>(value));
    case ProfileSettings::Images:
        return entriesToJson(qvariant_cast<OmImageList>(value));
    case ProfileSettings::DateTimes:
        return entriesToJson(qvariant_cast<OmDateTimeList>(value));
    default:
        break;
    }

    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        // Numbers of every type become a double: integers beyond 2^53 may be rounded, such as
        // 9007199254740993 to 9007199254740992, and fromJson() returns a double even for a stored
        // int.
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray().toBase64());
    case QMetaType::QTime:
        // This format has no milliseconds: 08:30:15.250 is stored as 08:30:15.
        return value.toTime().toString(Qt::TextDate);
    case QMetaType::QUuid:
        return value.toUuid().toString(QUuid::WithBraces);
    default:
        return QJsonValue(QJsonValue::Undefined);
    }
}

QVariant fromJson(int key, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        // Malformed text gives a valid variant holding an invalid time, not an invalid variant; in
        // the same way the next branch gives a null QUuid.
        if (key == ProfileSettings::AutoRebootBeginning)
            return QTime::fromString(value.toString(), Qt::TextDate);
        if (key == ProfileSettings::DefaultDeskId)
            return QUuid::fromString(value.toString());
        if (key == ProfileSettings::SavedState)
            return QByteArray::fromBase64(value.toString().toLatin1());
        return value.toString();
    case QJsonValue::Array:
        break;
    default:
        return QVariant();
    }

    const QJsonArray array = value.toArray();
    switch (key) {
    case ProfileSettings::Desks: {
        OmDeskList desks;
        desks.fromJson(array);
        return QVariant::fromValue(desks);
    }
    case ProfileSettings::Joystick:
        return joystickFromJson(array);
    case ProfileSettings::Servers:
        return QVariant::fromValue(serverListFromJson(array));
    case ProfileSettings::Websites:
        return entriesFromJson<OmWebsite>(array);
    case ProfileSettings::Images:
        return entriesFromJson<OmImage>(array);
    case ProfileSettings::DateTimes:
        return entriesFromJson<OmDateTime>(array);
    default:
        // An array under any other key is ignored.
        return QVariant();
    }
}

} // namespace ProfileJson
