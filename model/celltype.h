#pragma once

// The cell type numbers. Mosaic contents, saved mosaic states and the servers' mosaics name the
// cell of each slot by these numbers, so they never change; Cell::type and the factory speak
// them as plain ints (the stored form), converted with int(CellType::…).
enum class CellType : int {
    Empty = 0,
    Live = 1,
    Alarm = 2,
    Replay = 3,
    Screens = 4,
    Records = 5,
    OldV1Device = 6, // the older number of V1Device: the factory makes a V1Device cell for it
    File = 7,
    Video = 8,
    Map = 9,
    Website = 10,
    Group = 11,
    DateTime = 12,
    V1Device = 13, // a device and its events, first metadata interface
    V2Device = 14, // a device and its events, second metadata interface
    MetadataCam = 15,
    EditGroup = 16,
    WebsiteEditCam = 17,
    RecordsMetadata = 18,
};
