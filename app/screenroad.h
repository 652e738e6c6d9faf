#pragma once

class App;

// The passive screen road: opens the profile (never locking its file), finds the saved server of
// the "screen" option's URL and shows the wall screen; runs the event loop and returns its exit
// code, or 0 when the login is cancelled.
int runScreenRoad(App &app);
