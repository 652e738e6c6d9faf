/*
 * Turns the remembered settings of one camera into a JSON object and back, and compares two such
 * records field by field. Writing and reading use the same member names and the same date format,
 * so a name changed on one side only would make the reader fall back to its default. Reading never
 * fails: a missing member, or one of the wrong JSON type, yields a default value.
 */
#include "profiles/servers/omcamerainfo.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Shared by writer and reader; it carries whole seconds and no time zone, so both sides have to
// treat the text as local time.
const char *const PopupFormat = "yyyy-MM-dd hh:mm:ss";

// A map becomes an array of id/value objects, in ascending key order because QMap iterates that
// way.
QJsonArray shortcutsToJson(const QMap<QString, QString> &shortcuts)
{
    QJsonArray array;
    for (auto it = shortcuts.cbegin(); it != shortcuts.cend(); ++it)
        array.append(QJsonObject{{"id", it.key()}, {"value", it.value()}});
    return array;
}

// A value that is not an array gives an empty map; when an id occurs twice, the later element
// replaces the earlier.
QMap<QString, QString> shortcutsFromJson(const QJsonValue &value)
{
    QMap<QString, QString> shortcuts;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        const QJsonObject object = element.toObject();
        shortcuts.insert(object.value("id").toString(), object.value("value").toString());
    }
    return shortcuts;
}

// Order is kept, and an element that is not a string still takes its place as an empty text.
QStringList textsFromJson(const QJsonValue &value)
{
    QStringList texts;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array)
        texts.append(element.toString());
    return texts;
}

} // namespace

// Covers every data member, so a new field has to be added here as well as in both JSON methods.
bool OmCameraInfo::operator==(const OmCameraInfo &other) const
{
    return cameraId == other.cameraId && startActivatePopup == other.startActivatePopup
        && continuousZoom == other.continuousZoom
        && continuousDeplacement == other.continuousDeplacement
        && tagTimeLineHeight == other.tagTimeLineHeight
        && showPtzHControl == other.showPtzHControl && showPtzVControl == other.showPtzVControl
        && showPtzZoomControl == other.showPtzZoomControl
        && presetShortcuts == other.presetShortcuts
        && guardToursShortcuts == other.guardToursShortcuts
        && presetFavoris == other.presetFavoris && guardToursFavoris == other.guardToursFavoris
        && showPtzPreset == other.showPtzPreset && showPtzGuard == other.showPtzGuard
        && showPtzPresetGuardContent == other.showPtzPresetGuardContent;
}

QJsonValue OmCameraInfo::toJson() const
{
    // The pop-up time is converted to local time before formatting, since the text names no zone;
    // an invalid time is written as an empty text.
    return QJsonObject{
        {"id", cameraId},
        {"startActivatePopup",
         startActivatePopup.isValid() ? startActivatePopup.toLocalTime().toString(PopupFormat)
                                      : QString()},
        {"showPtzHControl", showPtzHControl},
        {"showPtzVControl", showPtzVControl},
        {"showPtzZoomControl", showPtzZoomControl},
        {"continuousZoom", continuousZoom},
        {"continuousDeplacement", continuousDeplacement},
        {"tagTimeLineHeight", tagTimeLineHeight},
        {"showPtzPreset", showPtzPreset},
        {"showPtzGuard", showPtzGuard},
        {"showPtzPresetGuardContent", showPtzPresetGuardContent},
        {"presetShortcuts", shortcutsToJson(presetShortcuts)},
        {"guardToursShortcuts", shortcutsToJson(guardToursShortcuts)},
        {"presetFavoris", QJsonArray::fromStringList(presetFavoris)},
        {"guardToursFavoris", QJsonArray::fromStringList(guardToursFavoris)},
    };
}

OmCameraInfo OmCameraInfo::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    OmCameraInfo info;
    // A missing id gives 0, not the -1 of a default-constructed record.
    info.cameraId = object.value("id").toInt(0);
    // Text that does not match the format gives an invalid date-time, which toJson() writes as
    // empty again.
    info.startActivatePopup =
        QDateTime::fromString(object.value("startActivatePopup").toString(), PopupFormat);
    info.showPtzHControl = object.value("showPtzHControl").toBool(false);
    info.showPtzVControl = object.value("showPtzVControl").toBool(false);
    info.showPtzZoomControl = object.value("showPtzZoomControl").toBool(false);
    // The fallbacks from here on repeat the header's member initialisers, so a profile lacking
    // these members behaves like a new record: an absent tagTimeLineHeight reads as 50.
    info.continuousZoom = object.value("continuousZoom").toBool(true);
    info.continuousDeplacement = object.value("continuousDeplacement").toBool(true);
    info.tagTimeLineHeight = object.value("tagTimeLineHeight").toInt(50);
    info.showPtzPreset = object.value("showPtzPreset").toBool(true);
    info.showPtzGuard = object.value("showPtzGuard").toBool(true);
    info.showPtzPresetGuardContent = object.value("showPtzPresetGuardContent").toBool(true);
    info.presetShortcuts = shortcutsFromJson(object.value("presetShortcuts"));
    info.guardToursShortcuts = shortcutsFromJson(object.value("guardToursShortcuts"));
    info.presetFavoris = textsFromJson(object.value("presetFavoris"));
    info.guardToursFavoris = textsFromJson(object.value("guardToursFavoris"));
    return info;
}
