#pragma once

#include <QString>

class App;
class Profile;
class ProfileSettings;

// The interactive client's road: choosing and opening the profile (creating "Default" and
// importing the previous client's configuration on the first run), the look and language, then
// the windows; runs the event loop and returns its exit code, or 0 when the login is cancelled.
int runInteractiveRoad(App &app, const QString &password);

// The profile named on the command line when no profile has that name: says so and offers to
// make it on the profile manager's road. The profile made, with its password; else a null one,
// and `notice` tells the login dialog that the name was not found.
Profile offerMissingProfile(const QString &name, QString *notice);

// Binds the store to the chosen profile and loads it. While the file cannot be loaded, the login
// dialog asks again, saying why; false when it is cancelled. The file is never changed.
bool openChosenProfile(Profile &chosen, ProfileSettings &store);
