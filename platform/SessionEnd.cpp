#include "platform/SessionEnd.h"

#include "platform/Modality.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace chromvis {
namespace {

// A signal handler may do next to nothing; it hands the signal to the event loop through a pipe.
int g_signalPipe[2] = {-1, -1};
// Signals so far. One that comes after another had no effect, because the event loop is held up
// somewhere or the program's end is, ends the process at once, as its default would have.
std::atomic<int> g_signals{0};
static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");

void OnSignal(int signal)
{
    if (g_signals.fetch_add(1) > 0) {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        // Blocked while this handler runs: it takes the process on the handler's return.
        raise(signal);
        return;
    }
    const char byte = 1;
    (void)!write(g_signalPipe[1], &byte, 1);
}

}  // namespace

void EndOnSessionSignals()
{
    if (g_signalPipe[0] >= 0 || pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char bytes[16];
        while (read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        // Every event loop ends, the nested ones of menus, modal windows and message boxes too;
        // their handlers run to their ends and the windows go with the program object.
        ClosePopupMenus();
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
}

}  // namespace chromvis
