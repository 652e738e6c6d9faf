/*
 * Builds the date and time format strings for the cursor from the playback settings, which are
 * read anew on each call.
 */
#include "records/cursortimeformat.h"

#include "profiles/profilesettings.h"
#include "records/playbacksettings.h"

namespace CursorTimeFormat {

QString dayMonth()
{
    QString format = PlaybackSettings::value(ProfileSettings::DateFormat, QStringLiteral("dd/MM/yyyy")).toString();
    // "dd/MM/yyyy" becomes "dd/MM"; a format without "/yyyy", such as "yyyy-MM-dd", stays whole.
    return format.remove(QStringLiteral("/yyyy"));
}

QString pointer()
{
    const bool showDate = PlaybackSettings::value(ProfileSettings::ExistDateInCursorTimeLine, true).toBool();
    const bool hideMs = PlaybackSettings::value(ProfileSettings::HideMsInCursorTimeLine, true).toBool();
    const QString prefix = showDate ? QStringLiteral("ddd, ") + dayMonth() + QLatin1Char(' ') : QString();
    const QString suffix = hideMs ? QString() : QStringLiteral(".zzz");
    // With the fallback settings this gives "ddd, dd/MM hh:mm:ss".
    return QStringLiteral("%1hh:mm:ss%2").arg(prefix, suffix);
}

} // namespace CursorTimeFormat
