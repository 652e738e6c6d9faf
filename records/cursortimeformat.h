#pragma once

#include <QString>

// The format that the timeline's pointer label and the status overlay share, from the profile:
// the day abbreviation and the day and month when dates are shown, then the time, with the
// milliseconds unless they are hidden.
namespace CursorTimeFormat {

// The profile's date format without its year ("dd/MM" by default).
QString dayMonth();
QString pointer();

} // namespace CursorTimeFormat
