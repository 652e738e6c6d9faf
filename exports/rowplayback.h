#pragma once

#include <QDateTime>

class MainWindow;
class OmCamera;
class OmConnection;

// Plays a recorded interval of a camera in a new main window: one tab of the cluster's master
// server, tree and alarms console hidden, one records cell at the start of the interval.
class RowPlayback
{
public:
    // The window shown, 640 by 360 at the centre of the primary screen; null without connection
    // or without main windows to open (WindowOpener).
    static MainWindow *open(OmConnection *connection, const OmCamera &camera, const QDateTime &from,
                            const QDateTime &to);
};
