#include "platform/DisplayConnection.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace chromvis {
namespace {

constexpr const char kNoDisplay[] = "Keine Anzeige erreichbar – no display could be reached.";
constexpr const char kDisplayLost[] = "Verbindung zur Anzeige verloren – the connection to the display was lost.";

// What the toolkit's callbacks need to know; they are plain functions.
struct Watch {
    const char* program = "chromvis";
    int standardError = STDERR_FILENO;  // the real one, also while the toolkit's is held back
    bool connecting = false;
    QtMessageHandler toolkitHandler = nullptr;
    xcb_connection_t* x11 = nullptr;
};

Watch& TheWatch()
{
    static Watch watch;
    return watch;
}

// Ends at once: after the display is gone the toolkit's own exit would run destructors that
// still talk to it.
[[noreturn]] void EndWith(const char* what)
{
    // No allocation: this runs in a signal handler too.
    const auto part = [](const char* text) { return iovec{const_cast<char*>(text), std::strlen(text)}; };
    const iovec line[] = {part(TheWatch().program), part(": "), part(what), part("\n")};
    (void)!writev(TheWatch().standardError, line, int(std::size(line)));
    std::_Exit(1);
}

void OnToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const Watch& watch = TheWatch();
    // A fatal message while the application is being made is the platform plugin giving up.
    if (watch.connecting && type == QtFatalMsg) EndWith(kNoDisplay);
    // Qt reports a broken X connection with a warning and then calls exit().
    if (watch.x11 && xcb_connection_has_error(watch.x11)) EndWith(kDisplayLost);
    watch.toolkitHandler(type, context, message);
}

// What the toolkit and the libraries below it write to standard error while they connect goes
// into memory, and out after all only if the connection was made.
class HeldBackStandardError {
public:
    HeldBackStandardError()
    {
        m_held = memfd_create("chromvis-stderr", MFD_CLOEXEC);
        m_saved = dup(STDERR_FILENO);
        if (m_held < 0 || m_saved < 0 || dup2(m_held, STDERR_FILENO) < 0) {
            Close();
            return;
        }
        TheWatch().standardError = m_saved;
    }
    ~HeldBackStandardError()
    {
        if (m_saved < 0) return;
        dup2(m_saved, STDERR_FILENO);
        TheWatch().standardError = STDERR_FILENO;
        char buffer[4096];
        for (off_t at = 0;;) {
            const ssize_t got = pread(m_held, buffer, sizeof buffer, at);
            if (got <= 0 || write(STDERR_FILENO, buffer, size_t(got)) != got) break;
            at += got;
        }
        Close();
    }
    HeldBackStandardError(const HeldBackStandardError&) = delete;
    HeldBackStandardError& operator=(const HeldBackStandardError&) = delete;

private:
    void Close()
    {
        if (m_held >= 0) close(m_held);
        if (m_saved >= 0) close(m_saved);
        m_held = m_saved = -1;
    }

    int m_held = -1;
    int m_saved = -1;
};

// An X server that takes the connection but never answers would keep Qt waiting for ever.
class AnswerDeadline {
public:
    AnswerDeadline()
        : m_thread([this] {
              std::unique_lock lock(m_mutex);
              if (!m_met.wait_for(lock, std::chrono::seconds(kDisplayAnswerSeconds), [this] { return m_done; }))
                  EndWith(kNoDisplay);
          })
    {}
    ~AnswerDeadline()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_met.notify_one();
        m_thread.join();
    }
    AnswerDeadline(const AnswerDeadline&) = delete;
    AnswerDeadline& operator=(const AnswerDeadline&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_met;
    bool m_done = false;
    std::thread m_thread;
};

// Qt's X11 plugin sets every window's title through Xlib as well. With Qt reading the events,
// Xlib keeps a 24-byte note of each request it sent until it next waits for a reply, which it
// otherwise never does: every window opened left three such notes for good, and the heap around
// them could no longer be reused (about 330 kB per 1,000 openings of the palette window). One
// round trip after a window is shown lets Xlib drop them.
class XlibNotesDrain : public QObject {
public:
    XlibNotesDrain(Display* display, QObject* parent) : QObject(parent), m_display(display) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWindowType() && !m_pending) {
            m_pending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_pending = false;
                    XSync(m_display, False);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    Display* m_display;
    bool m_pending = false;
};

// Qt 6.4's X11 plugin reads replies it never got when the X server goes away while it connects
// (QXcbScreen::updateColorSpaceAndEdid), and faults. While the toolkit connects, a connection of
// our own to the same server tells whether the server has gone: then such a fault is the
// display's end and reported as that; any other fault goes on to the handler before ours.
class ServerGoneWhileConnecting {
public:
    ServerGoneWhileConnecting()
    {
        if (!std::getenv("DISPLAY")) return;
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection)) return;
        s_fd = xcb_get_file_descriptor(m_connection);
        struct sigaction action {};
        action.sa_handler = OnFault;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kFaults); ++i) sigaction(kFaults[i], &action, &s_before[i]);
        m_armed = true;
    }
    ~ServerGoneWhileConnecting()
    {
        if (m_armed)
            for (std::size_t i = 0; i < std::size(kFaults); ++i) sigaction(kFaults[i], &s_before[i], nullptr);
        s_fd = -1;
        if (m_connection) xcb_disconnect(m_connection);
    }
    ServerGoneWhileConnecting(const ServerGoneWhileConnecting&) = delete;
    ServerGoneWhileConnecting& operator=(const ServerGoneWhileConnecting&) = delete;

private:
    static constexpr int kFaults[] = {SIGSEGV, SIGBUS};

    static void OnFault(int signal)
    {
        // The server sends nothing unasked on our connection: an end of it means it has gone.
        char byte;
        const ssize_t got = recv(s_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) EndWith(kNoDisplay);
        // Not the display's doing: the fault recurs under the handler that was there before.
        for (std::size_t i = 0; i < std::size(kFaults); ++i)
            if (kFaults[i] == signal) sigaction(signal, &s_before[i], nullptr);
    }

    static inline int s_fd = -1;
    static inline struct sigaction s_before[std::size(kFaults)] = {};
    xcb_connection_t* m_connection = nullptr;
    bool m_armed = false;
};

void WatchX11Connection(QApplication& application)
{
    // Only Qt's X11 plugin has a real connection: the offscreen one answers the same native
    // interface with none.
    auto* x11 = application.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || QGuiApplication::platformName() != QLatin1String("xcb") || !x11->display() || !x11->connection())
        return;
    TheWatch().x11 = x11->connection();
    // Xlib notices a broken connection in its own calls first at times.
    XSetIOErrorHandler([](Display*) -> int { EndWith(kDisplayLost); });
    application.installEventFilter(new XlibNotesDrain(x11->display(), &application));
}

bool UserChosePlatform(int argc, char** argv)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
    return false;
}

}  // namespace

std::unique_ptr<QApplication> ConnectToDisplay(int& argc, char** argv, const char* programName)
{
    Watch& watch = TheWatch();
    watch.program = programName;
    watch.toolkitHandler = qInstallMessageHandler(OnToolkitMessage);
    // A write to a display that has gone must fail and be noticed, not end the program unasked.
    std::signal(SIGPIPE, SIG_IGN);

    // Qt 6.4 tries Wayland first in a Wayland session, where no window can place itself and a
    // popup cannot be put at the mouse. Through X every window can, and Qt tries each platform
    // of a "-platform" list in turn. An argument rather than QT_QPA_PLATFORM, so that nothing the
    // program starts (the browser, the help viewer) inherits the choice. QApplication keeps
    // argc and argv for its lifetime.
    static char platformOption[] = "-platform";
    static char platforms[] = "xcb;wayland";
    static std::vector<char*> arguments;
    static int argumentCount = 0;
    int* usedArgc = &argc;
    char** usedArgv = argv;
    if (argc >= 1 && !UserChosePlatform(argc, argv) && !qEnvironmentVariableIsEmpty("DISPLAY")) {
        arguments.assign(argv, argv + argc);
        arguments.insert(arguments.begin() + 1, {platformOption, platforms});
        arguments.push_back(nullptr);
        argumentCount = argc + 2;
        usedArgc = &argumentCount;
        usedArgv = arguments.data();
    }

    std::unique_ptr<QApplication> application;
    {
        const HeldBackStandardError held;
        const AnswerDeadline deadline;
        const ServerGoneWhileConnecting serverGone;
        watch.connecting = true;
        application = std::make_unique<QApplication>(*usedArgc, usedArgv);
        watch.connecting = false;
    }
    WatchX11Connection(*application);
    return application;
}

QPoint MapToScreen(const QWidget* widget, QPointF local)
{
    const QPoint mapped = widget->mapToGlobal(local).toPoint();
    xcb_connection_t* x11 = TheWatch().x11;
    const QWindow* window = widget->window()->windowHandle();
    if (!x11 || !window || !window->handle()) return mapped;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x11)).data->root;
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        x11, xcb_translate_coordinates(x11, xcb_window_t(window->winId()), root, 0, 0), nullptr);
    if (!reply) return mapped;
    const QPointF shown(reply->dst_x, reply->dst_y);
    std::free(reply);
    // Both in the display's pixels; Qt's global coordinates are its own, scaled ones.
    const qreal scale = window->devicePixelRatio();
    const QPointF behind = shown - QPointF(window->geometry().topLeft()) * scale;
    if (behind.manhattanLength() < 1) return mapped;
    return mapped + (behind / scale).toPoint();
}

std::string DisplayIdentity()
{
    const std::string platform = QGuiApplication::platformName().toStdString();
    if (platform == "xcb") {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (x11 && x11->display()) return platform + ':' + XDisplayString(x11->display());
    }
    // Qt 6.4 tells no Wayland display's name; the client library takes it from here.
    if (platform == "wayland")
        return platform + ':' + qEnvironmentVariable("WAYLAND_DISPLAY", "wayland-0").toStdString();
    return platform;
}

}  // namespace chromvis
