#pragma once
// The platforms Qt tries, in order. Qt 6.4 tries Wayland first in a Wayland session, where no
// window can place itself and a popup cannot be put at the mouse; through X every window can.
// Where the user has chosen no platform (no QT_QPA_PLATFORM, no -platform) and names an X display
// (DISPLAY, as GNOME's and KDE's Wayland sessions do through Xwayland), X first and Wayland after
// it: as a "-platform" argument, which Qt tries in turn, rather than QT_QPA_PLATFORM, so that
// nothing the program starts (the browser, the help viewer) inherits the choice.

namespace chromvis {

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
