// The X client that the benchmark programs and the chaos test drive the program under test
// with: one xcb connection that sees every top-level window created, mapped or unmapped on the
// display (without a window manager top-level windows are children of the root; with one,
// they are created there before it frames them), reads their titles and owners, moves the
// pointer, clicks and types through XTEST, sends close requests and pings, and offers text on
// the clipboard.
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
        // XCB_MAP_NOTIFY, XCB_UNMAP_NOTIFY or XCB_CREATE_NOTIFY of a child of the root, or
        // XCB_CLIENT_MESSAGE for the answer to Ping().
        uint8_t type = 0;
        xcb_window_t window = XCB_NONE;  // for an answer, the window pinged
        double atMs = 0;                 // when the event was read from the connection, as late as we can tell
        uint32_t ping = 0;               // for an answer, the number the ping carried
    };

    // What the server knows of a window that still exists.
    struct WindowState {
        bool viewable = false;  // mapped, and all its ancestors too
        bool overrideRedirect = false;
    };

    struct Rgb {
        int red, green, blue;
        bool operator==(const Rgb&) const = default;
    };

    // Connects to `display` (by default the one in $DISPLAY); from then on every top-level
    // creation, map and unmap reaches WaitForEvent().
    explicit XClient(const char* display = nullptr);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    void RequireXTest();

    // The next event, or nothing once `deadlineMs` has passed. Requests for the clipboard's
    // text are answered on the way.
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
    std::pair<int, int> GetSize(xcb_window_t window);
    // Nothing once the window has been destroyed.
    std::optional<WindowState> GetState(xcb_window_t window);
    // The window it is a dialog of (WM_TRANSIENT_FOR), or XCB_NONE.
    xcb_window_t GetTransientFor(xcb_window_t window);
    // The children of the root from the bottom of the stack to its top.
    std::vector<xcb_window_t> GetStacking();
    // The child of the root that holds `window` (its frame under a window manager), or
    // XCB_NONE once it is gone.
    xcb_window_t GetTopLevelOf(xcb_window_t window);
    // The child of the root under the pointer, or XCB_NONE over the bare root.
    xcb_window_t GetUnderPointer();
    // Whether a window manager has said it runs (_NET_SUPPORTING_WM_CHECK on the root).
    bool HasWindowManager();
    // The color of one pixel of the screen.
    Rgb GetPixel(int x, int y);

    // The input below is sent at once; Sync() waits until the server has handled it.
    void MovePointer(int x, int y);
    void Click(uint8_t button = 1);
    void PressButton(uint8_t button);
    void ReleaseButton(uint8_t button);
    void PressKey(uint32_t keysym, bool withControl = false);
    // Holds the modifier keys (keysyms) down in order while `keysym` is pressed and released;
    // Shift comes on its own for a keysym that the keyboard has only in its shifted level.
    void PressChord(const std::vector<uint32_t>& modifiers, uint32_t keysym);
    // Whether the keyboard has a key for `keysym`, plain or shifted.
    bool HasKey(uint32_t keysym);
    // What the window manager would send when the window's close box is pressed.
    void AskToClose(xcb_window_t window);
    // What a task bar or `wmctrl -c` sends: a request to the window manager to close the window.
    void AskManagerToClose(xcb_window_t window);
    // A _NET_WM_PING; a toolkit that is not stuck answers it to the root window, and
    // WaitForEvent() hands the answer on.
    void Ping(xcb_window_t window, uint32_t number);
    // Owns the CLIPBOARD selection and offers `text` (UTF-8) to whoever pastes, until another
    // client takes it.
    void SetClipboard(const std::string& text);
    // Whether the text of SetClipboard() is still on offer.
    bool OwnsClipboard() const { return m_clipboardText.has_value(); }
    void Sync();

private:
    struct Key {
        uint8_t code = 0;
        bool shifted = false;
    };

    void NoteReplied();
    std::optional<Event> Take(xcb_generic_event_t* raw);
    void AnswerSelectionRequest(const xcb_selection_request_event_t& request);
    xcb_atom_t InternAtom(const char* name);
    std::string GetProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
    void ReadKeyboardMapping();
    std::optional<Key> FindKey(uint32_t keysym);
    uint8_t FindKeycode(uint32_t keysym);
    void FakeInput(uint8_t type, uint8_t detail, xcb_window_t root = XCB_NONE, int x = 0, int y = 0);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_utf8String = XCB_NONE, m_netWmName = XCB_NONE, m_netWmPid = XCB_NONE;
    xcb_atom_t m_wmProtocols = XCB_NONE, m_wmDeleteWindow = XCB_NONE, m_netWmPing = XCB_NONE;
    xcb_atom_t m_netCloseWindow = XCB_NONE, m_clipboard = XCB_NONE, m_targets = XCB_NONE;
    xcb_atom_t m_text = XCB_NONE, m_textPlain = XCB_NONE, m_textPlainUtf8 = XCB_NONE;
    xcb_window_t m_clipboardOwner = XCB_NONE;  // made at the first SetClipboard()
    std::optional<std::string> m_clipboardText;
    // Events read while waiting for a reply arrived by then at the latest; they get this time.
    double m_arrivedMs = 0;
    uint8_t m_minKeycode = 0;
    uint8_t m_keysymsPerKeycode = 1;
    std::vector<xcb_keysym_t> m_keysyms;  // read at the first key press
};
