#pragma once

#include <QString>

// The profile settings the exports, protections and snapshots windows are drawn with.
class WindowSettings
{
public:
    // The interface font size factor, 1.0 without a profile.
    static double fontFactor();
    // The profile's date format, "dd/MM/yyyy" without a profile.
    static QString dateFormat();
};
