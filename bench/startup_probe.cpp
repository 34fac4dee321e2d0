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
#include "tests/support/XClient.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kWindowTimeoutMs = 15000;
constexpr int kHoverMs = 150;  // the pointer rests on the label before the click, as a hand's would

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
std::optional<XClient::Event> WaitForMap(XClient& display, Seen& seen, const std::string& title, double deadlineMs)
{
    while (std::optional<XClient::Event> event = display.WaitForEvent(deadlineMs)) {
        if (event->type != XCB_MAP_NOTIFY) continue;
        const std::string name = display.GetTitle(event->window);
        const std::optional<pid_t> pid = display.GetPid(event->window);
        seen.titles[event->window] = name;
        seen.log.push_back("mapped \"" + name + "\"");
        if (pid && *pid != g_child) continue;
        if (name == title) return event;
    }
    return std::nullopt;
}

void Fail(Seen& seen, const std::string& what)
{
    std::fprintf(stderr, "chromvis-startup-probe: %s\n", what.c_str());
    for (const std::string& line : seen.log) std::fprintf(stderr, "  %s\n", line.c_str());
    if (g_child > 0) kill(g_child, SIGKILL);
    std::exit(1);
}

// Runs the program once and prints the line.
void Probe(const Options& options)
{
    XClient display;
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

    XClient::Event last = *first;
    if (!options.second.empty()) {
        const auto second = WaitForMap(display, seen, options.second, first->atMs + kWindowTimeoutMs);
        if (!second) Fail(seen, "no window \"" + options.second + "\" was mapped");
        std::snprintf(buffer, sizeof buffer, " second_ms=%.2f", second->atMs - execAt);
        out += buffer;
        last = *second;
    }

    // Let the window paint and the program fall idle, taking any events that come meanwhile.
    display.DropEventsUntil(NowMs() + options.settleMs);
    std::snprintf(buffer, sizeof buffer, " hwm_kb=%ld", VmHwmKb(g_child));
    out += buffer;

    for (const Click& click : options.clicks) {
        const auto [left, top] = display.GetOrigin(last.window);
        display.MovePointer(left + click.xTwips / kTwipsPerPixel, top + click.yTwips / kTwipsPerPixel);
        display.Sync();
        display.DropEventsUntil(NowMs() + kHoverMs);
        const double clickedAt = NowMs();
        display.Click();
        const auto opened = WaitForMap(display, seen, click.title, clickedAt + kWindowTimeoutMs);
        if (!opened) Fail(seen, "the click " + click.name + " mapped no window \"" + click.title + "\"");
        std::snprintf(buffer, sizeof buffer, " click_%s_ms=%.2f", click.name.c_str(), opened->atMs - clickedAt);
        out += buffer;
        display.DropEventsUntil(NowMs() + 200);
        display.AskToClose(opened->window);
        if (!display.WaitForUnmap(opened->window, NowMs() + kWindowTimeoutMs))
            Fail(seen, "\"" + click.title + "\" did not close");
        display.DropEventsUntil(NowMs() + 200);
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
}

}  // namespace

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    try {
        Probe(options);
    } catch (const XClient::Error& error) {
        Die(error.what());
    }
    return 0;
}
