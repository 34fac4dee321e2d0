#pragma once
// Notices that the X server has gone while the program runs.
class QApplication;

namespace chromvis::x11 {

class ConnectionWatch {
public:
    // Watches the toolkit's X connection, if it has one: `lost` runs (and must not return) when
    // Xlib finds the connection broken in one of its own calls; whoever hears of it elsewhere
    // asks Broken(). Drains Xlib's notes of its requests too (XlibNotesDrain.h).
    static void Start(QApplication& application, void (*lost)());

    // Whether the watched connection has broken; false when none is watched.
    static bool Broken();
};

}  // namespace chromvis::x11
