#pragma once
// The platforms Qt tries, in order, where the user has chosen none (no QT_QPA_PLATFORM, no
// -platform). Through X every window stands where the program puts it and a popup opens at the
// mouse, which no Wayland compositor allows; but that holds only where the compositor tells its
// Xwayland where each window is. Weston does not: it draws an X window elsewhere than the X server
// has it, so a menu opens far from its label and clicks miss. So in a Wayland session X comes
// first only under the compositors known to keep the X server told (GNOME's mutter, KDE's KWin,
// sway), and Wayland first everywhere else. The order goes to Qt as a "-platform" argument, which
// Qt tries in turn, rather than QT_QPA_PLATFORM, so that nothing the program starts (the browser,
// the help viewer) inherits the choice.
#include <string_view>

namespace chromvis {

// What the program sees of its session, from the environment.
struct Session {
    bool xDisplay = false;      // DISPLAY names an X display
    bool wayland = false;       // WAYLAND_DISPLAY is set, or XDG_SESSION_TYPE is "wayland"
    std::string_view desktops;  // XDG_CURRENT_DESKTOP: names separated by ':'
    bool sway = false;          // SWAYSOCK is set: sway started us, or our shell
};

// The platform list for Qt; empty to leave the choice to Qt (no display named at all).
std::string_view PlatformsFor(const Session& session);

class PlatformOrder {
public:
    // The arguments for QApplication: `argc` and `argv`, or a copy with the order added. Both stay
    // valid for the program's lifetime, as QApplication needs.
    PlatformOrder(int& argc, char** argv);

    int& Argc() { return *m_argc; }
    char** Argv() { return m_argv; }

private:
    int* m_argc;
    char** m_argv;
};

}  // namespace chromvis
