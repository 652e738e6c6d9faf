#pragma once

// Makes the recordings cells (type 5, and type 18 inside device-event cells) known to the cell factory; the application calls it once
// at start-up, tests before they build mosaics.
void registerRecordsCells();
