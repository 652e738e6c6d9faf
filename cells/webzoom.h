#pragma once

#include <Qt>

class QKeySequence;
class QPoint;

// The zoom that both web cells share: steps of 0.1 of the view's zoom factor, from the mosaic's
// Ctrl+Minus and Ctrl+Plus shortcuts and from the wheel turned with Ctrl held.
namespace WebZoom {

constexpr double Step = 0.1;

// -1 zooms out, +1 zooms in, 0 leaves the zoom alone.
int shortcutStep(const QKeySequence &keys);
// Only Ctrl alone zooms; the wheel turned away from the user zooms out, towards the user in. A
// delta of 0 (a sideways or touchpad scroll) does not zoom.
int wheelStep(Qt::KeyboardModifiers modifiers, const QPoint &angleDelta);
// The view's factor as the percent stored with a website entry.
int percent(double factor);

} // namespace WebZoom
