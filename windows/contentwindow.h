#pragma once

class Cell;
class GroupContent;
class MainWindow;
class OmServer;

// A new main window with one tab of a server whose tree and alarms console are hidden: the road
// by which cells and map objects open something "in a new window".
namespace ContentWindow {

// The tab shows the content.
MainWindow *open(const OmServer &server, const GroupContent &content);
// The tab shows a one-slot mosaic holding the cell (taken over; deleted when no slot takes it),
// in a 640 by 360 window at the centre of the primary screen.
MainWindow *openCell(const OmServer &server, Cell *cell);

} // namespace ContentWindow
