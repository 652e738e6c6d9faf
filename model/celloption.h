#pragma once

// The keys of the options that a cell and a mosaic level item share.
struct CellOption
{
    enum Key {
        Type = 0,        // int: the cell type number of the slot
        Stream = 1,      // int: 0 high, 1 standard, 2 low definition; unset lets the cell choose
        KeepRatio = 2,   // bool
        Magnifier = 3,   // bool
        Content = 4,     // the object shown: a reference, or the URL of a video file
        HideMenu = 5,    // bool: the header stops rearranging itself, menus are hidden
        AspectRatio = 6, // int: the viewer's aspect-ratio mode
        Camera = 7,      // OmCameraRef: the camera a shown map is linked to
    };
};
