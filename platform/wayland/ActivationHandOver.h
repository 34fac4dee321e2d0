#pragma once
// Activating one of the program's windows on Wayland as the answer to the user's last press.
// The compositor activates a window only for a token asked for with the serial of an input
// event that may start one; Qt asks with the serial of the last input event of any kind, a
// button's release after a click, which mutter refuses. Here the last button press, key press
// or keyboard entry is kept, on an event queue of its own on Qt's connection, and asked with.
class QWindow;

namespace chromvis::wayland {

// Call once at start, before the first window shows: under Qt's Wayland plugin, starts keeping
// the presses of the seat's pointer and keyboard. Elsewhere, or where the compositor offers no
// activation, does nothing.
void KeepPresses();

// Asks the compositor to activate `window` on the strength of the user's last press on one of
// the program's windows. False where no such request could go out: not on Wayland, no
// activation offered, no press kept, or `window` has no surface.
bool ActivateAfterPress(QWindow* window);

}  // namespace chromvis::wayland
