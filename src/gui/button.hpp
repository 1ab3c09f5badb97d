// An immediate-mode push button: drawn and evaluated in one call, every frame.
#pragma once

#include <string>

#include "engine/types.hpp"

namespace gui {

// Which control a style setting applies to; DEFAULT applies to all.
enum Control : int { DEFAULT = 0, BUTTON = 2 };
// Style properties that the button honours.
enum Property : int { TEXT_SIZE = 16, TEXT_ALIGNMENT = 17 };
// Values of TEXT_ALIGNMENT.
enum TextAlignment : int { TEXT_ALIGN_LEFT = 0, TEXT_ALIGN_CENTER = 1, TEXT_ALIGN_RIGHT = 2 };

void setStyle(int control, int property, int value);  ///< changes one style setting
int getStyle(int control, int property);              ///< reads it (BUTTON falls back to DEFAULT)
void resetStyle();                                    ///< back to the built-in light look

// Draws a button with `text` and reports true in the frame in which the left mouse button came
// up over it, wherever it went down. Shows a normal, a hovered and a pressed look; a
// `focused` button (the one the keys or a gamepad would press) looks hovered and has a ring
// around it.
bool button(engine::Rectangle bounds, const std::string& text, bool focused = false);

}  // namespace gui
