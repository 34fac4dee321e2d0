// chromvis-soak-driver: starts Chromvis on the X display in $DISPLAY and uses it for a long
// while as a hand would, through XTest, reading its resident memory as it goes.
//
//   chromvis-soak-driver [--palette N] [--about N] [--popups N] [--keys N] [--warm-up N] -- PROGRAM
//
// The phases run one after the other, each on its own:
//   palette  "Farbe wählen", then a click on a cell of the grid (each time another one of the
//            216); before the click the cell must show its color, after it the preview
//   about    "Info", then its "OK" button
//   popups   a right click on one of the main window's five labels, then a click on the popup,
//            a window of the program's own, which closes it
//   keys     typing into the red component's box: "2", "8", Backspace, Backspace, over and
//            over, the preview read after every second key
// Every step waits for the X server's MapNotify or UnmapNotify of the window concerned
// (there is no window manager: top-level windows are children of the root window) or for
// the pixel it changes, so nothing runs ahead of the program.
//
// After the warm-up (the first N openings or keys of a phase) and at the end of the phase,
// once the program has been idle for a moment, one line goes to standard output:
//   phase=NAME at=COUNT rss_kb=… anon_kb=…
// rss is VmRSS, anon RssAnon of /proc/<pid>/status. A step that does not happen within
// 15 seconds ends the driver with a message on standard error and status 1.
#include "tests/support/XClient.h"
#include "core/Palette.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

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
constexpr uint32_t kKey1 = 0x31, kKey2 = 0x32, kKey8 = 0x38, kKeyA = 0x61, kBackSpace = 0xff08;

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
    Soak(XClient& display, xcb_window_t main) : m_display(display), m_main(main)
    {
        const auto [left, top] = m_display.GetOrigin(m_main);
        m_left = left;
        m_top = top;
    }

    void RunPalette(int openings, int warmUp)
    {
        for (int i = 1; i <= openings; ++i) {
            ClickMain(kChooseColorX, kChooseColorY);
            const xcb_window_t palette = WaitForMap("Farbe auswählen", "the palette window");
            const auto [left, top] = m_display.GetOrigin(palette);
            const chromvis::PaletteCell cell = chromvis::GetPaletteCell((i * 37) % chromvis::kPaletteCellCount);
            const XClient::Rgb color{cell.Red, cell.Green, cell.Blue};
            const int x = left + (kGridLeft + (cell.Left + cell.Right) / 2) / kTwipsPerPixel;
            const int y = top + (kGridTop + (cell.Top + cell.Bottom) / 2) / kTwipsPerPixel;
            WaitForPixel(x, y, color, "the palette's grid drawn");
            ClickAt(x, y);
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
            const auto [left, top] = m_display.GetOrigin(about);
            ClickAt(left + kOkX / kTwipsPerPixel, top + kOkY / kTwipsPerPixel);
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
                const std::optional<XClient::Event> event = m_display.WaitForEvent(deadline);
                if (!event) Die("no help popup after a right click on a label");
                if (event->type != XCB_MAP_NOTIFY || event->window == m_main) continue;
                if (m_display.GetPid(event->window) == g_program) popup = event->window;
            }
            const auto [left, top] = m_display.GetOrigin(popup);
            ClickAt(left + 4, top + 4);
            WaitForUnmap(popup, "the help popup closing on a click");
            if (i == warmUp || i == popups) Report("popups", i);
        }
    }

    void RunKeys(int keys, int warmUp)
    {
        // The red box holds "1" to begin with.
        ClickMain(kRedBoxX, kRedBoxY);
        Type(kKeyA, true);
        Type(kKey1);
        WaitForRed(1);
        int typed = 0;
        bool warmedUp = false;
        while (typed < keys) {
            Type(kKey2);
            Type(kKey8);
            WaitForRed(128);
            Type(kBackSpace);
            Type(kBackSpace);
            WaitForRed(1);
            typed += 4;
            if ((!warmedUp && typed >= warmUp) || typed >= keys) Report("keys", typed);
            warmedUp = typed >= warmUp;
        }
    }

private:
    int MainX(int twips) const { return m_left + twips / kTwipsPerPixel; }
    int MainY(int twips) const { return m_top + twips / kTwipsPerPixel; }
    void ClickMain(int xTwips, int yTwips, uint8_t button = 1) { ClickAt(MainX(xTwips), MainY(yTwips), button); }

    void ClickAt(int x, int y, uint8_t button = 1)
    {
        m_display.MovePointer(x, y);
        m_display.Click(button);
        m_display.Sync();
    }

    void Type(uint32_t keysym, bool withControl = false)
    {
        m_display.PressKey(keysym, withControl);
        m_display.Sync();
    }

    xcb_window_t WaitForMap(const std::string& title, const char* what)
    {
        const double deadline = NowMs() + kStepTimeoutMs;
        while (std::optional<XClient::Event> event = m_display.WaitForEvent(deadline))
            if (event->type == XCB_MAP_NOTIFY && m_display.GetTitle(event->window) == title) return event->window;
        Die(std::string("waited in vain for ") + what);
    }

    void WaitForUnmap(xcb_window_t window, const char* what)
    {
        if (!m_display.WaitForUnmap(window, NowMs() + kStepTimeoutMs)) Die(std::string("waited in vain for ") + what);
    }

    void WaitForPixel(int x, int y, XClient::Rgb expected, const char* what)
    {
        const double deadline = NowMs() + kStepTimeoutMs;
        while (!(m_display.GetPixel(x, y) == expected)) {
            if (NowMs() > deadline) Die(std::string("waited in vain for ") + what);
            usleep(500);
        }
    }

    void WaitForRed(int red)
    {
        const double deadline = NowMs() + kStepTimeoutMs;
        while (m_display.GetPixel(MainX(kPreviewX), MainY(kPreviewY)).red != red) {
            if (NowMs() > deadline) Die("waited in vain for the preview's red to become " + std::to_string(red));
            usleep(500);
        }
    }

    void Report(const char* phase, int at)
    {
        m_display.WaitForQuiet(kIdleMs);
        const Memory program = MemoryOf(g_program);
        std::printf("phase=%s at=%d rss_kb=%ld anon_kb=%ld\n", phase, at, program.rssKb, program.anonKb);
        std::fflush(stdout);
    }

    XClient& m_display;
    xcb_window_t m_main;
    int m_left = 0;
    int m_top = 0;
};

// Starts the program, runs the phases and closes it again.
void RunSoak(const Options& options)
{
    XClient display;
    display.RequireXTest();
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
        const std::optional<XClient::Event> event = display.WaitForEvent(deadline);
        if (!event) Die("no main window \"Chromvis\"");
        if (event->type == XCB_MAP_NOTIFY && display.GetTitle(event->window) == "Chromvis") main = event->window;
    }
    display.WaitForQuiet(kIdleMs);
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
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Die("the program ended with status " + std::to_string(status));
}

}  // namespace

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    try {
        RunSoak(options);
    } catch (const XClient::Error& error) {
        Die(error.what());
    }
    return 0;
}
