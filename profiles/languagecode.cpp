/*
 * Reduces a locale name such as "fr_FR" to "fr" and lets the profile's language setting override
 * it.
 */
#include "profiles/languagecode.h"

#include "profiles/profilesettings.h"

QString languageCode(const QString &systemLocaleName, const Settings *profile)
{
    QString code = systemLocaleName.section(QLatin1Char('_'), 0, 0);
    // The C and POSIX locales name no language: servers would be sent "C".
    if (code.isEmpty() || code == QLatin1String("C") || code == QLatin1String("POSIX"))
        code = QStringLiteral("en");
    if (profile) {
        // Values 1 to 3 replace the code; 0, which is also the fallback, and other values keep the
        // locale's. A null profile does the same.
        switch (profile->valueAs<int>(ProfileSettings::Language, 0)) {
        case 1:
            code = QStringLiteral("en");
            break;
        case 2:
            code = QStringLiteral("fr");
            break;
        case 3:
            code = QStringLiteral("es");
            break;
        default:
            break;
        }
    }
    return code;
}
