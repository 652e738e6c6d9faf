#pragma once

#include <QStringList>

class QWidget;

// Finds the texts that a widget tree clips: for each visible label and button under the root, the
// advance of its text in its own font against the room the widget gives it (its width less what
// the style adds around the text, and less the menu arrow that a pop-up tool button draws beside
// it), for a label of several lines also their height; for each horizontal header, the advance of
// each section's label against the room the style leaves it in its section. Glyphs of the icon
// font count as icons. Each entry names the widget, its text and both measures.
namespace TextRoom {

QStringList clipped(const QWidget *root);

} // namespace TextRoom
