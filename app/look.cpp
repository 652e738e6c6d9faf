/*
 * Sets the application's look and language, and loads the icon font. A single dark or light
 * decision selects the widget style, the palette and the list of style sheets together. The
 * overloads without arguments take the profile from App, so it has to be stored there first:
 * without one the look is dark and the language is chosen with a null profile.
 */
#include "app/look.h"

#include "app/app.h"
#include "core/settings.h"
#include "profiles/languagecode.h"
#include "profiles/profilemanagerdialog.h"
#include "profiles/profilesettings.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLocale>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>

namespace {

// The sheets are joined in this order, and between equally specific rules Qt applies the later
// one, so reordering can change the look.
const char *const lightSheets[] = {
    ":/qss/default.css",     ":/qss/mainwindow.css",      ":/qss/groupwidget.css",
    ":/qss/servertree.css",  ":/qss/eventwidget.css",     ":/qss/recordscontrols.css",
    ":/qss/cell.css",        ":/qss/devicecell.css",      ":/qss/pedserverlist.css",
};

const char *const darkSheets[] = {
    ":/qss/defaultdark.css",   ":/qss/mainwindowdark.css",      ":/qss/groupwidgetdark.css",
    ":/qss/servertreedark.css", ":/qss/eventwidgetdark.css",    ":/qss/recordscontrolsdark.css",
    ":/qss/celldark.css",      ":/qss/devicecelldark.css",      ":/qss/pedserverlistdark.css",
    ":/qss/tagtimelinedark.css",
};

const Settings *currentProfile()
{
    App *app = App::instance();
    return app ? app->profileSettings() : nullptr;
}

void setStyle(const char *name)
{
    // create() returns null for a style this Qt does not offer, and the present style then stays.
    // QApplication takes ownership of the new one.
    if (QStyle *style = QStyleFactory::create(QString::fromLatin1(name)))
        QApplication::setStyle(style);
}

} // namespace

bool usesDarkLook(const Settings *profile)
{
    // Mode 1 is dark and any other value is light. The fallback is 1 too, so a profile without a
    // stored mode looks the same as no profile.
    return !profile || profile->valueAs<int>(ProfileSettings::InterfaceDisplayMode, 1) == 1;
}

QPalette darkPalette()
{
    const QColor window(35, 35, 35);
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(15, 15, 15));
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, Qt::white);
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Highlight, QColor(QStringLiteral("#95c3c2")));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    // Dimmer than typed text, yet readable on the near-black fields (about 5.7:1).
    palette.setColor(QPalette::PlaceholderText, QColor(0x8c, 0x8c, 0x8c));
    // The calls above set a colour for the active, inactive and disabled groups at once. These two
    // must follow them, or disabled text would turn white again.
    palette.setColor(QPalette::Disabled, QPalette::Text, Qt::darkGray);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::darkGray);
    return palette;
}

QString lookStyleSheet(bool dark)
{
    // These rules come first so that the sheets added after them can override them.
    QString text = QStringLiteral("QToolButton {border: none;}"
                                  "QToolTip { color: #ffffff; background-color: #2a82da; "
                                  "border: 1px solid white; }");
    const auto append = [&text](const char *fileName) {
        QFile file(QString::fromLatin1(fileName));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    };
    if (dark) {
        for (const char *sheet : darkSheets)
            append(sheet);
    } else {
        for (const char *sheet : lightSheets)
            append(sheet);
    }
    return text;
}

void applyStyle()
{
    applyStyle(currentProfile());
}

void applyStyle(const Settings *profile)
{
    const bool dark = usesDarkLook(profile);
    // Fusion draws its controls from the palette, which is what makes the dark colours take
    // effect. The light look leaves the palette as it is.
    if (dark) {
        setStyle("Fusion");
        QApplication::setPalette(darkPalette());
    } else {
        setStyle("Windows");
    }
    qApp->setStyleSheet(lookStyleSheet(dark));
}

void loadTranslations()
{
    loadTranslations(QLocale::system().name());
}

void loadTranslations(const QString &systemLocaleName)
{
    // An App instance must exist here, whereas applyStyle() also works without one.
    App *app = App::instance();
    app->removeTranslators();
    const QString code = languageCode(systemLocaleName, app->profileSettings());
    // The help is written in French, and some interface texts in French or misspelt English: an
    // interface in any other language reads them in English, unless its own translation has them
    // (the language's own file is searched first).
    if (code != QLatin1String("fr") && code != QLatin1String("en"))
        app->loadTranslator(QStringLiteral(":/translations/om_en.qm"));
    // For "de" the load order is om_en, om_de, qt_de, qtbase_de. Qt asks the translator installed
    // last first, which makes om_en the fallback.
    for (const char *prefix : {"om_", "qt_", "qtbase_"})
        app->loadTranslator(QStringLiteral(":/translations/%1%2").arg(QLatin1String(prefix), code));
    app->setLanguage(code);
}

bool registerIconFont()
{
    return QFontDatabase::addApplicationFont(QStringLiteral(":/vezirere.ttf")) != -1;
}

// The font and the texts have to be loaded before the dialog is built. The exit code is 0 however
// the dialog ends.
int runProfileManager()
{
    registerIconFont();
    loadTranslations();
    ProfileManagerDialog::run(nullptr);
    return 0;
}
