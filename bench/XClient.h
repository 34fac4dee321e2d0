// The X client that the benchmark programs drive the program under test with: one xcb
// connection that sees every top-level window mapped or unmapped on the display (the
// benchmarks run without a window manager, so top-level windows are children of the root),
// reads their titles and owners, and moves the pointer, clicks and types through XTEST.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

// CLOCK_MONOTONIC in milliseconds, the clock every deadline and time of the benchmarks is on.
double NowMs();

class XClient {
public:
    // What went wrong with the display; each program reports it in its own way.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    struct Event {
        uint8_t type = 0;  // XCB_MAP_NOTIFY or XCB_UNMAP_NOTIFY
        xcb_window_t window = XCB_NONE;
        double atMs = 0;  // when the event was read from the connection, as late as we can tell
    };

    struct Rgb {
        int red, green, blue;
        bool operator==(const Rgb&) const = default;
    };

    // Connects to the display in $DISPLAY; from then on every top-level map and unmap reaches
    // WaitForEvent().
    XClient();
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    void RequireXTest();

    // The next map or unmap of a top-level window, or nothing once `deadlineMs` has passed.
    std::optional<Event> WaitForEvent(double deadlineMs);
    // Drops every event that comes until `deadlineMs`.
    void DropEventsUntil(double deadlineMs);
    // Drops every event that comes until the display has been quiet for `ms`.
    void WaitForQuiet(int ms);
    // Whether `window` is unmapped before `deadlineMs`; other events are dropped meanwhile.
    bool WaitForUnmap(xcb_window_t window, double deadlineMs);

    std::string GetTitle(xcb_window_t window);
    std::optional<pid_t> GetPid(xcb_window_t window);
    // The window's top-left corner in root coordinates.
    std::pair<int, int> GetOrigin(xcb_window_t window);
    // The color of one pixel of the screen.
    Rgb GetPixel(int x, int y);

    // The input below is sent at once; Sync() waits until the server has handled it.
    void MovePointer(int x, int y);
    void Click(uint8_t button = 1);
    void PressKey(uint32_t keysym, bool withControl = false);
    // What the window manager would send when the window's close box is pressed.
    void AskToClose(xcb_window_t window);
    void Sync();

private:
    void NoteReplied();
    std::optional<Event> Take(xcb_generic_event_t* raw);
    xcb_atom_t InternAtom(const char* name);
    std::string GetProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
    void ReadKeyboardMapping();
    uint8_t FindKeycode(uint32_t keysym);
    void FakeInput(uint8_t type, uint8_t detail, xcb_window_t root = XCB_NONE, int x = 0, int y = 0);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_utf8String = XCB_NONE, m_netWmName = XCB_NONE, m_netWmPid = XCB_NONE;
    xcb_atom_t m_wmProtocols = XCB_NONE, m_wmDeleteWindow = XCB_NONE;
    // Events read while waiting for a reply arrived by then at the latest; they get this time.
    double m_arrivedMs = 0;
    uint8_t m_minKeycode = 0;
    uint8_t m_keysymsPerKeycode = 1;
    std::vector<xcb_keysym_t> m_keysyms;  // read at the first key press
};
