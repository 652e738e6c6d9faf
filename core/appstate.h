#pragma once

#include <QFont>
#include <QString>

class AppArguments;
class Settings;

// What the layers below the application object need of the running client. The application
// object fills it in as it starts and clears it as it stops; without one (tests of a lower
// layer) every answer is the neutral one: no arguments, no profile, no language.
namespace AppState {

AppArguments *arguments();
void setArguments(AppArguments *arguments);

// The open profile's store, addressed by key; null until a profile is open.
Settings *profileStore();
void setProfileStore(Settings *store);

// The language code that requests and date texts use.
QString language();
void setLanguage(const QString &language);

// While a configuration import replaces the folder, nothing is logged or saved. Read from any
// thread.
bool isImportingConfig();
void setImportingConfig(bool importing);

// The glyph font "VeZirere" at the given pixel size.
QFont iconFont(int pixelSize);

} // namespace AppState
