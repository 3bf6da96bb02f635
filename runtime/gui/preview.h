// Qt widgets that show a designable object as it will look: a frame with
// its caption for a window, a push button, a label, a line or text edit.
// GUI thread only.
#pragma once

#include <QWidget>

#include "runtime/gui/controls.h"

namespace vardo::gui {

// A new preview widget of the object's class, placed and styled from its properties.
QWidget* CreatePreview(const Window& object, QWidget* parent);
// Brings an existing preview in line with the object's properties.
void UpdatePreview(QWidget* preview, const Window& object);
// True when the object's preview shows nothing of its own: no text, no
// border, no face, and the background of the window it stands on.
bool DrawsNothing(const Window& object);

}  // namespace vardo::gui
