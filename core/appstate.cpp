/*
 * Keeps the shared state in variables of this unit behind plain getters and setters. Only the
 * import flag is atomic; the others have no lock.
 */
#include "core/appstate.h"

#include "core/settings.h"

#include <QPointer>

#include <atomic>

namespace {

AppArguments *theArguments = nullptr;
// Turns null by itself when the store is destroyed. The arguments pointer does not, so it must be
// cleared before its object goes.
QPointer<Settings> theProfileStore;
QString theLanguage;
std::atomic<bool> importing{false};

} // namespace

namespace AppState {

AppArguments *arguments()
{
    return theArguments;
}

void setArguments(AppArguments *arguments)
{
    theArguments = arguments;
}

Settings *profileStore()
{
    return theProfileStore;
}

void setProfileStore(Settings *store)
{
    theProfileStore = store;
}

QString language()
{
    return theLanguage;
}

void setLanguage(const QString &language)
{
    theLanguage = language;
}

bool isImportingConfig()
{
    return importing.load();
}

void setImportingConfig(bool value)
{
    importing = value;
}

QFont iconFont(int pixelSize)
{
    QFont font(QStringLiteral("VeZirere"));
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace AppState
