#pragma once
// Whether the program's windows are on an X display through Qt's X11 plugin, and what only that
// plugin can do. The one place that asks the toolkit whether it is on X11; the rest of
// platform/x11/ is the one place that talks to the X server.
#include <string>

namespace chromvis::x11 {

// True under Qt's X11 plugin, whose connection is a real one: the offscreen platform answers the
// same native interface with none.
bool IsX11();

// Whether a window that is not one of Qt's popups can grab the mouse and the keyboard: only Qt's
// X11 plugin does; Wayland's refuses with a warning, and its compositor keeps the input with the
// window beneath.
bool CanGrabInput();

// The X display's name, as Xlib has it (":0"); empty when the program is not on an X display.
std::string DisplayName();

}  // namespace chromvis::x11
