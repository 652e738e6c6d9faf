/*
 * Reads the profile's settings for the playback widgets at the moment of each call. Nothing is
 * kept here, so a changed setting counts from the next read.
 */
#include "records/playbacksettings.h"

#include "profiles/languagecode.h"
#include "profiles/profilesettings.h"

namespace PlaybackSettings {

ProfileSettings *profile()
{
    return ProfileSettings::current();
}

QVariant value(int key, const QVariant &defaultValue)
{
    const ProfileSettings *settings = profile();
    return settings ? settings->value(key, defaultValue) : defaultValue;
}

double fontScale()
{
    return value(ProfileSettings::InterfaceFontSize, 1.0).toDouble();
}

int scaled(double base)
{
    // The cast cuts the fraction off: a base of 15 at a scale of 1.5 gives 22.
    return int(base * fontScale());
}

QLocale dateLocale()
{
    return QLocale(languageCode(QLocale::system().name(), profile()));
}

bool darkIcons()
{
    return value(ProfileSettings::InterfaceDisplayMode, 1).toInt() != 0;
}

QIcon icon(const QString &name, const QString &disabledName)
{
    const auto path = [](const QString &image) { return QStringLiteral(":/images/%1.svg").arg(image); };
    QIcon result(path(name));
    // Without a named disabled image, Qt derives the greyed look from the normal one.
    if (!disabledName.isEmpty())
        result.addFile(path(disabledName), QSize(), QIcon::Disabled);
    return result;
}

QIcon themedIcon(const QString &name)
{
    return icon(darkIcons() ? name + QStringLiteral("_dark") : name, name + QStringLiteral("_dark_disabled"));
}

} // namespace PlaybackSettings
