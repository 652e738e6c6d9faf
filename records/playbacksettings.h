#pragma once

#include <QIcon>
#include <QLocale>
#include <QString>
#include <QVariant>

class ProfileSettings;

// What the playback widgets read of the open profile; each reader's default applies while no
// profile is open.
namespace PlaybackSettings {

ProfileSettings *profile();
QVariant value(int key, const QVariant &defaultValue);
// The interface font scale (1.0 by default).
double fontScale();
// A base size in pixels times the font scale, truncated.
int scaled(double base);
// The language of the dates: the system's unless the profile chooses English, French or Spanish.
QLocale dateLocale();
// Dark icons unless the profile chooses the light look.
bool darkIcons();
// The SVG image ":/images/<name>.svg", with its disabled form when a name is given.
QIcon icon(const QString &name, const QString &disabledName = QString());
// A button icon of both themes: "<name>" or "<name>_dark", disabled "<name>_dark_disabled".
QIcon themedIcon(const QString &name);

} // namespace PlaybackSettings
