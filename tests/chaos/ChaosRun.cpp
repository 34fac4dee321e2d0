/*
 * Runs the program on a private session bus, with a fresh Xvfb display for each start, throws
 * actions at it and records the first fault of each start. RunSequence and RunReplay both go
 * through StartDisplay, StartProgram, Step for each action, and EndInstance. Step carries out an
 * action, waits by pinging the program's window until it has settled, then checks sanitizer
 * reports, exit status and modal windows. m_instance holds what belongs to one start; the buses,
 * the faults and the counters outlive it. m_x is there between StartDisplay and EndDisplay, so
 * code that may run after a session's end tests it first.
 */
#include "ChaosRun.h"

#include "Hotspots.h"
#include "SanitizerReports.h"

#include "core/Palette.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace chromvis::chaos {
namespace {

namespace fs = std::filesystem;

constexpr int kPingDeadlineMs = 20000;   // an unanswered ping this long is a hang
constexpr int kStartDeadlineMs = 60000;  // from the start to the main window, sanitizers and all
constexpr int kEndDeadlineMs = 20000;    // for the program to end when it should
constexpr int kLeftoverMs = 5000;        // for what it started to end after it
constexpr int kAfterDisplayMs = 10000;   // for everything to end after the display
// WaitForQuiet is content once no event but client messages has come for this long, and gives up
// after kQuietAtMostMs.
constexpr int kQuietMs = 60;
// How long WaitForNewViewer waits for a new viewer's window; running out of it is no fault.
constexpr int kViewerStartMs = 5000;
// Well inside Qt's 400 ms between the two clicks of a double click.
constexpr int kDoubleClickMs = 300;
constexpr int kQuietAtMostMs = 2000;
// An accessible press runs from a zero timer in the program, a button's 100 ms later.
constexpr int kAccessibleDelayMs = 150;
// A fault's replay file holds at most this many actions, the last ones before the fault.
constexpr std::size_t kReplayKeep = 400;
// The size Xvfb is started with, and the area that Bind gives for Target::Screen.
constexpr int kScreenWidth = 1280, kScreenHeight = 800;
// CheckEnded looks for this as a whole line in the program's standard error, so it must stay the
// same, letter for letter, as what the program prints.
constexpr const char* kDisplayLost =
    "chromvis: Verbindung zur Anzeige verloren – the connection to the display was lost.";

// In the program's environment, and so in that of everything it starts: what is the
// program's own among the processes the driver adopts (the bus's helpers are not).
constexpr const char* kProgramMark = "CHROMVIS_CHAOS_PROGRAM=1";

// X keysyms, as ParseChord returns them. Execute compares chords with these to tell which may end
// the program, and presses kDown itself to reach a menu's items.
constexpr uint32_t kReturn = 0xff0d, kKpEnter = 0xff8d, kSpace = 0x20, kF4 = 0xffc1, kAlt = 0xffe9, kDown = 0xff54;

// A file that cannot be opened reads as an empty string, with no error.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Walks back over one newline more than `lines`, because the first one found is the one that ends
// the text: for "a\nb\nc\n" and 2 it passes the newlines at 5, 3 and 1 and returns "b\nc\n". A
// shorter text comes back whole; the test for 0 keeps `at - 1` from wrapping round.
std::string Tail(const std::string& text, std::size_t lines)
{
    std::size_t at = text.size();
    for (std::size_t n = 0; n <= lines; ++n) {
        if (at == 0) return text;
        at = text.rfind('\n', at - 1);
        if (at == std::string::npos) return text;
    }
    return text.substr(at + 1);
}

std::string WindowHex(xcb_window_t window)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", window);
    return text;
}

// Reads a line from `fd` (an Xvfb or dbus-daemon announcing itself) before `deadlineMs`.
std::optional<std::string> ReadAnnouncement(int fd, double deadlineMs)
{
    std::string line;
    while (NowMs() < deadlineMs) {
        pollfd ready{fd, POLLIN, 0};
        // The 1 added rounds up: with 0.4 ms left the wait is 1 ms, not a poll of zero that would
        // spin until the deadline.
        const int got = poll(&ready, 1, int(deadlineMs - NowMs()) + 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        char c = 0;
        // One byte at a time, so that nothing after the newline is taken out of the pipe.
        const ssize_t n = read(fd, &c, 1);
        // End of file: the process closed its end or died before it finished the line. What came
        // until then is still returned if there is any.
        if (n <= 0) break;
        if (c == '\n') return line;
        line += c;
    }
    return line.empty() ? std::nullopt : std::optional<std::string>(line);
}

// Asks on a new connection in each round, 50 ms apart, so that a bus that is not ready yet, or a
// name not yet claimed, is simply asked again. The connections are private ones because libdbus
// would share and keep the others.
bool NameHasOwner(const std::string& address, const char* name, double deadlineMs)
{
    while (NowMs() < deadlineMs) {
        DBusError error;
        dbus_error_init(&error);
        DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
        bool owned = false;
        if (connection && dbus_bus_register(connection, &error))
            owned = dbus_bus_name_has_owner(connection, name, &error);
        if (connection) {
            // libdbus wants a private connection closed by its owner before the last reference
            // goes.
            dbus_connection_close(connection);
            dbus_connection_unref(connection);
        }
        dbus_error_free(&error);
        if (owned) return true;
        usleep(50000);
    }
    return false;
}

// Of this type because a signal handler may write it while the loops read it.
volatile std::sig_atomic_t g_stopRequested = 0;

}  // namespace

// Does no more than set the flag, which keeps it fit for a signal handler. RunSequence and
// RunReplay look at the flag between actions, so the action under way still settles and
// EndInstance still runs.
void RequestStop() { g_stopRequested = 1; }

bool StopRequested() { return g_stopRequested != 0; }

// Reads one action a line, skipping empty lines and those that begin with "#". A "wm" line holds
// for the whole replay wherever it stands, and the last one wins. The first line that is no action
// rejects the whole file.
std::optional<Replay> ReadReplay(const std::string& path, std::string& error)
{
    std::ifstream file(path);
    if (!file) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    Replay replay;
    int number = 0;
    for (std::string line; std::getline(file, line);) {
        // Counts the skipped lines too, so the number in the error is the one an editor shows.
        ++number;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line == "wm openbox" || line == "wm none") {
            replay.openbox = line == "wm openbox";
            continue;
        }
        const std::optional<Action> action = ParseAction(line);
        if (!action) {
            error = path + ":" + std::to_string(number) + ": not an action: " + line;
            return std::nullopt;
        }
        replay.actions.push_back(*action);
    }
    return replay;
}

ChaosRun::ChaosRun(RunOptions options) : m_options(std::move(options)), m_startedMs(NowMs())
{
    fs::create_directories(m_options.outDir);
    // canonical() needs a path that exists, hence the creation before it. The path must be
    // absolute because it goes into the environments of other processes and into the xdg-open
    // script.
    m_options.outDir = fs::canonical(m_options.outDir).string();
    for (const char* directory : {"home", "bin", "sanitizer", "reports", "runtime"})
        fs::create_directories(m_options.outDir + "/" + directory);
    // The XDG rules ask for a runtime directory that its owner alone can enter.
    fs::permissions(m_options.outDir + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
    // Web pages "open" by being noted down.
    const std::string opener = m_options.outDir + "/bin/xdg-open";
    // The program finds this script before the system's xdg-open, because ProgramEnvironment puts
    // this directory first in PATH. The stream is a temporary, so the file is written and closed
    // before its permissions change.
    std::ofstream(opener) << "#!/bin/sh\necho \"$*\" >> \"" << m_options.outDir << "/opened\"\n";
    fs::permissions(opener, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    // Empties the log of an earlier run in the same directory; Log() only appends.
    std::ofstream(m_options.outDir + "/actions.log", std::ios::trunc);
    // Last, since the bus needs the directories made above.
    StartBus();
}

// Takes things down in the reverse order of need: the accessibility client while its buses still
// run, then the program and its display, then whatever else is alive, and the accessibility bus
// before the session bus it is reached through. The last loop catches children that turned up
// meanwhile.
ChaosRun::~ChaosRun()
{
    m_accessible.reset();
    if (m_instance.pid > 0) m_children.Stop(m_instance.pid, 2000);
    EndDisplay();
    for (const pid_t pid : m_children.LivingChildren())
        if (pid != m_bus && pid != m_accessibilityBus) m_children.Stop(pid, 1000);
    if (m_accessibilityBus > 0) m_children.Stop(m_accessibilityBus, 3000);
    if (m_bus > 0) m_children.Stop(m_bus, 3000);
    for (const pid_t pid : m_children.LivingChildren()) m_children.Stop(pid, 1000);
}

// Puts the seconds since the run began before the line. The file is opened and closed for each
// line, so what was logged is there even if the driver dies right after.
void ChaosRun::Log(const std::string& line)
{
    char time[24];
    std::snprintf(time, sizeof time, "%8.1f  ", (NowMs() - m_startedMs) / 1000);
    std::ofstream(m_options.outDir + "/actions.log", std::ios::app) << time << line << "\n";
}

// Starts the session bus, then the accessibility bus on it, and connects the driver's own client
// last. Throws when one of them does not come up; without them no press could be made.
void ChaosRun::StartBus()
{
    int announce[2];
    if (pipe(announce) != 0) throw std::runtime_error("pipe failed");
    const std::string home = "HOME=" + m_options.outDir + "/home";
    m_bus = m_children.Start({{"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3"},
                              {"PATH=/usr/bin:/bin", home, "LC_ALL=C.UTF-8"},
                              "/dev/null",
                              m_options.outDir + "/dbus.log",
                              announce[1],
                              SIGTERM});
    // The driver must give up its own copy of the writing end: otherwise a daemon that dies at
    // once would show no end of file, and the read below would wait its full 10 s.
    close(announce[1]);
    const std::optional<std::string> address = ReadAnnouncement(announce[0], NowMs() + 10000);
    close(announce[0]);
    if (!address || address->empty()) throw std::runtime_error("the session bus did not start");
    m_busAddress = *address;
    // A directory apart from the numbered ones that ProgramEnvironment makes for each start.
    fs::create_directories(m_options.outDir + "/runtime/bus");
    fs::permissions(m_options.outDir + "/runtime/bus", fs::perms::owner_all, fs::perm_options::replace);
    // It stops its own bus when it is told to end, so it gets SIGTERM should the driver die.
    m_accessibilityBus = m_children.Start(
        {{"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
         {"PATH=/usr/bin:/bin", home, "LC_ALL=C.UTF-8", "DBUS_SESSION_BUS_ADDRESS=" + m_busAddress,
          "XDG_RUNTIME_DIR=" + m_options.outDir + "/runtime/bus"},
         "/dev/null",
         m_options.outDir + "/at-spi.log",
         -1,
         SIGTERM});
    // The launcher running is not enough: clients find the accessibility bus through this name, so
    // wait until it is claimed.
    if (!NameHasOwner(m_busAddress, "org.a11y.Bus", NowMs() + 15000))
        throw std::runtime_error("the accessibility bus did not start");
    // For the driver itself, and before the client below is made: it connects through this
    // address. The two variables removed could lead it to the accessibility bus of the desktop the
    // driver was started from.
    setenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.c_str(), 1);
    unsetenv("AT_SPI_BUS_ADDRESS");
    unsetenv("DISPLAY");
    m_accessible = std::make_unique<AccessibleClient>(3000);
}

// Starts an Xvfb, connects to it and, if asked, starts openbox and waits until it manages the
// windows. Expects that EndDisplay has dealt with the display before, since m_xvfb and m_x are
// overwritten.
void ChaosRun::StartDisplay(bool openbox)
{
    int announce[2];
    if (pipe(announce) != 0) throw std::runtime_error("pipe failed");
    // With -displayfd the server picks a free display number itself and writes it to the pipe, so
    // runs beside each other do not fight over one. An answer of "99" becomes the display ":99".
    m_xvfb = m_children.Start(
        {{"Xvfb", "-displayfd", "3", "-screen", "0",
          std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24", "-nolisten", "tcp"},
         {"PATH=/usr/bin:/bin"},
         "/dev/null",
         m_options.outDir + "/xvfb.log",
         announce[1]});
    close(announce[1]);
    const std::optional<std::string> number = ReadAnnouncement(announce[0], NowMs() + 10000);
    close(announce[0]);
    if (!number || number->empty()) throw std::runtime_error("Xvfb did not start");
    m_display = ":" + *number;
    m_x = std::make_unique<XClient>(m_display.c_str());
    m_x->RequireXTest();
    m_x->Sync();
    // Window numbers of the display before mean nothing on this one and may come up again for
    // other windows.
    m_created.clear();
    if (!openbox) return;
    const std::string home = m_options.outDir + "/home";
    // Debian's own configuration and theme, not the user's.
    m_openbox = m_children.Start({{"openbox", "--sm-disable"},
                                  {"PATH=/usr/bin:/bin", "HOME=" + home, "DISPLAY=" + m_display, "LC_ALL=C.UTF-8",
                                   "XDG_CONFIG_HOME=" + home + "/.config-openbox", "XDG_CACHE_HOME=" + home + "/.cache",
                                   "XDG_DATA_HOME=" + home + "/.local/share"},
                                  "/dev/null",
                                  m_options.outDir + "/openbox.log"});
    // The program must not start before the window manager is there, or its first window might be
    // mapped unmanaged. Events that come meanwhile do not go through Note(), so windows created
    // now are not in m_created.
    const double deadline = NowMs() + 10000;
    while (!m_x->HasWindowManager()) {
        if (NowMs() > deadline) throw std::runtime_error("openbox did not start");
        m_x->DropEventsUntil(NowMs() + 50);
    }
}

// May be called twice: the second time m_x is empty and both process numbers are -1. Stopping the
// driver's own connection first keeps it from losing its server.
void ChaosRun::EndDisplay()
{
    m_x.reset();
    // The server first: the program and the viewer lose it as at a session's end, and the
    // window manager with them.
    if (m_xvfb > 0) m_children.Stop(m_xvfb, 3000);
    // openbox should end by itself when the server goes; it is stopped only if it has not done so
    // in 3 s.
    if (m_openbox > 0 && !m_children.WaitForEnd(m_openbox, NowMs() + 3000)) m_children.Stop(m_openbox, 1000);
    m_xvfb = m_openbox = -1;
}

// The driver's own helpers, which CheckLeftovers must not take for something the program left
// behind.
bool ChaosRun::IsInfrastructure(pid_t pid) const
{
    return pid == m_bus || pid == m_accessibilityBus || pid == m_xvfb || pid == m_openbox;
}

// Also creates the runtime directory of this start, named by its number, so m_instance.number must
// be set before. A directory for each start keeps one program's sockets and locks there from the
// next.
std::vector<std::string> ChaosRun::ProgramEnvironment() const
{
    const std::string& out = m_options.outDir;
    const std::string runtime = out + "/runtime/" + std::to_string(m_instance.number);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    const std::string sanitizer = out + "/sanitizer/";
    // The sanitizers append the process number to log_path, "asan.4711" for process 4711, and
    // CheckReports relies on that ending. With fullStacks the slow unwinder is used, which gets
    // through libraries built without frame pointers but makes each allocation dearer.
    return {
        "PATH=" + out + "/bin:/usr/bin:/bin",
        "HOME=" + out + "/home",
        "XDG_CONFIG_HOME=" + out + "/home/.config",
        "XDG_CACHE_HOME=" + out + "/home/.cache",
        "XDG_DATA_HOME=" + out + "/home/.local/share",
        "XDG_RUNTIME_DIR=" + runtime,
        "DISPLAY=" + m_display,
        "LC_ALL=C.UTF-8",
        "QT_QPA_PLATFORM=xcb",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1",
        "DBUS_SESSION_BUS_ADDRESS=" + m_busAddress,
        // As the sanitizer test preset has them: no OpenGL, and each process writes its reports
        // to a file.
        "QT_XCB_GL_INTEGRATION=none",
        "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:"
        "strict_init_order=1:log_path=" +
            sanitizer + "asan" + (m_options.fullStacks ? ":fast_unwind_on_malloc=0" : ""),
        "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=" + sanitizer + "ubsan",
        "LSAN_OPTIONS=suppressions=" + m_options.suppressions + ":print_suppressions=0",
        kProgramMark,
    };
}

// Returns true once the main window is on the screen and has answered a ping. When it returns
// false it has already called EndInstance, so the caller must not do so again.
bool ChaosRun::StartProgram(std::uint64_t sequence)
{
    ++m_starts;
    if (m_instance.openbox) ++m_startsWithOpenbox;
    m_instance.errorsPath = m_options.outDir + "/program-" + std::to_string(m_instance.number) + ".stderr";
    // Numbers begin again in each run, so an earlier run in the same directory may have left a
    // file of this name.
    fs::remove(m_instance.errorsPath);
    m_instance.pid = m_children.Start({{m_options.program}, ProgramEnvironment(), "/dev/null", m_instance.errorsPath});
    Log("start " + std::to_string(m_instance.number) + " (pid " + std::to_string(m_instance.pid) + ", " +
        (m_instance.openbox ? "openbox" : "no window manager") + ", display " + m_display + ")");
    const double deadline = NowMs() + kStartDeadlineMs;
    while (NowMs() < deadline) {
        Pump(NowMs() + 100);
        m_instance.mayEnd = true;  // an end while it starts is a crash, not an unexpected end
        CheckProgram();
        m_instance.mayEnd = false;
        if (m_instance.fault || m_instance.status) {
            // Matters for an end with status 0, which CheckEnded let pass under mayEnd. After any
            // other end a fault is usually there already, and Record keeps the first.
            if (m_instance.status)
                Record("crash", "the program ended while it started, with " + DescribeStatus(*m_instance.status),
                       "crash at start");
            EndInstance(sequence);
            return false;
        }
        for (const Seen& seen : Look())
            if (seen.role == Target::Main && seen.viewable) {
                // A longer quiet than between actions, to let the first layout and drawing finish
                // before the first action aims at anything.
                WaitForQuiet(200, kQuietAtMostMs);
                if (Barrier()) return true;
                EndInstance(sequence);
                return false;
            }
    }
    Record("hang", "no main window within " + std::to_string(kStartDeadlineMs / 1000) + " s of the start",
           "hang at start");
    EndInstance(sequence);
    return false;
}

// The value in m_created is the window's owner: 0 while it is not known, a process number once it
// is, and -1 for a window that Look() is to skip from then on. emplace leaves an entry that is
// already there alone.
void ChaosRun::Note(const XClient::Event& event)
{
    if (event.type == XCB_CREATE_NOTIFY) m_created.emplace(event.window, 0);
}

// Takes X events until the time is up, then lets the accessibility client handle what came from
// the bus. Needs a display: callers that may run without one test m_x.
void ChaosRun::Pump(double untilMs)
{
    while (std::optional<XClient::Event> event = m_x->WaitForEvent(untilMs)) Note(*event);
    m_accessible->Pump();
}

// Each event puts off the end of the wait: with 60 ms of quiet asked for, an event at 40 ms moves
// it to 100 ms. `atMostMs` bounds this for a window that never stops changing, and reaching it is
// not reported.
void ChaosRun::WaitForQuiet(int quietMs, int atMostMs)
{
    const double end = NowMs() + atMostMs;
    double quietFrom = NowMs();
    while (NowMs() < end && NowMs() - quietFrom < quietMs) {
        if (std::optional<XClient::Event> event = m_x->WaitForEvent(std::min(end, quietFrom + quietMs))) {
            Note(*event);
            // Client messages do not count as activity: a late answer to a ping is one, and says
            // nothing about drawing.
            if (event->type != XCB_CLIENT_MESSAGE) quietFrom = NowMs();
        }
    }
    m_accessible->Pump();
}

// Builds the list of the program's and the help viewer's windows anew from m_created, asking the
// server for their present state, and forgets those that are gone. Windows not yet on the screen
// are listed too, with `viewable` false, so callers must look at that field. Needs a display.
std::vector<ChaosRun::Seen> ChaosRun::Look()
{
    std::vector<Seen> seen;
    const std::vector<xcb_window_t> stacking = m_x->GetStacking();
    for (auto it = m_created.begin(); it != m_created.end();) {
        const auto [window, owner] = *it;
        if (owner < 0) {  // the window manager's or the driver's: of no interest
            ++it;
            continue;
        }
        const std::optional<XClient::WindowState> state = m_x->GetState(window);
        if (!state) {
            it = m_created.erase(it);
            continue;
        }
        const std::optional<pid_t> pid = owner > 0 ? std::optional<pid_t>(owner) : m_x->GetPid(window);
        // Qt names the owner before it maps a window, so a mapped window without one has none.
        it->second = pid ? *pid : state->viewable ? -1 : 0;
        ++it;
        if (!pid) continue;
        Seen each;
        each.window = window;
        each.owner = *pid;
        each.viewable = state->viewable;
        const std::string title = m_x->GetTitle(window);
        if (*pid == m_instance.pid) {
            each.ownWindow = true;
            // An override-redirect window, such as a menu, bypasses the window manager; AwaitPing
            // leaves these out when it picks a window to ping.
            each.titled = !state->overrideRedirect;
            // The order of these tests matters. The palette and the About window are known by
            // title before the transient hint is looked at, or one with a parent would count as a
            // message; the main window's title comes after it, so a message box titled "Chromvis"
            // is not taken for the main window.
            if (state->overrideRedirect)
                each.role = Target::Popup;
            else if (title == "Farbe auswählen")
                each.role = Target::Palette;
            else if (title == "Info über Chromvis")
                each.role = Target::About;
            else if (m_x->GetTransientFor(window) != XCB_NONE)
                each.role = Target::Message;
            else if (title == "Chromvis")
                each.role = Target::Main;
            else
                each.role = Target::Top;  // the splash window: only ever the topmost
        } else if (NameOf(*pid) == "chromvis-help") {
            each.role = Target::Viewer;
        } else {
            // Another process's window: marked so that later calls skip it without asking the
            // server. `it` has moved on already, and the entry exists, so this inserts nothing.
            m_created[window] = -1;
            continue;
        }
        if (each.viewable) {
            // The stacking list holds the root's children, which under a window manager are the
            // frames, so the window's own top level is what must be looked up. A higher index is
            // nearer the top; -1 means it was not in the list read above.
            const xcb_window_t top = m_x->GetTopLevelOf(window);
            const auto at = std::find(stacking.begin(), stacking.end(), top);
            each.stackIndex = at == stacking.end() ? -1 : int(at - stacking.begin());
        }
        seen.push_back(each);
    }
    return seen;
}

// Finds the highest visible window of the wanted kind, or else the program's own topmost one, so
// that an action rarely goes to waste. The role in the result can therefore differ from `target`,
// and callers for whom that matters must test it. The help viewer is never the substitute, as it
// is not the program's own window. Nothing comes back when no window fits or the chosen one
// vanishes.
std::optional<ChaosRun::Bound> ChaosRun::Bind(Target target)
{
    // The whole screen has no window of its own: code that needs one must test for XCB_NONE.
    if (target == Target::Screen) return Bound{XCB_NONE, Target::Screen, 0, 0, kScreenWidth, kScreenHeight};
    const Seen* chosen = nullptr;
    const Seen* topmost = nullptr;
    const std::vector<Seen> seen = Look();
    for (const Seen& each : seen) {
        if (!each.viewable) continue;
        if (each.role == target && (!chosen || each.stackIndex > chosen->stackIndex)) chosen = &each;
        if (each.ownWindow && (!topmost || each.stackIndex > topmost->stackIndex)) topmost = &each;
    }
    if (!chosen) chosen = topmost;
    if (!chosen) return std::nullopt;
    try {
        const auto [left, top] = m_x->GetOrigin(chosen->window);
        const auto [width, height] = m_x->GetSize(chosen->window);
        return Bound{chosen->window, chosen->role, left, top, width, height};
    } catch (const XClient::Error&) {
        return std::nullopt;  // gone meanwhile
    }
}

// Turns a recorded point into screen pixels for the window that Bind found. A named place is tried
// first, then a place number, then the fraction of width and height.
std::pair<int, int> ChaosRun::Locate(const Bound& bound, const Point& point)
{
    const auto twips = [&bound](std::pair<int, int> at) {
        return std::pair{bound.left + at.first / kTwipsPerPixel, bound.top + at.second / kTwipsPerPixel};
    };
    if (!point.hotspot.empty()) {
        if (const std::optional<std::pair<int, int>> at = HotspotTwips(bound.role, point.hotspot)) return twips(*at);
        // The window may be a substitute that has no such place; its middle is then as good as
        // any.
        return {bound.left + bound.width / 2, bound.top + bound.height / 2};
    }
    if (point.place >= 0) {
        const std::span<const Hotspot> spots = HotspotsOf(bound.role);
        // The palette's colour cells are numbered after its named places.
        const int cells = bound.role == Target::Palette ? kPaletteCellCount : 0;
        const int places = int(spots.size()) + cells;
        if (places > 0) {
            // Spreads 0..9999 evenly over the places: with 4 of them, #2500 gives 1 and #9999
            // gives 3, so the result stays below `places`. The lookup below is not tested, so
            // HotspotTwips must know each name that HotspotsOf lists and each cell.
            const int place = point.place * places / kChoiceRange;
            const std::string name = place < int(spots.size()) ? std::string(spots[std::size_t(place)].name)
                                                               : "cell" + std::to_string(place - int(spots.size()));
            return twips(*HotspotTwips(bound.role, name));
        }
        // No named places here, so the one number must give both coordinates; the multiplication
        // scatters the height. On the 1280x800 screen #2500 gives x 320 and, as 2500 * 7919 leaves
        // 7500, y 600.
        return {bound.left + point.place * bound.width / kChoiceRange,
                bound.top + (point.place * 7919 % kChoiceRange) * bound.height / kChoiceRange};
    }
    // 5000,5000 on the 1280x800 screen is 640,400.
    return {bound.left + point.x * bound.width / kChoiceRange, bound.top + point.y * bound.height / kChoiceRange};
}

// Tells whether a click there is a legitimate way to end the program, so that CheckEnded does not
// call the end unexpected. Must be asked before the button goes down or up, as that may change the
// windows. In doubt it says yes, which can hide an unexpected end but raises no false alarm.
bool ChaosRun::ClickMayEnd(xcb_window_t under, int x, int y, int button)
{
    if (button != 1 || under == XCB_NONE) return false;
    bool known = false;
    try {
        for (const Seen& each : Look()) {
            if (!each.viewable) continue;
            const xcb_window_t top = m_x->GetTopLevelOf(each.window);
            // `under` is a top-level window, so a managed window is compared by its frame, not by
            // itself.
            if (top != under) continue;
            known = true;
            if (each.role != Target::Main) continue;
            const auto [left, topEdge] = m_x->GetOrigin(each.window);
            const auto [width, height] = m_x->GetSize(each.window);
            const bool inside = x >= left && x < left + width && y >= topEdge && y < topEdge + height;
            // Outside the inside is the frame, with its close box.
            if (!inside || OnExitButton((x - left) * kTwipsPerPixel, (y - topEdge) * kTwipsPerPixel)) return true;
        }
    } catch (const XClient::Error&) {
        return true;  // the main window went meanwhile: nothing can be told
    }
    // A window of the window manager (its menu has "Schließen") may close the main window too.
    return !known;
}

// Moves the pointer and then clicks, double-clicks or drags, setting mayEnd before each press or
// release that could end the program. The note it returns names the window really aimed at, which
// may not be the action's target.
std::string ChaosRun::ExecutePointer(const Action& action)
{
    const std::optional<Bound> bound = Bind(action.target);
    if (!bound) return "no window to aim at";
    const auto [x, y] = Locate(*bound, action.at);
    std::string note = "on " + TargetName(bound->role) + " " + WindowHex(bound->window) + " at " + std::to_string(x) +
                       "," + std::to_string(y);
    m_x->MovePointer(x, y);
    // The move must have reached the server before it is asked which window is under the pointer.
    m_x->Sync();
    if (action.kind == Kind::Move) return note;
    const xcb_window_t under = m_x->GetUnderPointer();
    const auto button = uint8_t(action.button);
    if (action.kind == Kind::Click || action.kind == Kind::DoubleClick) {
        const bool mayEnd = ClickMayEnd(under, x, y, action.button);
        m_instance.mayEnd = m_instance.mayEnd || mayEnd;
        m_x->Click(button);
        m_x->Sync();
        if (action.kind == Kind::Click) return note;
        // A hand's second click comes once the first has had its effect; within the toolkit's
        // double-click time it belongs to the first, and ends the program only if that could.
        const double first = NowMs();
        AwaitPing(first + kDoubleClickMs);
        // Too late for a double click, so the second click counts as one of its own and is judged
        // by the window that is under the pointer now.
        if (NowMs() - first >= kDoubleClickMs) {
            note += ", the second click late";
            m_instance.mayEnd = m_instance.mayEnd || ClickMayEnd(m_x->GetUnderPointer(), x, y, action.button);
        }
        m_x->Click(button);
        m_x->Sync();
        return note;
    }
    // A drag: pressed here, moved in a few steps, released there.
    const std::optional<Bound> end = Bind(action.toTarget);
    // With no window to end in, the drag ends where it began.
    const auto [toX, toY] = end ? Locate(*end, action.to) : std::pair{x, y};
    m_instance.mayEnd = m_instance.mayEnd || ClickMayEnd(under, x, y, action.button);
    m_x->PressButton(button);
    // From 100 to 200 the pointer passes 120, 140, 160 and 180; the exact end follows below, free
    // of rounding.
    for (int step = 1; step <= 4; ++step) m_x->MovePointer(x + (toX - x) * step / 5, y + (toY - y) * step / 5);
    m_x->MovePointer(toX, toY);
    m_x->Sync();
    // The release is judged as well as the press, since the button may come up over another
    // window.
    m_instance.mayEnd = m_instance.mayEnd || ClickMayEnd(m_x->GetUnderPointer(), toX, toY, action.button);
    m_x->ReleaseButton(button);
    m_x->Sync();
    return note + " to " + std::to_string(toX) + "," + std::to_string(toY);
}

// Carries out one action and returns a note for the log. It sets mayEnd where the action could end
// the program; Step clears the flag before the call, so leaving it alone means that an end would
// be a fault.
std::string ChaosRun::Execute(const Action& action)
{
    switch (action.kind) {
    case Kind::Click:
    case Kind::DoubleClick:
    case Kind::Drag:
    case Kind::Move: return ExecutePointer(action);
    case Kind::Key: {
        const std::optional<Chord> chord = ParseChord(action.chord);
        if (!chord || !m_x->HasKey(chord->keysym)) return "no such key on this keyboard";
        const bool withAlt = std::find(chord->modifiers.begin(), chord->modifiers.end(), kAlt) !=
                             chord->modifiers.end();
        // Enter and the space bar press the focused button, which may be "Beenden"; Alt+F4
        // has the window manager close the active window.
        if (chord->keysym == kReturn || chord->keysym == kKpEnter || chord->keysym == kSpace ||
            (withAlt && chord->keysym == kF4))
            m_instance.mayEnd = true;
        m_x->PressChord(chord->modifiers, chord->keysym);
        m_x->Sync();
        return "";
    }
    case Kind::Paste: {
        std::string note;
        // Bind may hand out another window instead, where the text box's place would mean nothing;
        // then nothing is clicked and the keys go to whatever has the focus.
        if (const std::optional<Bound> main = Bind(Target::Main); main && main->role == Target::Main) {
            Action click;
            click.kind = Kind::Click;
            click.target = Target::Main;
            click.at.hotspot = TextBoxName(action.box);
            note = ExecutePointer(click);
            // From the mouse to the keys once the click has landed and a window manager has
            // moved the keyboard's focus.
            if (!Barrier()) return note;
            WaitForQuiet(kQuietMs, kQuietAtMostMs);
        }
        if (action.selectAll) m_x->PressChord({0xffe3}, 0x61);
        // The text must be on offer before the paste keys are pressed, or the program would get
        // what was on the clipboard before.
        OfferOnClipboard(action.text);
        m_x->PressChord({0xffe3}, 0x76);
        m_x->Sync();
        return note;
    }
    case Kind::Close: {
        const std::optional<Bound> bound = Bind(action.target);
        if (!bound || bound->window == XCB_NONE) return "no window to close";
        // Judged by the window found, not the one asked for: a close aimed at a missing palette
        // may land on the main window.
        if (bound->role == Target::Main) m_instance.mayEnd = true;
        // Without a window manager nobody takes the request to it; the window gets it itself.
        if (action.throughManager && m_instance.openbox)
            m_x->AskManagerToClose(bound->window);
        else
            m_x->AskToClose(bound->window);
        m_x->Sync();
        return TargetName(bound->role) + " " + WindowHex(bound->window);
    }
    case Kind::Press: {
        const AccessibleClient::Outcome outcome = action.name.empty()
                                                      ? m_accessible->Press(m_instance.pid, action.target,
                                                                            action.choice, action.subChoice)
                                                      : m_accessible->PressNamed(m_instance.pid, action.target,
                                                                                 action.name);
        // What gets pressed is known only afterwards. Setting the flag here is early enough, since
        // the program's end is looked at only once Execute has returned.
        if (outcome.pressed && outcome.what.find("\"Beenden\"") != std::string::npos) m_instance.mayEnd = true;
        return outcome.what;
    }
    case Kind::PressMenuItem: {
        bool menuOpen = false;
        for (const Seen& each : Look())
            menuOpen = menuOpen || (each.ownWindow && each.role == Target::Popup && each.viewable);
        // Without a menu on the screen the arrow key below would go to whatever has the focus.
        if (!menuOpen) return "no menu open";
        if (!m_accessible->KnowsOpenMenu()) {
            // An item is heard when the arrow keys reach it.
            m_x->PressChord({}, kDown);
            // When no item is heard in these 2 s the press is tried all the same, and its note
            // says what came of it.
            const double deadline = NowMs() + 2000;
            while (!m_accessible->KnowsOpenMenu() && NowMs() < deadline) Pump(NowMs() + 50);
        }
        return m_accessible->PressMenuItem(action.choice).what;
    }
    case Kind::EndSession:
        // Set before the display goes: with it CheckEnded accepts status 1 together with the line
        // about the lost connection. Since m_x is gone afterwards, Step then reports this start of
        // the program as finished.
        m_instance.displayEnded = true;
        m_instance.mayEnd = true;
        EndDisplay();
        return "";
    case Kind::Terminate:
        m_instance.terminated = true;
        m_instance.mayEnd = true;
        // Once reaped, its number may be another process's by now.
        m_children.Reap();
        if (!m_children.EndedWith(m_instance.pid)) kill(m_instance.pid, SIGTERM);
        return "";
    }
    return "";
}

// Returns once the helper holds the clipboard, or after 5 s without word from it, which is logged
// but is no fault. The helper is not kept track of here: it ends by itself when the next one takes
// the clipboard over or the display ends.
void ChaosRun::OfferOnClipboard(const std::string& text)
{
    // A process of its own holds the text, as an editor would: the driver may be waiting for
    // the program's answer to an accessible press while the program waits for the text.
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
    m_children.Start({{"/proc/self/exe", "--serve-clipboard", m_display, text},
                      {"PATH=/usr/bin:/bin"},
                      "/dev/null",
                      m_options.outDir + "/clipboard.log",
                      ready[1]});
    close(ready[1]);
    if (!ReadAnnouncement(ready[0], NowMs() + 5000)) Log("  the clipboard's text was not taken on offer");
    close(ready[0]);
}

// The body of the helper process that OfferOnClipboard starts. It reports on descriptor 3 only
// after it has taken the clipboard, because the driver presses the paste keys on that word. The
// waits are cut into 500 ms so that a driver that died, seen by the changed parent, is noticed
// soon.
int ServeClipboard(const std::string& display, const std::string& text)
{
    XClient x(display.c_str());
    x.SetClipboard(text);
    (void)!write(3, "ready\n", 6);
    close(3);
    // Until another client owns the clipboard, the display ends, or the driver is gone.
    const pid_t driver = getppid();
    while (x.OwnsClipboard() && getppid() == driver) x.WaitForEvent(NowMs() + 500);
    return 0;
}

// Waits until the effects of an action are over, so that the next one meets a settled program and
// a fault is blamed on the action that caused it. Hangs are recorded on the way; Step looks at the
// outcome itself.
void ChaosRun::Settle(Kind kind)
{
    if (!m_x) return;  // the display is gone
    // Without this the ping could be answered before the press has had its effect.
    if (kind == Kind::Press || kind == Kind::PressMenuItem) Pump(NowMs() + kAccessibleDelayMs);
    // The program has ended or has a fault: there is nothing more to wait for.
    if (!Barrier()) return;
    WaitForNewViewer();
    // The viewer shows what the program asked of it in its own time; a ping of its window
    // waits for that too, and finds it stuck.
    if (AwaitPing(NowMs() + kPingDeadlineMs, true) == Answer::TimedOut)
        Record("hang", "the help viewer answered no _NET_WM_PING for " + std::to_string(kPingDeadlineMs / 1000) + " s",
               "hang of the help viewer");
    WaitForQuiet(kQuietMs, kQuietAtMostMs);
    // Once more, since the program may have taken up new work while the screen came to rest.
    Barrier();
}

void ChaosRun::WaitForNewViewer()
{
    // Help asked for starts the viewer on its own; the actions after it should find its window
    // there however long the start took.
    for (const pid_t pid : m_children.LivingChildren()) {
        if (m_viewers.count(pid) || NameOf(pid) != "chromvis-help" || !HasInEnvironment(pid, kProgramMark)) continue;
        // Noted before the wait, so that a viewer that never shows a window costs this wait once
        // and not after each action.
        m_viewers.insert(pid);
        const double deadline = NowMs() + kViewerStartMs;
        while (NowMs() < deadline) {
            m_children.Reap();
            if (m_children.EndedWith(pid)) break;  // it handed its request to one that runs
            bool shown = false;
            for (const Seen& each : Look()) shown = shown || (each.owner == pid && each.viewable);
            if (shown) break;
            Pump(NowMs() + 50);
        }
    }
}

// Sends _NET_WM_PING to one window and waits for its answer. Ended means that the program is gone
// or has a fault, NoWindow that there was nothing to ping or that it vanished meanwhile, TimedOut
// that the window is there but silent. Recording a hang is left to the caller.
ChaosRun::Answer ChaosRun::AwaitPing(double deadlineMs, bool viewer)
{
    CheckProgram();
    if (m_instance.status || m_instance.fault) return Answer::Ended;
    xcb_window_t target = XCB_NONE;
    for (const Seen& each : Look()) {
        if (viewer) {
            if (each.role == Target::Viewer && each.viewable) target = each.window;
            continue;
        }
        if (!each.ownWindow || !each.titled) continue;
        // Prefers the main window and otherwise keeps the first titled one. It need not be
        // visible: a hidden window's event loop answers too.
        if (each.role == Target::Main || target == XCB_NONE) target = each.window;
    }
    if (target == XCB_NONE) return Answer::NoWindow;
    // A new number for each ping, so that a late answer to an earlier one is not taken for this
    // one's.
    const uint32_t number = 0xC0000000u + ++m_pings;
    m_x->Ping(target, number);
    for (;;) {
        // Waits in slices of at most 100 ms, so that the end of the program or of the window is
        // noticed long before the deadline.
        const double slice = std::min(deadlineMs, NowMs() + 100);
        if (std::optional<XClient::Event> event = m_x->WaitForEvent(slice)) {
            Note(*event);
            if (event->type == XCB_CLIENT_MESSAGE && event->ping == number && event->window == target)
                return Answer::Answered;
            continue;
        }
        if (NowMs() >= deadlineMs) return Answer::TimedOut;
        m_children.Reap();
        // Gone meanwhile: the caller pings another.
        if ((!viewer && m_children.EndedWith(m_instance.pid)) || !m_x->GetState(target)) return Answer::NoWindow;
    }
}

// Returns true when the program has answered a ping, which shows that its event loop is running
// again. False means that it has ended or has a fault, a hang recorded here included. The 20 s
// hold for all attempts together, as a window may close under a ping and another take its place.
bool ChaosRun::Barrier()
{
    const double deadline = NowMs() + kPingDeadlineMs;
    bool pinged = false;
    while (NowMs() < deadline) {
        const Answer answer = AwaitPing(deadline);
        if (answer == Answer::Answered) return true;
        if (answer == Answer::Ended) return false;
        if (answer == Answer::TimedOut) {
            // Tells a silent window from a program that has no window left; the two get different
            // signatures below.
            pinged = true;
            break;
        }
        Pump(NowMs() + 50);  // no window left: the program should be ending
    }
    // It may have ended just as the time ran out, which is no hang.
    CheckProgram();
    if (m_instance.status || m_instance.fault) return false;
    if (pinged)
        Record("hang", "the program answered no _NET_WM_PING for " + std::to_string(kPingDeadlineMs / 1000) + " s",
               "hang");
    else
        Record("hang",
               "the program has no window left but still runs after " + std::to_string(kPingDeadlineMs / 1000) + " s",
               "hang without windows");
    return false;
}

void ChaosRun::Record(const std::string& kind, const std::string& detail, const std::string& signature)
{
    if (m_instance.fault) return;  // the first one counts; what follows from it is no news
    // EndInstance fills in the empty field, the replay file's path.
    m_instance.fault = Fault{kind, detail, signature, ""};
}

// Reads the reports of processes that are gone and moves them to "reports", so that none is
// counted twice; the start's number goes in front, as in "3-asan.4711". A dead child that is not
// reaped yet still has its entry in /proc, so callers reap first.
void ChaosRun::CheckReports()
{
    const std::string directory = m_options.outDir + "/sanitizer";
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        // "asan.PID": read once that process is done writing, that is, gone.
        const std::string extension = entry.path().extension().string();
        if (extension.size() > 1 && fs::exists("/proc/" + extension.substr(1))) continue;
        const std::string report = ReadFile(entry.path().string());
        const std::string kept = m_options.outDir + "/reports/" + std::to_string(m_instance.number) + "-" +
                                 entry.path().filename().string();
        fs::rename(entry.path(), kept);
        if (IsOnlyKnownLeak(report)) {
            ++m_knownLeaks;
            // LeakSanitizer ends the process with status 1 after its report.
            if (extension == "." + std::to_string(m_instance.pid)) m_instance.knownLeak = true;
            Log("  the known leak of Qt's accessibility bridge, let pass: " + kept);
            continue;
        }
        Record("sanitizer", ReportCause(report) + " (report in " + kept + ")\n" + report, ReportSignature(report));
    }
}

// Counts the visible palettes and About windows; more than one at a time is a fault. Message
// windows are left out. Looks at the screen as it is now, so it belongs after Settle.
void ChaosRun::CheckModality()
{
    if (!m_x || m_instance.status) return;
    std::string open;
    int modal = 0;
    for (const Seen& each : Look())
        if (each.ownWindow && each.viewable && (each.role == Target::Palette || each.role == Target::About)) {
            ++modal;
            open += (open.empty() ? "" : " and ") +
                    std::string(each.role == Target::Palette ? "a palette" : "an About window");
        }
    if (modal > 1)
        Record("modality", "two modal windows at once: " + open + "; the second opened past the first", "modality");
}

// The order matters. Reaping comes first, because reports are read and ends are seen only after
// it. The reports come before the exit status: a sanitizer's finding is then the fault that is
// kept, not the crash that follows from it, and knownLeak is set before CheckEnded asks for it.
void ChaosRun::CheckProgram()
{
    m_children.Reap();
    CheckReports();
    // Once the status is set it stays, so CheckEnded judges each start once.
    if (!m_instance.status && m_instance.pid > 0) {
        m_instance.status = m_children.EndedWith(m_instance.pid);
        if (m_instance.status) CheckEnded();
    }
    CheckDescendantsEnded();
}

// Decides whether this end was in order. Status 0 is, if something done to the program could end
// it; other ends are accepted only for a lost display, a SIGTERM sent by the driver or the known
// leak. The rest is a crash, with the last 15 lines of standard error as its detail.
void ChaosRun::CheckEnded()
{
    const int status = *m_instance.status;
    const std::string errors = ReadFile(m_instance.errorsPath);
    const std::string how = "the program ended with " + DescribeStatus(status);
    Log("  ended with " + DescribeStatus(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        if (!m_instance.mayEnd && !m_instance.displayEnded && !m_instance.terminated)
            Record("unexpected end",
                   how + " after an action that aimed at no way to end it (\"Beenden\", a close of the main window)",
                   "unexpected end");
        return;
    }
    // The viewer shares the program's standard error and may have the last word there.
    if (m_instance.displayEnded && WIFEXITED(status) && WEXITSTATUS(status) == 1 &&
        ("\n" + errors).find(std::string("\n") + kDisplayLost + "\n") != std::string::npos)
        return;
    // SIGTERM may end it by the signal or by its own way out; a crash there is a crash.
    if (m_instance.terminated && (WIFEXITED(status) || WTERMSIG(status) == SIGTERM)) return;
    if (m_instance.knownLeak && WIFEXITED(status) && WEXITSTATUS(status) == 1) return;
    Record("crash", how + "; the end of its standard error:\n" + Tail(errors, 15),
           WIFSIGNALED(status) ? "crash signal " + std::to_string(WTERMSIG(status))
                               : "crash status " + std::to_string(WEXITSTATUS(status)));
}

// Notes the names of the program's living descendants, then judges those that have ended. Names
// must be taken while a process lives, since they cannot be read afterwards.
void ChaosRun::CheckDescendantsEnded()
{
    // Whatever the program left to the driver (the help viewer, above all): how it ended.
    for (const pid_t pid : m_children.LivingChildren())
        if (pid != m_instance.pid && !m_watched.count(pid) && HasInEnvironment(pid, kProgramMark))
            m_watched[pid] = NameOf(pid);
    for (const auto& [pid, status] : m_children.TakeEnded()) {
        const auto watched = m_watched.find(pid);
        // Not one of the program's: a bus, a display server or a clipboard helper, say.
        if (watched == m_watched.end()) continue;
        const std::string name = watched->second;
        m_watched.erase(watched);
        // The driver stopped this one itself in CheckLeftovers, so the signal it died of is no
        // crash.
        if (m_stopped.erase(pid)) continue;
        // Status 1 is the viewer's answer to a lost display; nothing else may end it badly.
        if (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) > 1))
            Record("crash", name + " (pid " + std::to_string(pid) + ") ended with " + DescribeStatus(status),
                   "crash of " + name + " " + DescribeStatus(status));
    }
}

// Waits for what the program started to end, 5 s while the display is there and 10 s after it has
// gone, then records what is left and stops it. It leaves early once nothing remains.
void ChaosRun::CheckLeftovers(bool displayGone)
{
    const double deadline = NowMs() + (displayGone ? kAfterDisplayMs : kLeftoverMs);
    std::vector<pid_t> left;
    for (;;) {
        m_children.Reap();
        left.clear();
        // Counted anew in each round: with two viewers running, the first is allowed and the
        // second is left over.
        int viewers = 0;
        for (const pid_t pid : m_children.LivingChildren()) {
            if (IsInfrastructure(pid) || !HasInEnvironment(pid, kProgramMark)) continue;
            // One help viewer may outlive the program: it serves the next start on this display.
            if (!displayGone && NameOf(pid) == "chromvis-help" && viewers++ == 0) continue;
            left.push_back(pid);
        }
        if (left.empty() || NowMs() >= deadline) break;
        if (m_x)
            Pump(NowMs() + 50);
        else
            usleep(50000);
    }
    if (left.empty()) return;
    std::string list;
    for (const pid_t pid : left) list += "\n  " + std::to_string(pid) + " " + NameOf(pid) + ": " + CommandLineOf(pid);
    Record("leftover",
           std::string(displayGone ? "still running 10 s after the display ended:"
                                   : "still running 5 s after the program ended (one help viewer may):") +
               list,
           "leftover " + NameOf(left.front()));
    for (const pid_t pid : left) {
        // Marked before it is stopped, so that CheckDescendantsEnded does not report the end as a
        // crash.
        m_stopped.insert(pid);
        m_children.Stop(pid, 1000);
    }
}

// Closes one start of the program, whatever state it is in: brings it to an end, looks for
// processes left behind, and only then files the fault, so that reports written on the way out,
// leaks above all, still count for this start. Afterwards no display is left and the next
// StartDisplay may follow.
void ChaosRun::EndInstance(std::uint64_t sequence)
{
    CheckProgram();
    if (!m_instance.status) {
        // Still running: the session ends under it, as at a logout.
        if (m_x) {
            m_instance.displayEnded = true;
            EndDisplay();
        }
        // With a fault already recorded the wait still takes place, but a program that hangs then
        // is no news.
        if (!m_children.WaitForEnd(m_instance.pid, NowMs() + kEndDeadlineMs) && !m_instance.fault)
            Record("hang", "the program did not end within 20 s of the end of its display", "hang at the end");
        m_children.Stop(m_instance.pid, 1000);
        // Picks up the exit status; if the program had to be stopped after a hang, Record keeps
        // the hang.
        CheckProgram();
    } else {
        // Here the display still stands, so one help viewer may stay. It must go in the second
        // check, after the display has ended.
        CheckLeftovers(false);
        EndDisplay();
    }
    CheckLeftovers(true);
    // A report is read only once its process is reaped, hence this order.
    m_children.Reap();
    CheckReports();
    m_accessible->ForgetMenu();
    if (m_instance.fault) {
        m_instance.fault->replayFile = WriteReplay(*m_instance.fault, sequence);
        m_faults.push_back(*m_instance.fault);
        if (!m_options.quiet)
            std::printf("chromvis-chaos: FAULT (%s) at program start %d: %s\n  replay: %s\n",
                        m_instance.fault->kind.c_str(), m_instance.number,
                        m_instance.fault->detail.substr(0, m_instance.fault->detail.find('\n')).c_str(),
                        m_instance.fault->replayFile.c_str());
        Log("  FAULT " + m_instance.fault->kind + ": " + m_instance.fault->detail);
    }
    // Keeps the destructor from stopping a process number that may belong to another process by
    // then.
    m_instance.pid = -1;
}

// Writes a file that ReadReplay accepts, and beside it a text with the fault's full detail. Of
// 1000 actions the last 400 are kept, and the heading says 601 to 1000.
std::string ChaosRun::WriteReplay(const Fault& fault, std::uint64_t sequence)
{
    const std::string path = m_options.outDir + "/fault-" + std::to_string(++m_faultFiles) + ".replay";
    std::ofstream file(path);
    const std::vector<Action>& actions = m_instance.actions;
    const std::size_t from = actions.size() > kReplayKeep ? actions.size() - kReplayKeep : 0;
    // Only the first line of the detail: a further one would lack the "#" and make ReadReplay
    // reject the file.
    file << "# chromvis-chaos replay: " << fault.kind << ": " << fault.detail.substr(0, fault.detail.find('\n'))
         << "\n# sequence " << sequence << ", program start " << m_instance.number << ", its actions " << from + 1
         << " to " << actions.size() << (from > 0 ? " (the earlier ones are left out)" : "") << "\n";
    // The window manager decides where closes and focus go, so the replay must run under the same
    // one.
    file << (m_instance.openbox ? "wm openbox\n" : "wm none\n");
    for (std::size_t i = from; i < actions.size(); ++i) file << FormatAction(actions[i]) << "\n";
    std::ofstream(m_options.outDir + "/fault-" + std::to_string(m_faultFiles) + ".txt") << fault.kind << "\n"
                                                                                        << fault.detail << "\n";
    return path;
}

// Does one action from start to finish and says whether this start of the program can take
// another.
bool ChaosRun::Step(const Action& action)
{
    // Recorded before it is carried out, so that a replay includes the action that brought the
    // fault.
    m_instance.actions.push_back(action);
    ++m_actionsDone;
    const bool mayEndBefore = m_instance.mayEnd;
    // While the action runs and settles, an end is judged by this action alone. What earlier
    // actions allowed is put back after Settle, for the checks that follow.
    m_instance.mayEnd = false;
    const std::string note = Execute(action);
    Log(std::to_string(m_instance.number) + "." + std::to_string(m_instance.actions.size()) + " " +
        FormatAction(action) + (note.empty() ? "" : "  -> " + note));
    Settle(action.kind);
    m_instance.mayEnd = m_instance.mayEnd || mayEndBefore;
    CheckProgram();
    CheckModality();
    // A fault, the program's end or the session's end closes this start of the program.
    return !m_instance.fault && !m_instance.status && m_x;
}

// Starts the program again and again until the time, the actions or the user's patience run out.
// The one generator serves all starts, so a new start goes on in the stream and does not repeat
// it. A `maxActions` of 0 sets no limit. Time is looked at between actions, so the last one may
// run past the end.
void ChaosRun::RunSequence(std::uint64_t sequence, double seconds, long maxActions)
{
    ActionGenerator generator(sequence);
    const double end = NowMs() + seconds * 1000;
    for (int number = 0; NowMs() < end && (maxActions == 0 || m_actionsDone < maxActions) && !StopRequested();
         ++number) {
        m_instance = Instance{};
        m_instance.number = number;
        // Under Alternate the even starts, the first among them, have no window manager and the
        // odd ones have openbox.
        m_instance.openbox = m_options.managers == WindowManagers::Openbox ||
                             (m_options.managers == WindowManagers::Alternate && number % 2 == 1);
        StartDisplay(m_instance.openbox);
        if (StartProgram(sequence)) {
            while (NowMs() < end && (maxActions == 0 || m_actionsDone < maxActions) && !StopRequested())
                if (!Step(generator.Next())) break;
            EndInstance(sequence);
        }
        if (!m_faults.empty() && !m_options.keepGoing) return;
    }
}

// Plays a replay's actions on one start of the program and returns the fault that this replay
// brought, not one from an earlier replay of the same run.
std::optional<Fault> ChaosRun::RunReplay(const Replay& replay)
{
    const std::size_t faultsBefore = m_faults.size();
    m_instance = Instance{};
    // The count of starts so far, so that replays run one after the other get files and runtime
    // directories of their own.
    m_instance.number = m_starts;
    m_instance.openbox = replay.openbox;
    StartDisplay(replay.openbox);
    // A replay has no sequence number of its own; 0 goes into the heading of its fault's file.
    if (StartProgram(0)) {
        for (const Action& action : replay.actions)
            if (StopRequested() || !Step(action)) break;
        EndInstance(0);
    }
    if (m_faults.size() > faultsBefore) return m_faults.back();
    return std::nullopt;
}

}  // namespace chromvis::chaos
