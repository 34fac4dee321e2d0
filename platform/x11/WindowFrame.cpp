#include "platform/x11/WindowFrame.h"

#include "platform/x11/XcbCalls.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace chromvis::x11 {
namespace {

// A window manager answers a frame request at once; a busy one may take a moment, and one that
// never answers must not hold a window back for long. A late answer is caught after the map.
constexpr int kFrameAnswerMilliseconds = 200;

// What the window manager says of the frames it draws.
struct FrameAtoms {
    xcb_atom_t request = XCB_ATOM_NONE;  // _NET_REQUEST_FRAME_EXTENTS, if the manager offers it
    xcb_atom_t extents = XCB_ATOM_NONE;  // _NET_FRAME_EXTENTS, if the manager sets it
};

FrameAtoms OfferedFrameAtoms(xcb_connection_t* connection)
{
    const std::vector<std::uint32_t> offered = ReadProperty(
        connection, RootOf(connection), InternAtom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 1024);
    auto ifOffered = [&](const char* name) {
        const xcb_atom_t atom = InternAtom(connection, name);
        return std::find(offered.begin(), offered.end(), atom) != offered.end() ? atom : xcb_atom_t{XCB_ATOM_NONE};
    };
    return {ifOffered("_NET_REQUEST_FRAME_EXTENTS"), ifOffered("_NET_FRAME_EXTENTS")};
}

// The frame the manager has put or will put around `window`, in device pixels, once it says.
std::optional<QMargins> FrameExtents(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t extents)
{
    const std::vector<std::uint32_t> ltrb = ReadProperty(connection, window, extents, XCB_ATOM_CARDINAL, 4);
    if (ltrb.size() != 4) return std::nullopt;
    return QMargins(static_cast<int>(ltrb[0]), static_cast<int>(ltrb[2]), static_cast<int>(ltrb[1]),
                    static_cast<int>(ltrb[3]));
}

// Asks the manager which frame it will put around the window `id`, not mapped yet, and waits
// a little for the answer.
std::optional<QMargins> RequestFrameExtents(xcb_connection_t* connection, xcb_window_t id, const FrameAtoms& atoms)
{
    SendToManager(connection, id, atoms.request);
    QElapsedTimer waited;
    waited.start();
    do {
        if (const std::optional<QMargins> frame = FrameExtents(connection, id, atoms.extents)) return frame;
        QThread::msleep(1);
    } while (waited.elapsed() < kFrameAnswerMilliseconds);
    return std::nullopt;
}

// Whether a window manager runs: the root names its check window, and that window names itself
// (a record left behind by a manager that has gone names a window that no longer exists).
bool ManagerIsRunning(xcb_connection_t* connection)
{
    const xcb_atom_t check = InternAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    const std::vector<std::uint32_t> named = ReadProperty(connection, RootOf(connection), check, XCB_ATOM_WINDOW, 1);
    if (named.size() != 1) return false;
    const std::vector<std::uint32_t> itself = ReadProperty(connection, named[0], check, XCB_ATOM_WINDOW, 1);
    return itself.size() == 1 && itself[0] == named[0];
}

// mutter holds a window marked modal to the middle of its parent; the program keeps its modal
// windows modal by itself (Modality.h), so the mark goes once the window is mapped.
void UnmarkModal(xcb_connection_t* connection, xcb_window_t window)
{
    constexpr std::uint32_t kRemove = 0;
    constexpr std::uint32_t kFromApplication = 1;
    SendToManager(connection, window, InternAtom(connection, "_NET_WM_STATE"),
                  {kRemove, InternAtom(connection, "_NET_WM_STATE_MODAL"), 0, kFromApplication, 0});
}

// Watches the window's map and its frame's property until both are there, then tells.
class FrameWatch : public QObject, public QAbstractNativeEventFilter {
public:
    using Framed = std::function<void(const QMargins&, std::optional<QPoint>)>;

    FrameWatch(QWidget* window, xcb_connection_t* connection, xcb_atom_t extents, Framed framed)
        : QObject(window),
          m_window(window),
          m_connection(connection),
          m_id(static_cast<xcb_window_t>(window->internalWinId())),
          m_extents(extents),
          m_framed(std::move(framed))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
        // A manager that never frames the window must not keep this watch for ever.
        QTimer::singleShot(kWatchMilliseconds, this, [this] { deleteLater(); });
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (m_done || eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7F) {
        case XCB_MAP_NOTIFY:
            if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window != m_id || m_mapped) return false;
            m_mapped = true;
            if (m_window->isModal()) UnmarkModal(m_connection, m_id);
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (change->window != m_id || change->atom != m_extents) return false;
            break;
        }
        default: return false;
        }
        // Once the toolkit has handled the event, with the frame's and the window's latest state.
        QTimer::singleShot(0, this, [this] { Check(); });
        return false;
    }

private:
    static constexpr int kWatchMilliseconds = 3000;

    void Check()
    {
        const std::optional<QMargins> frame = FrameExtents(m_connection, m_id, m_extents);
        if (m_done || !m_mapped || !frame) return;
        m_done = true;
        m_framed(*frame, InsideOnScreen(m_connection, m_id));
        deleteLater();
    }

    QWidget* m_window;
    xcb_connection_t* m_connection;
    xcb_window_t m_id;
    xcb_atom_t m_extents;
    Framed m_framed;
    bool m_mapped = false;
    bool m_done = false;
};

}  // namespace

FrameForecast ForecastFrame(QWidget* window)
{
    // Without an X11 window manager the inside is the whole window; asking would only cost time.
    xcb_connection_t* connection = Connection();
    if (!connection || !ManagerIsRunning(connection)) return {};
    const FrameAtoms atoms = OfferedFrameAtoms(connection);
    // The top-level window's own X window, and no other: winId() would mark it native and with
    // it every control of its parent, the main window, each becoming an X window of its own.
    window->createWinId();
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    FrameForecast forecast;
    forecast.property = atoms.extents;
    if (atoms.extents != XCB_ATOM_NONE)
        forecast.frame = window->isVisible() || atoms.request == XCB_ATOM_NONE
                             ? FrameExtents(connection, id, atoms.extents)
                             : RequestFrameExtents(connection, id, atoms);
    return forecast;
}

void WatchFrame(QWidget* window, const FrameForecast& forecast,
                std::function<void(const QMargins&, std::optional<QPoint>)> framed)
{
    xcb_connection_t* connection = Connection();
    if (!connection || forecast.property == XCB_ATOM_NONE) return;
    new FrameWatch(window, connection, forecast.property, std::move(framed));
}

}  // namespace chromvis::x11
