// chromvis-soak-driver: starts Chromvis on the X display in $DISPLAY and uses it for a long
// while as a hand would, through XTest, reading its resident memory and that of the help
// viewer as it goes.
//
//   chromvis-soak-driver [--palette N] [--about N] [--popups N] [--keys N] [--warm-up N] -- PROGRAM
//
// The phases run one after the other, each on its own:
//   palette  "Farbe wählen", then a click on a cell of the grid (each time another one of the
//            216); before the click the cell must show its color, after it the preview
//   about    "Info", then its "OK" button
//   popups   a right click on one of the main window's five labels, then a click on the help
//            viewer's popup, which closes it
//   keys     typing into the red component's box: "2", "8", Backspace, Backspace, over and
//            over, the preview read after every second key
// Every step waits for the X server's MapNotify or UnmapNotify of the window concerned
// (there is no window manager: top-level windows are children of the root window) or for
// the pixel it changes, so nothing runs ahead of the program.
//
// After the warm-up (the first N openings or keys of a phase) and at the end of the phase,
// once the program has been idle for a moment, one line goes to standard output:
//   phase=NAME at=COUNT rss_kb=… anon_kb=… [viewer_rss_kb=… viewer_anon_kb=…]
// rss is VmRSS, anon RssAnon of /proc/<pid>/status. A step that does not happen within
// 15 seconds ends the driver with a message on standard error and status 1.
#include "core/Palette.h"

#include <xcb/xcb.h>
#include <xcb/xproto.h>
#include <xcb/xtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kStepTimeoutMs = 15000;
constexpr int kIdleMs = 500;  // before each reading, so that deferred deletions have run

// Where the driver clicks, in twips of the window.
constexpr int kChooseColorX = 400, kChooseColorY = 1290;  // "Farbe wählen"
constexpr int kInfoX = 400, kInfoY = 2690;                // "Info"
constexpr int kOkX = 3890, kOkY = 3625;                   // "OK" of the About window
constexpr int kRedBoxX = 1400, kRedBoxY = 1600;           // the red component's box
constexpr int kPreviewX = 5400, kPreviewY = 3000;         // inside the preview
constexpr int kGridLeft = 1320, kGridTop = 1200;          // the palette window's grid
// Labels that show a help popup on a right click: "RBG - Wert:", "Rotwert", "Grünwert",
// "Blauwert", "HTML - Code:".
constexpr int kHelpLabels[][2] = {{1300, 1300}, {1400, 1900}, {2400, 1900}, {3300, 1900}, {1500, 2500}};

// X keysyms.
constexpr uint32_t kKey1 = 0x31, kKey2 = 0x32, kKey8 = 0x38, kKeyA = 0x61, kBackSpace = 0xff08, kControl = 0xffe3;

double NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

pid_t g_program = -1;

[[noreturn]] void Die(const std::string& message)
{
    std::fprintf(stderr, "chromvis-soak-driver: %s\n", message.c_str());
    if (g_program > 0) kill(g_program, SIGKILL);
    std::exit(1);
}

struct Options {
    int palette = 1000;
    int about = 1000;
    int popups = 1000;
    int keys = 10000;
    int warmUp = 50;
    std::vector<char*> command;
};

Options ParseOptions(int argc, char** argv)
{
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        auto number = [&]() {
            if (i + 1 >= argc) Die("missing value after " + arg);
            return std::stoi(argv[++i]);
        };
        if (arg == "--") {
            ++i;
            break;
        } else if (arg == "--palette") {
            options.palette = number();
        } else if (arg == "--about") {
            options.about = number();
        } else if (arg == "--popups") {
            options.popups = number();
        } else if (arg == "--keys") {
            options.keys = number();
        } else if (arg == "--warm-up") {
            options.warmUp = number();
        } else {
            Die("unknown option " + arg);
        }
    }
    for (; i < argc; ++i) options.command.push_back(argv[i]);
    options.command.push_back(nullptr);
    if (options.command.size() < 2)
        Die("usage: [--palette N] [--about N] [--popups N] [--keys N] [--warm-up N] -- PROGRAM");
    return options;
}

struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb&) const = default;
};

class Display {
public:
    Display()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection)) Die("cannot connect to the X display in $DISPLAY");
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_utf8String = Atom("UTF8_STRING");
        m_netWmName = Atom("_NET_WM_NAME");
        m_netWmPid = Atom("_NET_WM_PID");
        m_wmProtocols = Atom("WM_PROTOCOLS");
        m_wmDeleteWindow = Atom("WM_DELETE_WINDOW");
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(m_connection, &xcb_test_id);
        if (!ext || !ext->present) Die("the X server has no XTEST extension");
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        if (xcb_generic_error_t* error = xcb_request_check(
                m_connection, xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &mask))) {
            std::free(error);
            Die("cannot select SubstructureNotify on the root window");
        }
        ReadKeyboardMapping();
    }
    ~Display() { xcb_disconnect(m_connection); }

    struct Event {
        uint8_t type = 0;
        xcb_window_t window = XCB_NONE;
    };

    // The next map or unmap of a top-level window, or nothing once `deadlineMs` has passed.
    std::optional<Event> Wait(double deadlineMs)
    {
        for (;;) {
            while (xcb_generic_event_t* raw = xcb_poll_for_queued_event(m_connection))
                if (std::optional<Event> event = Take(raw)) return event;
            const double left = deadlineMs - NowMs();
            if (left <= 0) return std::nullopt;
            pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            if (poll(&fd, 1, int(left) + 1) < 0 && errno != EINTR) Die("poll failed");
            if (xcb_connection_has_error(m_connection)) Die("lost the X display");
            if (xcb_generic_event_t* raw = xcb_poll_for_event(m_connection))
                if (std::optional<Event> event = Take(raw)) return event;
        }
    }

    // Takes every event that comes until the display has been quiet for `ms`.
    void Rest(int ms)
    {
        while (Wait(NowMs() + ms)) {
        }
    }

    std::string Title(xcb_window_t window)
    {
        std::string title = Property(window, m_netWmName, m_utf8String);
        return title.empty() ? Property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : title;
    }

    pid_t Pid(xcb_window_t window)
    {
        const std::string value = Property(window, m_netWmPid, XCB_ATOM_CARDINAL);
        uint32_t pid = 0;
        if (value.size() == sizeof pid) std::memcpy(&pid, value.data(), sizeof pid);
        return pid_t(pid);
    }

    std::pair<int, int> Origin(xcb_window_t window)
    {
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr);
        if (!reply) Die("cannot find where a window is");
        const std::pair<int, int> origin{reply->dst_x, reply->dst_y};
        std::free(reply);
        return origin;
    }

    // The color of one pixel of the screen.
    Rgb Pixel(int x, int y)
    {
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(x), int16_t(y), 1, 1, ~0u), nullptr);
        if (!reply || xcb_get_image_data_length(reply) < 3) Die("cannot read the screen");
        const uint8_t* bgr = xcb_get_image_data(reply);
        const Rgb rgb{bgr[2], bgr[1], bgr[0]};
        std::free(reply);
        return rgb;
    }

    void MovePointer(int x, int y)
    {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(x), int16_t(y), 0);
    }

    void ClickAt(int x, int y, uint8_t button = 1)
    {
        MovePointer(x, y);
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        Sync();
    }

    void PressKey(uint32_t keysym, bool withControl = false)
    {
        const uint8_t key = Keycode(keysym);
        const uint8_t control = withControl ? Keycode(kControl) : 0;
        if (withControl) xcb_test_fake_input(m_connection, XCB_KEY_PRESS, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        if (withControl)
            xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        Sync();
    }

    // What the window manager would send when the window's close box is pressed.
    void AskToClose(xcb_window_t window)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = m_wmProtocols;
        message.data.data32[0] = m_wmDeleteWindow;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
    }

    void Sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

private:
    std::optional<Event> Take(xcb_generic_event_t* raw)
    {
        std::optional<Event> event;
        const uint8_t type = raw->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY)
            event = Event{type, reinterpret_cast<xcb_map_notify_event_t*>(raw)->window};
        else if (type == XCB_UNMAP_NOTIFY)
            event = Event{type, reinterpret_cast<xcb_unmap_notify_event_t*>(raw)->window};
        std::free(raw);
        return event;
    }

    void ReadKeyboardMapping()
    {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        m_minKeycode = setup->min_keycode;
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            m_connection,
            xcb_get_keyboard_mapping(m_connection, setup->min_keycode,
                                     uint8_t(setup->max_keycode - setup->min_keycode + 1)),
            nullptr);
        if (!reply) Die("cannot read the keyboard mapping");
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        m_keysymsPerKeycode = reply->keysyms_per_keycode;
        m_keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
        std::free(reply);
    }

    uint8_t Keycode(uint32_t keysym) const
    {
        for (size_t i = 0; i < m_keysyms.size(); i += m_keysymsPerKeycode)
            if (m_keysyms[i] == keysym) return uint8_t(m_minKeycode + i / m_keysymsPerKeycode);
        Die("no key for keysym " + std::to_string(keysym));
    }

    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        if (!reply) Die(std::string("cannot intern ") + name);
        const xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    }

    std::string Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 1024), nullptr);
        std::string value;
        if (reply)
            value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         size_t(xcb_get_property_value_length(reply)));
        std::free(reply);
        return value;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_utf8String = XCB_NONE, m_netWmName = XCB_NONE, m_netWmPid = XCB_NONE;
    xcb_atom_t m_wmProtocols = XCB_NONE, m_wmDeleteWindow = XCB_NONE;
    uint8_t m_minKeycode = 0;
    uint8_t m_keysymsPerKeycode = 1;
    std::vector<xcb_keysym_t> m_keysyms;
};

struct Memory {
    long rssKb = -1;
    long anonKb = -1;
};

Memory MemoryOf(pid_t pid)
{
    Memory memory;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) memory.rssKb = std::strtol(line.c_str() + 6, nullptr, 10);
        if (line.rfind("RssAnon:", 0) == 0) memory.anonKb = std::strtol(line.c_str() + 8, nullptr, 10);
    }
    return memory;
}

class Soak {
public:
    Soak(Display& display, xcb_window_t main) : m_display(display), m_main(main)
    {
        const auto [left, top] = m_display.Origin(m_main);
        m_left = left;
        m_top = top;
    }

    void RunPalette(int openings, int warmUp)
    {
        for (int i = 1; i <= openings; ++i) {
            ClickMain(kChooseColorX, kChooseColorY);
            const xcb_window_t palette = WaitForMap("Farbe auswählen", "the palette window");
            const auto [left, top] = m_display.Origin(palette);
            const chromvis::PaletteCell cell = chromvis::GetPaletteCell((i * 37) % chromvis::kPaletteCellCount);
            const Rgb color{cell.Red, cell.Green, cell.Blue};
            const int x = left + (kGridLeft + (cell.Left + cell.Right) / 2) / kTwipsPerPixel;
            const int y = top + (kGridTop + (cell.Top + cell.Bottom) / 2) / kTwipsPerPixel;
            WaitForPixel(x, y, color, "the palette's grid drawn");
            m_display.ClickAt(x, y);
            WaitForUnmap(palette, "the palette window closing after a pick");
            WaitForPixel(MainX(kPreviewX), MainY(kPreviewY), color, "the preview showing the picked color");
            if (i == warmUp || i == openings) Report("palette", i);
        }
    }

    void RunAbout(int openings, int warmUp)
    {
        for (int i = 1; i <= openings; ++i) {
            ClickMain(kInfoX, kInfoY);
            const xcb_window_t about = WaitForMap("Info über Chromvis", "the About window");
            const auto [left, top] = m_display.Origin(about);
            m_display.ClickAt(left + kOkX / kTwipsPerPixel, top + kOkY / kTwipsPerPixel);
            WaitForUnmap(about, "the About window closing on OK");
            if (i == warmUp || i == openings) Report("about", i);
        }
    }

    void RunPopups(int popups, int warmUp)
    {
        for (int i = 1; i <= popups; ++i) {
            const auto& label = kHelpLabels[i % std::size(kHelpLabels)];
            ClickMain(label[0], label[1], 3);
            xcb_window_t popup = XCB_NONE;
            const double deadline = NowMs() + kStepTimeoutMs;
            while (popup == XCB_NONE) {
                const std::optional<Display::Event> event = m_display.Wait(deadline);
                if (!event) Die("no help popup after a right click on a label");
                if (event->type != XCB_MAP_NOTIFY) continue;
                const pid_t pid = m_display.Pid(event->window);
                if (pid > 0 && pid != g_program) {
                    popup = event->window;
                    m_viewer = pid;
                }
            }
            const auto [left, top] = m_display.Origin(popup);
            m_display.ClickAt(left + 4, top + 4);
            WaitForUnmap(popup, "the help popup closing on a click");
            if (i == warmUp || i == popups) Report("popups", i);
        }
    }

    void RunKeys(int keys, int warmUp)
    {
        // The red box holds "1" to begin with.
        ClickMain(kRedBoxX, kRedBoxY);
        m_display.PressKey(kKeyA, true);
        m_display.PressKey(kKey1);
        WaitForRed(1);
        int typed = 0;
        bool warmedUp = false;
        while (typed < keys) {
            m_display.PressKey(kKey2);
            m_display.PressKey(kKey8);
            WaitForRed(128);
            m_display.PressKey(kBackSpace);
            m_display.PressKey(kBackSpace);
            WaitForRed(1);
            typed += 4;
            if ((!warmedUp && typed >= warmUp) || typed >= keys) Report("keys", typed);
            warmedUp = typed >= warmUp;
        }
    }

    pid_t Viewer() const { return m_viewer; }

private:
    int MainX(int twips) const { return m_left + twips / kTwipsPerPixel; }
    int MainY(int twips) const { return m_top + twips / kTwipsPerPixel; }
    void ClickMain(int xTwips, int yTwips, uint8_t button = 1)
    {
        m_display.ClickAt(MainX(xTwips), MainY(yTwips), button);
    }

    xcb_window_t WaitForMap(const std::string& title, const char* what)
    {
        const double deadline = NowMs() + kStepTimeoutMs;
        while (std::optional<Display::Event> event = m_display.Wait(deadline))
            if (event->type == XCB_MAP_NOTIFY && m_display.Title(event->window) == title) return event->window;
        Die(std::string("waited in vain for ") + what);
    }

    void WaitForUnmap(xcb_window_t window, const char* what)
    {
        const double deadline = NowMs() + kStepTimeoutMs;
        while (std::optional<Display::Event> event = m_display.Wait(deadline))
            if (event->type == XCB_UNMAP_NOTIFY && event->window == window) return;
        Die(std::string("waited in vain for ") + what);
    }

    void WaitForPixel(int x, int y, Rgb expected, const char* what)
    {
        const double deadline = NowMs() + kStepTimeoutMs;
        while (!(m_display.Pixel(x, y) == expected)) {
            if (NowMs() > deadline) Die(std::string("waited in vain for ") + what);
            usleep(500);
        }
    }

    void WaitForRed(int red)
    {
        const double deadline = NowMs() + kStepTimeoutMs;
        while (m_display.Pixel(MainX(kPreviewX), MainY(kPreviewY)).red != red) {
            if (NowMs() > deadline) Die("waited in vain for the preview's red to become " + std::to_string(red));
            usleep(500);
        }
    }

    void Report(const char* phase, int at)
    {
        m_display.Rest(kIdleMs);
        const Memory program = MemoryOf(g_program);
        std::printf("phase=%s at=%d rss_kb=%ld anon_kb=%ld", phase, at, program.rssKb, program.anonKb);
        if (m_viewer > 0) {
            const Memory viewer = MemoryOf(m_viewer);
            std::printf(" viewer_rss_kb=%ld viewer_anon_kb=%ld", viewer.rssKb, viewer.anonKb);
        }
        std::printf("\n");
        std::fflush(stdout);
    }

    Display& m_display;
    xcb_window_t m_main;
    int m_left = 0;
    int m_top = 0;
    pid_t m_viewer = -1;
};

}  // namespace

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    Display display;
    display.Sync();

    g_program = fork();
    if (g_program < 0) Die("fork failed");
    if (g_program == 0) {
        execvp(options.command[0], options.command.data());
        std::fprintf(stderr, "chromvis-soak-driver: cannot start %s: %s\n", options.command[0], std::strerror(errno));
        _exit(127);
    }

    std::optional<xcb_window_t> main;
    const double deadline = NowMs() + kStepTimeoutMs;
    while (!main) {
        const std::optional<Display::Event> event = display.Wait(deadline);
        if (!event) Die("no main window \"Chromvis\"");
        if (event->type == XCB_MAP_NOTIFY && display.Title(event->window) == "Chromvis") main = event->window;
    }
    display.Rest(kIdleMs);
    std::printf("phase=start at=0 rss_kb=%ld anon_kb=%ld\n", MemoryOf(g_program).rssKb, MemoryOf(g_program).anonKb);

    Soak soak(display, *main);
    if (options.palette > 0) soak.RunPalette(options.palette, options.warmUp);
    if (options.about > 0) soak.RunAbout(options.about, options.warmUp);
    if (options.popups > 0) soak.RunPopups(options.popups, options.warmUp);
    if (options.keys > 0) soak.RunKeys(options.keys, options.warmUp);

    display.AskToClose(*main);
    int status = 0;
    const double endBy = NowMs() + 10000;
    while (waitpid(g_program, &status, WNOHANG) == 0) {
        if (NowMs() > endBy) Die("the program did not end when its main window was closed");
        usleep(5000);
    }
    // The viewer would stay for its idle time; it was started for this run alone.
    if (soak.Viewer() > 0) kill(soak.Viewer(), SIGTERM);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Die("the program ended with status " + std::to_string(status));
    return 0;
}
