// A chaos run: the real program on a private X server, started again whenever it ends, driven
// by a stream of actions (of a sequence number, or read from a replay file), and watched for faults:
//
//   crash        the program, or a process it started, ends by a signal or with a status
//                other than 0 (status 1 with the display-lost line only after the driver
//                ended the display)
//   sanitizer    a report of ASan, UBSan or LSan from any of them
//   hang         a _NET_WM_PING to the program's window is not answered for 20 s, or the
//                program does not end once its last window is gone or its display ended
//   leftover     after the program ended, a process it started still runs, other than one
//                help viewer; or anything of it still runs 10 s after the display ended
//   unexpected end  status 0 after an action that cannot end the program (it aimed at
//                another window than the main window's "Beenden" or close box)
//   modality     a palette and an About window, or two of one, open at once: the second
//                opened past the first
//
// Each program start gets a fresh X server, with Debian's openbox or without a window
// manager; one session bus with the accessibility bus serves the whole run.
#pragma once

#include "AccessibleClient.h"
#include "Action.h"
#include "ChildProcesses.h"
#include "tests/support/XClient.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace chromvis::chaos {

enum class WindowManagers { None, Openbox, Alternate };

struct RunOptions {
    std::string program;       // the chromvis executable, built with the sanitizers
    std::string suppressions;  // LeakSanitizer's suppressions for the program
    std::string outDir;        // logs, reports and replay files go here
    WindowManagers managers = WindowManagers::Alternate;
    bool keepGoing = false;  // after a fault, start the program again and go on
    bool quiet = false;      // no line per fault on standard output (shrinking)
    // Allocation stacks through the system's libraries too (they have no frame pointers), at
    // the cost of a slower program.
    bool fullStacks = false;
};

struct Fault {
    std::string kind;       // crash, sanitizer, hang, leftover, unexpected end
    std::string detail;     // what was seen, in a line or a report
    std::string signature;  // kind and its cause, the same for the same fault
    std::string replayFile;
};

// A replay file: the window manager and the actions of one program start.
struct Replay {
    bool openbox = false;
    std::vector<Action> actions;
};
std::optional<Replay> ReadReplay(const std::string& path, std::string& error);

// The helper a paste starts (chromvis-chaos --serve-clipboard DISPLAY TEXT): owns the
// clipboard with `text` until another client takes it; says "ready" on descriptor 3 first.
int ServeClipboard(const std::string& display, const std::string& text);

// From a signal handler: the run ends after the action under way, and cleans up.
void RequestStop();
bool StopRequested();

class ChaosRun {
public:
    explicit ChaosRun(RunOptions options);
    ~ChaosRun();
    ChaosRun(const ChaosRun&) = delete;
    ChaosRun& operator=(const ChaosRun&) = delete;

    // Runs the actions of `sequence` for `seconds` (and at most `maxActions` of them, if not 0).
    void RunSequence(std::uint64_t sequence, double seconds, long maxActions);
    // Plays the actions once, with one program start; the fault, if one was seen.
    std::optional<Fault> RunReplay(const Replay& replay);

    const std::vector<Fault>& Faults() const { return m_faults; }
    long ActionsDone() const { return m_actionsDone; }
    int ProgramStarts() const { return m_starts; }
    int StartsWithOpenbox() const { return m_startsWithOpenbox; }
    // Reports of the one known leak of Qt (SanitizerReports.h), which pass.
    int KnownLeaks() const { return m_knownLeaks; }

private:
    // One program start on its own X server.
    struct Instance {
        pid_t pid = -1;
        int number = 0;
        bool openbox = false;
        std::string errorsPath;
        std::vector<Action> actions;
        bool mayEnd = false;        // the last action or the one before could end the program
        bool displayEnded = false;  // the driver ended the display
        bool terminated = false;    // the driver sent SIGTERM
        bool knownLeak = false;     // its only report was the known leak of Qt
        std::optional<int> status;  // once the program has ended
        std::optional<Fault> fault;
    };

    // One of the program's (or the viewer's) windows as it is now.
    struct Seen {
        xcb_window_t window = XCB_NONE;
        Target role = Target::Top;
        bool ownWindow = false;  // the program's, not the viewer's
        bool viewable = false;
        bool titled = false;  // a window of its own (answers pings), not a popup
        int stackIndex = -1;
        pid_t owner = -1;
    };

    struct Bound {
        xcb_window_t window = XCB_NONE;
        Target role = Target::Screen;
        int left = 0, top = 0, width = 0, height = 0;
    };

    void StartBus();
    void StartDisplay(bool openbox);
    void EndDisplay();
    bool StartProgram(std::uint64_t sequence);
    void EndInstance(std::uint64_t sequence);

    std::vector<Seen> Look();
    std::optional<Bound> Bind(Target target);
    std::pair<int, int> Locate(const Bound& bound, const Point& point);
    // Whether a left click at (x, y) that lands on top-level window `under` may end the program.
    bool ClickMayEnd(xcb_window_t under, int x, int y, int button);
    // One action on the running program, logged, settled and checked; false once this start of
    // the program is over.
    bool Step(const Action& action);
    std::string Execute(const Action& action);
    std::string ExecutePointer(const Action& action);
    void OfferOnClipboard(const std::string& text);

    // Lets the program take in the action: a ping answered, the display quiet, a ping again.
    void Settle(Kind kind);
    // A ping to the program's main window (or another of its own) and its answer within 20 s;
    // false, and the hang recorded, when none comes.
    bool Barrier();
    enum class Answer { Answered, Ended, NoWindow, TimedOut };
    // One ping to the program's main window (or another of its own), or to a window of the
    // help viewer, and its answer.
    Answer AwaitPing(double deadlineMs, bool viewer = false);
    void WaitForQuiet(int quietMs, int atMostMs);
    // A help viewer started since the last action: until it shows a window or ends.
    void WaitForNewViewer();
    void Pump(double untilMs);
    void Note(const XClient::Event& event);

    // The checks after each action and at the end of a program start.
    void CheckProgram();
    // At most one modal window (the palette or the About window) at a time.
    void CheckModality();
    void CheckEnded();
    void CheckReports();
    void CheckDescendantsEnded();
    void CheckLeftovers(bool displayGone);
    void Record(const std::string& kind, const std::string& detail, const std::string& signature);
    std::string WriteReplay(const Fault& fault, std::uint64_t sequence);

    std::vector<std::string> ProgramEnvironment() const;
    bool IsInfrastructure(pid_t pid) const;
    void Log(const std::string& line);

    RunOptions m_options;
    double m_startedMs;
    ChildProcesses m_children;
    std::string m_busAddress;
    pid_t m_bus = -1, m_accessibilityBus = -1, m_xvfb = -1, m_openbox = -1;
    std::string m_display;
    std::unique_ptr<XClient> m_x;
    std::unique_ptr<AccessibleClient> m_accessible;
    // Every child of the root made since the display started, with its owner's process as far
    // as known: 0 not yet, -1 none.
    std::map<xcb_window_t, pid_t> m_created;
    std::map<pid_t, std::string> m_watched;  // what the program left to the driver, by name
    std::set<pid_t> m_stopped;               // ended by the driver, as leftovers
    std::set<pid_t> m_viewers;               // help viewers seen so far
    Instance m_instance;
    std::vector<Fault> m_faults;
    uint32_t m_pings = 0;
    long m_actionsDone = 0;
    int m_starts = 0, m_startsWithOpenbox = 0;
    int m_faultFiles = 0;
    int m_knownLeaks = 0;
};

}  // namespace chromvis::chaos
