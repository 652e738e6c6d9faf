#pragma once

// Makes the recordings cells (type 5, and type 18 inside device-event cells) known to the cell
// factory and gives the mosaics their synchronized playback bar; the application calls it once
// at start-up, tests before they build mosaics.
void registerRecordsCells();
// Makes a records cell in a new main window show the player links of website cells; the
// application calls it once at start-up.
void registerPlayerLinkOpener();
