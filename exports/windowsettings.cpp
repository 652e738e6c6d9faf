/*
 * Looks up the current profile at each call, so no value is kept here; the same fallback serves a
 * missing profile and is passed as the default for an unset value.
 */
#include "exports/windowsettings.h"

#include "profiles/profilesettings.h"

namespace {

const QString defaultDateFormat = QStringLiteral("dd/MM/yyyy");

} // namespace

double WindowSettings::fontFactor()
{
    const ProfileSettings *settings = ProfileSettings::current();
    return settings ? settings->value(ProfileSettings::InterfaceFontSize, 1.0).toDouble() : 1.0;
}

QString WindowSettings::dateFormat()
{
    const ProfileSettings *settings = ProfileSettings::current();
    return settings ? settings->value(ProfileSettings::DateFormat, defaultDateFormat).toString()
                    : defaultDateFormat;
}
