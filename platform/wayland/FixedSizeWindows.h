#pragma once
// A window of fixed size does not stay maximised on Wayland. Qt draws the title bar itself where the
// compositor draws none (mutter), and its maximise button asks to maximise whatever the window's
// sizes; mutter then moves the window, which keeps its size, into the screen's corner. Equal least
// and largest sizes, which Qt sends, keep only the compositor's own means from maximising.

namespace chromvis::wayland {

// Call once at start. Under Qt's Wayland plugin, a window whose least and largest sizes are equal
// asks to be normal again as soon as the compositor has maximised it, and the compositor puts it
// back where it was. Elsewhere does nothing: under X the window manager is told the window cannot
// be maximised.
void KeepFixedSizeWindowsUnmaximised();

}  // namespace chromvis::wayland
