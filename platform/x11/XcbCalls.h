#pragma once
// The X server's requests that platform/x11/ makes through the toolkit's own connection. For the
// files of platform/x11/ only: everything else asks them through their own small interfaces.
#include <QPoint>

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace chromvis::x11 {

// The toolkit's X connection; nullptr when the program is not on an X display.
xcb_connection_t* Connection();

xcb_window_t RootOf(xcb_connection_t* connection);

// XCB_ATOM_NONE when the server cannot make it.
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name);

// The CARDINAL, ATOM or WINDOW values of `property` on `window`; empty when it is not set.
std::vector<std::uint32_t> ReadProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                        xcb_atom_t type, std::uint32_t count);

// Where the top-left corner of `window`'s inside is on the screen, in device pixels, as the
// server has it; none when the server does not say.
std::optional<QPoint> InsideOnScreen(xcb_connection_t* connection, xcb_window_t window);

// Sends `message` about `window`, of type `type`, to the window manager through the root window.
void SendToManager(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type,
                   const std::uint32_t (&data)[5] = {});

}  // namespace chromvis::x11
