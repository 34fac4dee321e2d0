#pragma once
// Qt 6.4's X11 plugin reads replies it never got when the X server goes away while it connects
// (QXcbScreen::updateColorSpaceAndEdid), and faults (Qt). Meanwhile a connection of our own to
// the same server tells whether the server has gone: then such a fault is the display's end, and
// `gone` runs (it must not return); any other fault goes on to the handler before ours.
#include <xcb/xcb.h>

namespace chromvis::x11 {

class ServerGoneWhileConnecting {
public:
    explicit ServerGoneWhileConnecting(void (*gone)());
    ~ServerGoneWhileConnecting();
    ServerGoneWhileConnecting(const ServerGoneWhileConnecting&) = delete;
    ServerGoneWhileConnecting& operator=(const ServerGoneWhileConnecting&) = delete;

private:
    static void OnFault(int signal);

    xcb_connection_t* m_connection = nullptr;
    bool m_armed = false;
};

}  // namespace chromvis::x11
