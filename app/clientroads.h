#pragma once

#include <QString>

class App;

// The interactive client's road: choosing and opening the profile (creating "Default" and
// importing the previous client's configuration on the first run), the look and language, then
// the windows; runs the event loop and returns its exit code, or 0 when the login is cancelled.
int runInteractiveRoad(App &app, const QString &password);
