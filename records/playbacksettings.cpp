#include "playbacksettings.h"

#include "profilesettings.h"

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
    return int(base * fontScale());
}

QLocale dateLocale()
{
    QString code = QLocale::system().name().section(QLatin1Char('_'), 0, 0);
    switch (value(ProfileSettings::Language, 0).toInt()) {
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
    return QLocale(code);
}

bool darkIcons()
{
    return value(ProfileSettings::InterfaceDisplayMode, 1).toInt() != 0;
}

QIcon icon(const QString &name, const QString &disabledName)
{
    const auto path = [](const QString &image) { return QStringLiteral(":/images/%1.svg").arg(image); };
    QIcon result(path(name));
    if (!disabledName.isEmpty())
        result.addFile(path(disabledName), QSize(), QIcon::Disabled);
    return result;
}

QIcon themedIcon(const QString &name)
{
    return icon(darkIcons() ? name + QStringLiteral("_dark") : name, name + QStringLiteral("_dark_disabled"));
}

} // namespace PlaybackSettings
