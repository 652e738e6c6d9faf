#pragma once

#include <QString>

class Settings;

// The language code: the system locale name before its first "_" ("en" for the C and POSIX
// locales, which name none), unless the profile chooses one.
QString languageCode(const QString &systemLocaleName, const Settings *profile);
