// chromvis-chaos: a reproducible random user, desktop and screen reader for the real program, under
// a private X server, watched for crashes, sanitizer reports, hangs, leftover processes and
// ends nobody asked for (ChaosRun.h). It prints its sequence; the same sequence gives the same actions.
//
//   chromvis-chaos --program PATH [--seconds N] [--sequence N] [--actions N] [--wm none|openbox|alternate]
//                  [--out DIR] [--keep-going] [--full-stacks]   a run of random actions
//   chromvis-chaos --program PATH --replay FILE [--out DIR]   one program start, FILE's actions
//   chromvis-chaos --program PATH --shrink FILE [--out DIR]   FILE's actions, cut down to those
//                                                        that still bring its fault (FILE.min)
//   chromvis-chaos --known-leak-only REPORT...   0 when each sanitizer report holds only the
//                                                known leak of Qt's accessibility bridge
//
// Status: 0 nothing found, 1 a fault (its replay file is named on standard output), 2 the run
// could not be made (no X server, no bus).
#include "ChaosRun.h"
#include "SanitizerReports.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

using chromvis::chaos::ChaosRun;
using chromvis::chaos::Fault;
using chromvis::chaos::Replay;

struct Options {
    chromvis::chaos::RunOptions run;
    double seconds = 60;
    std::uint64_t sequence = 0;
    bool sequenceGiven = false;
    long actions = 0;
    std::string replay;
    std::string shrink;
};

[[noreturn]] void Usage(const std::string& complaint)
{
    std::fprintf(stderr,
                 "chromvis-chaos: %s\n"
                 "usage: chromvis-chaos --program PATH [--seconds N] [--sequence N] [--actions N]\n"
                 "         [--wm none|openbox|alternate] [--out DIR] [--keep-going] [--full-stacks]\n"
                 "       chromvis-chaos --program PATH (--replay FILE | --shrink FILE) [--out DIR]\n",
                 complaint.c_str());
    std::exit(2);
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    options.run.suppressions = CHROMVIS_LSAN_SUPPRESSIONS;
    options.run.outDir = "chaos-run";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage("missing value after " + arg);
            return argv[++i];
        };
        try {
            if (arg == "--program") {
                options.run.program = value();
            } else if (arg == "--seconds") {
                options.seconds = std::stod(value());
            } else if (arg == "--sequence") {
                options.sequence = std::stoull(value());
                options.sequenceGiven = true;
            } else if (arg == "--actions") {
                options.actions = std::stol(value());
            } else if (arg == "--wm") {
                const std::string wm = value();
                if (wm == "none")
                    options.run.managers = chromvis::chaos::WindowManagers::None;
                else if (wm == "openbox")
                    options.run.managers = chromvis::chaos::WindowManagers::Openbox;
                else if (wm == "alternate")
                    options.run.managers = chromvis::chaos::WindowManagers::Alternate;
                else
                    Usage("--wm takes none, openbox or alternate");
            } else if (arg == "--out") {
                options.run.outDir = value();
            } else if (arg == "--suppressions") {
                options.run.suppressions = value();
            } else if (arg == "--full-stacks") {
                options.run.fullStacks = true;
            } else if (arg == "--keep-going") {
                options.run.keepGoing = true;
            } else if (arg == "--replay") {
                options.replay = value();
            } else if (arg == "--shrink") {
                options.shrink = value();
            } else {
                Usage("unknown option " + arg);
            }
        } catch (const std::logic_error&) {
            Usage("not a number after " + arg);
        }
    }
    if (options.run.program.empty()) Usage("--program is missing");
    if (!options.sequenceGiven) options.sequence = std::random_device{}() % 1000000000u;
    return options;
}

// The driver's own deadline: should it ever get stuck, it ends, and its children with it
// (they die with their parent; the viewer with the X server).
void StartWatchdog(double seconds)
{
    std::thread([seconds] {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const char message[] = "chromvis-chaos: the driver itself overran its deadline; giving up\n";
        (void)!write(STDERR_FILENO, message, sizeof message - 1);
        _exit(3);
    }).detach();
}

Replay LoadReplay(const std::string& path)
{
    std::string error;
    const std::optional<Replay> replay = chromvis::chaos::ReadReplay(path, error);
    if (!replay) Usage(error);
    return *replay;
}

// Cuts chunks out of the actions, ever smaller, as long as the same fault still comes.
int Shrink(ChaosRun& run, const std::string& path)
{
    Replay replay = LoadReplay(path);
    const std::optional<Fault> first = run.RunReplay(replay);
    if (!first) {
        std::printf("chromvis-chaos: %s brings no fault; nothing to shrink\n", path.c_str());
        return 1;
    }
    std::printf("chromvis-chaos: %zu actions bring \"%s\"\n", replay.actions.size(), first->signature.c_str());
    std::size_t parts = 2;
    while (replay.actions.size() >= 2 && !chromvis::chaos::StopRequested()) {
        const std::size_t chunk = (replay.actions.size() + parts - 1) / parts;
        bool cut = false;
        for (std::size_t start = 0; start < replay.actions.size() && !cut; start += chunk) {
            Replay candidate = replay;
            candidate.actions.erase(candidate.actions.begin() + long(start),
                                    candidate.actions.begin() + long(std::min(start + chunk, replay.actions.size())));
            const std::optional<Fault> fault = run.RunReplay(candidate);
            if (fault && fault->signature == first->signature) {
                replay = candidate;
                cut = true;
                std::printf("chromvis-chaos:   still there with %zu actions\n", replay.actions.size());
                std::fflush(stdout);
            }
        }
        if (cut)
            parts = std::max<std::size_t>(parts - 1, 2);
        else if (parts >= replay.actions.size())
            break;
        else
            parts = std::min(replay.actions.size(), parts * 2);
    }
    const std::string out = path + ".min";
    std::ofstream file(out);
    file << "# chromvis-chaos replay, shrunk from " << path << ": " << first->signature << "\n"
         << (replay.openbox ? "wm openbox\n" : "wm none\n");
    for (const chromvis::chaos::Action& action : replay.actions) file << FormatAction(action) << "\n";
    std::printf("chromvis-chaos: %zu actions left, in %s\n", replay.actions.size(), out.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--serve-clipboard") {
        try {
            return chromvis::chaos::ServeClipboard(argv[2], argv[3]);
        } catch (const XClient::Error&) {
            return 0;  // the display ended
        }
    }
    // For the test command's sanitized suite: exits 0 when every report given holds only the
    // known leak of Qt's accessibility bridge, which the chaos runs let pass too.
    if (argc >= 3 && std::string(argv[1]) == "--known-leak-only") {
        for (int i = 2; i < argc; ++i) {
            std::ifstream file(argv[i]);
            const std::string report((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (!file || !chromvis::chaos::IsOnlyKnownLeak(report)) return 1;
        }
        return 0;
    }
    Options options = ParseOptions(argc, argv);
    struct sigaction stop {};
    stop.sa_handler = [](int) { chromvis::chaos::RequestStop(); };
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    try {
        if (!options.shrink.empty()) {
            options.run.quiet = true;
            StartWatchdog(6 * 3600);
            ChaosRun run(options.run);
            return Shrink(run, options.shrink);
        }
        if (!options.replay.empty()) {
            const Replay replay = LoadReplay(options.replay);
            StartWatchdog(120 + 30.0 * double(replay.actions.size()));
            std::printf("chromvis-chaos: replaying %zu actions of %s (%s)\n", replay.actions.size(),
                        options.replay.c_str(), replay.openbox ? "openbox" : "no window manager");
            ChaosRun run(options.run);
            const std::optional<Fault> fault = run.RunReplay(replay);
            if (!fault) std::printf("chromvis-chaos: no fault\n");
            return fault ? 1 : 0;
        }
        StartWatchdog(options.seconds + 300);
        std::printf("chromvis-chaos: sequence %llu (the same actions again: --sequence %llu)\n",
                    static_cast<unsigned long long>(options.sequence),
                    static_cast<unsigned long long>(options.sequence));
        ChaosRun run(options.run);
        run.RunSequence(options.sequence, options.seconds, options.actions);
        std::printf(
            "chromvis-chaos: sequence %llu, %ld actions, %d program starts (%d with openbox), %zu faults, the "
            "known leak of Qt %d times; log in %s\n",
            static_cast<unsigned long long>(options.sequence), run.ActionsDone(), run.ProgramStarts(),
            run.StartsWithOpenbox(), run.Faults().size(), run.KnownLeaks(),
            (options.run.outDir + "/actions.log").c_str());
        return run.Faults().empty() ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "chromvis-chaos: %s\n", error.what());
        return 2;
    }
}
