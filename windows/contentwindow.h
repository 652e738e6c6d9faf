#pragma once

class Cell;
class GroupContent;
class MainWindow;
class OmServer;
class QRect;

// A new main window with one tab of a server whose tree and alarms console are hidden: what the
// widgets' WindowOpener opens when a cell, a map object, the server tree, an export row or a
// player link asks for something "in a new window".
namespace ContentWindow {

// The tab shows the content; the window is placed at the geometry when one is given.
MainWindow *open(const OmServer &server, const GroupContent &content, const QRect &geometry);
// The tab shows a one-slot mosaic holding the cell (taken over; deleted when no slot takes it),
// in a 640 by 360 window at the centre of the primary screen.
MainWindow *openCell(const OmServer &server, Cell *cell);
// Makes these windows, and the pop-ups' tabs in main windows, the WindowOpener of the widgets.
void registerOpener();

} // namespace ContentWindow
