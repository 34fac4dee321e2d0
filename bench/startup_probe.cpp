// chromvis-startup-probe: starts one program on the X display in $DISPLAY and reports, from
// the X server's own MapNotify events, how long after its exec its windows were mapped.
//
//   chromvis-startup-probe --first TITLE [--second TITLE] [--settle MS] [--end close|term]
//                          [--click NAME:X_TWIPS:Y_TWIPS:TITLE]... -- PROGRAM [ARGUMENT]...
//
// Before the program is forked, the probe selects SubstructureNotify on the root window, so
// no map of a top-level window can slip past it (the benchmark runs without a window manager,
// so top-level windows are children of the root). Both ends are CLOCK_MONOTONIC: the child
// reads the clock right before execve and hands the reading over through a pipe; the probe
// reads it as soon as poll() says an event has arrived.
//
// After the window titled --second (or --first alone) is mapped and --settle milliseconds have
// passed, the probe reads VmHWM from /proc/<pid>/status. Then, for each --click, it moves the
// pointer over the given twips of that window (15 twips a pixel), presses and releases button 1
// through XTest, and times the map of the window titled TITLE; it closes that window again with
// WM_DELETE_WINDOW. Finally it closes the last startup window the same way (or, with --end
// term, sends SIGTERM) and waits for the program to end (SIGTERM after 5 s, SIGKILL after
// 10 s); wait4() gives its ru_maxrss.
//
// One line goes to standard output, key=value pairs separated by spaces, times in ms:
//   first_ms=… second_ms=… hwm_kb=… maxrss_kb=… click_<NAME>_ms=… exit=…
// A missing window makes the probe print what it saw to standard error and exit with 1.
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
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kWindowTimeoutMs = 15000;
constexpr int kHoverMs = 150;  // the pointer rests on the label before the click, as a hand's would

double NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

[[noreturn]] void Die(const std::string& message)
{
    std::fprintf(stderr, "chromvis-startup-probe: %s\n", message.c_str());
    std::exit(1);
}

struct Click {
    std::string name;
    int xTwips = 0;
    int yTwips = 0;
    std::string title;
};

struct Options {
    std::string first;
    std::string second;
    int settleMs = 500;
    bool closeAtEnd = true;
    std::vector<Click> clicks;
    std::vector<char*> command;
};

Options ParseOptions(int argc, char** argv)
{
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Die("missing value after " + arg);
            return argv[++i];
        };
        if (arg == "--") {
            ++i;
            break;
        } else if (arg == "--first") {
            options.first = value();
        } else if (arg == "--second") {
            options.second = value();
        } else if (arg == "--settle") {
            options.settleMs = std::stoi(value());
        } else if (arg == "--end") {
            const std::string how = value();
            if (how != "close" && how != "term") Die("--end wants close or term");
            options.closeAtEnd = how == "close";
        } else if (arg == "--click") {
            const std::string given = value();
            Click click;
            const size_t a = given.find(':');
            const size_t b = a == std::string::npos ? a : given.find(':', a + 1);
            const size_t c = b == std::string::npos ? b : given.find(':', b + 1);
            if (c == std::string::npos) Die("--click wants NAME:X_TWIPS:Y_TWIPS:TITLE, not " + given);
            click.name = given.substr(0, a);
            click.xTwips = std::stoi(given.substr(a + 1, b - a - 1));
            click.yTwips = std::stoi(given.substr(b + 1, c - b - 1));
            click.title = given.substr(c + 1);
            options.clicks.push_back(click);
        } else {
            Die("unknown option " + arg);
        }
    }
    for (; i < argc; ++i) options.command.push_back(argv[i]);
    options.command.push_back(nullptr);
    if (options.first.empty() || options.command.size() < 2) Die("usage: --first TITLE [...] -- PROGRAM [ARGUMENT]...");
    return options;
}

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
    }
    ~Display() { xcb_disconnect(m_connection); }

    // From the reply on, every top-level window mapped on this display reaches Wait().
    void WatchTopLevelMaps()
    {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_generic_error_t* error = xcb_request_check(
            m_connection, xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &mask));
        if (error) Die("cannot select SubstructureNotify on the root window");
    }

    void RequireXTest()
    {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(m_connection, &xcb_test_id);
        if (!ext || !ext->present) Die("the X server has no XTEST extension");
    }

    std::string Title(xcb_window_t window)
    {
        std::string title = Property(window, m_netWmName, m_utf8String);
        return title.empty() ? Property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : title;
    }

    std::optional<pid_t> Pid(xcb_window_t window)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_netWmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        std::optional<pid_t> pid;
        if (reply && xcb_get_property_value_length(reply) == 4)
            pid = *static_cast<uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
        Replied();
        return pid;
    }

    // The window's top-left corner in root coordinates.
    std::pair<int, int> Origin(xcb_window_t window)
    {
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr);
        if (!reply) Die("cannot find where a window is");
        const std::pair<int, int> origin{reply->dst_x, reply->dst_y};
        std::free(reply);
        Replied();
        return origin;
    }

    void MovePointer(int x, int y)
    {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(x), int16_t(y), 0);
        Sync();
    }

    void ClickButton1()
    {
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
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

    void Sync()
    {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        Replied();
    }

    struct Event {
        uint8_t type = 0;
        xcb_window_t window = XCB_NONE;
        double atMs = 0;
    };

    // The next map or unmap of a top-level window, or nothing once `deadlineMs` has passed.
    std::optional<Event> Wait(double deadlineMs)
    {
        for (;;) {
            while (xcb_generic_event_t* raw = xcb_poll_for_queued_event(m_connection)) {
                std::optional<Event> event = Take(raw);
                if (event) return event;
            }
            const double left = deadlineMs - NowMs();
            if (left <= 0) return std::nullopt;
            pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            const int ready = poll(&fd, 1, int(left) + 1);
            m_arrivedMs = NowMs();
            if (ready < 0 && errno != EINTR) Die("poll failed");
            if (xcb_connection_has_error(m_connection)) Die("lost the X display");
            if (xcb_generic_event_t* raw = xcb_poll_for_event(m_connection)) {
                std::optional<Event> event = Take(raw);
                if (event) return event;
            }
        }
    }

private:
    // Events read while waiting for a reply arrived by now at the latest; they get this time.
    void Replied() { m_arrivedMs = NowMs(); }

    std::optional<Event> Take(xcb_generic_event_t* raw)
    {
        std::optional<Event> event;
        const uint8_t type = raw->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
            auto* map = reinterpret_cast<xcb_map_notify_event_t*>(raw);
            event = Event{type, map->window, m_arrivedMs};
        } else if (type == XCB_UNMAP_NOTIFY) {
            auto* unmap = reinterpret_cast<xcb_unmap_notify_event_t*>(raw);
            event = Event{type, unmap->window, m_arrivedMs};
        }
        std::free(raw);
        return event;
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
        Replied();
        return value;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_utf8String = XCB_NONE, m_netWmName = XCB_NONE, m_netWmPid = XCB_NONE;
    xcb_atom_t m_wmProtocols = XCB_NONE, m_wmDeleteWindow = XCB_NONE;
    double m_arrivedMs = 0;
};

pid_t g_child = -1;

// Forks, reads the clock in the child right before execve, and returns that reading.
double Launch(const Options& options)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) Die("pipe failed");
    g_child = fork();
    if (g_child < 0) Die("fork failed");
    if (g_child == 0) {
        close(pipeFds[0]);
        const double execAt = NowMs();
        if (write(pipeFds[1], &execAt, sizeof execAt) != sizeof execAt) _exit(126);
        close(pipeFds[1]);
        execvp(options.command[0], options.command.data());
        std::fprintf(stderr, "chromvis-startup-probe: cannot start %s: %s\n", options.command[0], std::strerror(errno));
        _exit(127);
    }
    close(pipeFds[1]);
    double execAt = 0;
    if (read(pipeFds[0], &execAt, sizeof execAt) != sizeof execAt) Die("the child did not report its exec time");
    close(pipeFds[0]);
    return execAt;
}

long VmHwmKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

struct Seen {
    std::map<xcb_window_t, std::string> titles;
    std::vector<std::string> log;
};

// Waits for a map of a window of our child titled `title`; returns the window and when.
std::optional<Display::Event> WaitForMap(Display& display, Seen& seen, const std::string& title, double deadlineMs)
{
    while (std::optional<Display::Event> event = display.Wait(deadlineMs)) {
        if (event->type != XCB_MAP_NOTIFY) continue;
        const std::string name = display.Title(event->window);
        const std::optional<pid_t> pid = display.Pid(event->window);
        seen.titles[event->window] = name;
        seen.log.push_back("mapped \"" + name + "\"");
        if (pid && *pid != g_child) continue;
        if (name == title) return event;
    }
    return std::nullopt;
}

bool WaitForUnmap(Display& display, xcb_window_t window, double deadlineMs)
{
    while (std::optional<Display::Event> event = display.Wait(deadlineMs))
        if (event->type == XCB_UNMAP_NOTIFY && event->window == window) return true;
    return false;
}

void Fail(Seen& seen, const std::string& what)
{
    std::fprintf(stderr, "chromvis-startup-probe: %s\n", what.c_str());
    for (const std::string& line : seen.log) std::fprintf(stderr, "  %s\n", line.c_str());
    if (g_child > 0) kill(g_child, SIGKILL);
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    Display display;
    display.WatchTopLevelMaps();
    if (!options.clicks.empty()) display.RequireXTest();
    display.Sync();

    Seen seen;
    const double execAt = Launch(options);
    std::string out;
    char buffer[128];

    const auto first = WaitForMap(display, seen, options.first, execAt + kWindowTimeoutMs);
    if (!first) Fail(seen, "no window \"" + options.first + "\" was mapped");
    std::snprintf(buffer, sizeof buffer, "first_ms=%.2f", first->atMs - execAt);
    out += buffer;

    Display::Event last = *first;
    if (!options.second.empty()) {
        const auto second = WaitForMap(display, seen, options.second, first->atMs + kWindowTimeoutMs);
        if (!second) Fail(seen, "no window \"" + options.second + "\" was mapped");
        std::snprintf(buffer, sizeof buffer, " second_ms=%.2f", second->atMs - execAt);
        out += buffer;
        last = *second;
    }

    // Let the window paint and the program fall idle, taking any events that come meanwhile.
    const double settleUntil = NowMs() + options.settleMs;
    while (display.Wait(settleUntil)) {
    }
    std::snprintf(buffer, sizeof buffer, " hwm_kb=%ld", VmHwmKb(g_child));
    out += buffer;

    for (const Click& click : options.clicks) {
        const auto [left, top] = display.Origin(last.window);
        display.MovePointer(left + click.xTwips / kTwipsPerPixel, top + click.yTwips / kTwipsPerPixel);
        const double hoverUntil = NowMs() + kHoverMs;
        while (display.Wait(hoverUntil)) {
        }
        const double clickedAt = NowMs();
        display.ClickButton1();
        const auto opened = WaitForMap(display, seen, click.title, clickedAt + kWindowTimeoutMs);
        if (!opened) Fail(seen, "the click " + click.name + " mapped no window \"" + click.title + "\"");
        std::snprintf(buffer, sizeof buffer, " click_%s_ms=%.2f", click.name.c_str(), opened->atMs - clickedAt);
        out += buffer;
        const double settle = NowMs() + 200;
        while (display.Wait(settle)) {
        }
        display.AskToClose(opened->window);
        if (!WaitForUnmap(display, opened->window, NowMs() + kWindowTimeoutMs))
            Fail(seen, "\"" + click.title + "\" did not close");
        const double rest = NowMs() + 200;
        while (display.Wait(rest)) {
        }
    }

    if (options.closeAtEnd)
        display.AskToClose(last.window);
    else
        kill(g_child, SIGTERM);
    int status = 0;
    rusage usage{};
    const double endBy = NowMs();
    bool termed = false;
    for (;;) {
        const pid_t done = wait4(g_child, &status, WNOHANG, &usage);
        if (done == g_child) break;
        if (done < 0) Die("wait4 failed");
        const double waited = NowMs() - endBy;
        if (waited > 10000) {
            kill(g_child, SIGKILL);
        } else if (waited > 5000 && !termed) {
            kill(g_child, SIGTERM);
            termed = true;
        }
        usleep(2000);
    }
    std::snprintf(buffer, sizeof buffer, " maxrss_kb=%ld exit=%d", usage.ru_maxrss,
                  WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    out += buffer;
    if (termed) out += " ended_by=timeout";
    std::printf("%s\n", out.c_str());
    return 0;
}
