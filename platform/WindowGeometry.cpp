#include "platform/WindowGeometry.h"

#include "platform/Twips.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

namespace chromvis {
namespace {

// A window manager answers a frame request at once; a busy one may take a moment, and one that
// never answers must not hold a window back for long. A late answer is caught after the map.
constexpr int kFrameAnswerMilliseconds = 200;

QScreen* ScreenOf(const QWidget* window)
{
    QScreen* screen = window->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

// The X11 connection under the toolkit; none on any other platform. The offscreen platform
// offers the X11 interface too, without a connection behind it.
xcb_connection_t* X11Connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 && QGuiApplication::platformName() == QLatin1String("xcb") ? x11->connection() : nullptr;
}

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0,
                                                            static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The CARDINAL or ATOM values of `property` on `window`; empty when it is not set.
std::vector<std::uint32_t> ReadProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                        xcb_atom_t type, std::uint32_t count)
{
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, property, type, 0, count);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::vector<std::uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// What the window manager says of the frames it draws.
struct FrameAtoms {
    xcb_atom_t request = XCB_ATOM_NONE;  // _NET_REQUEST_FRAME_EXTENTS, if the manager offers it
    xcb_atom_t extents = XCB_ATOM_NONE;  // _NET_FRAME_EXTENTS, if the manager sets it
};

FrameAtoms OfferedFrameAtoms(xcb_connection_t* connection, xcb_window_t root)
{
    const std::vector<std::uint32_t> offered = ReadProperty(connection, root, InternAtom(connection, "_NET_SUPPORTED"),
                                                            XCB_ATOM_ATOM, 1024);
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
std::optional<QMargins> RequestFrameExtents(xcb_connection_t* connection, xcb_window_t root, xcb_window_t id,
                                            const FrameAtoms& atoms)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = atoms.request;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    QElapsedTimer waited;
    waited.start();
    do {
        if (const std::optional<QMargins> frame = FrameExtents(connection, id, atoms.extents)) return frame;
        QThread::msleep(1);
    } while (waited.elapsed() < kFrameAnswerMilliseconds);
    return std::nullopt;
}

// `framePixels` counts device pixels; the window is placed in logical ones.
void PlaceCentered(QWidget* window, const QMargins& framePixels)
{
    const QScreen* screen = ScreenOf(window);
    if (!screen) return;
    const QPoint inside = CenteredInsidePosition(screen->geometry(), window->size(), framePixels,
                                                 window->devicePixelRatioF());
    window->setGeometry(QRect(inside, window->size()));
}

// Whether a window manager runs: the root names its check window, and that window names itself
// (a record left behind by a manager that has gone names a window that no longer exists).
bool ManagerIsRunning(xcb_connection_t* connection, xcb_window_t root)
{
    const xcb_atom_t check = InternAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    const std::vector<std::uint32_t> named = ReadProperty(connection, root, check, XCB_ATOM_WINDOW, 1);
    if (named.size() != 1) return false;
    const std::vector<std::uint32_t> itself = ReadProperty(connection, named[0], check, XCB_ATOM_WINDOW, 1);
    return itself.size() == 1 && itself[0] == named[0];
}

// Where the inside of `window` lies on the screen, in device pixels, as the X server has it.
std::optional<QPoint> InsideOnScreen(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root)
{
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
    if (!reply) return std::nullopt;
    const QPoint at(reply->dst_x, reply->dst_y);
    std::free(reply);
    return at;
}

// GNOME's window manager holds a window marked modal to the middle of its parent, wherever the
// parent goes. The program keeps its modal windows modal by itself (and their focus: see
// Modality.h), so the mark goes once the window is mapped, as the manager is asked to.
void UnmarkModal(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window)
{
    constexpr std::uint32_t kRemove = 0;
    constexpr std::uint32_t kFromApplication = 1;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = InternAtom(connection, "_NET_WM_STATE");
    message.data.data32[0] = kRemove;
    message.data.data32[1] = InternAtom(connection, "_NET_WM_STATE_MODAL");
    message.data.data32[3] = kFromApplication;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

// Window managers may frame a window otherwise than they said beforehand (mutter answers the
// frame request of a window whose Motif hints leave the decorations unset with no frame, then
// gives it a title bar) and may place a dialog by a policy of their own over its parent. So once
// the window is mapped in its frame, it is centred again wherever the frame or the place differ
// from what the first placing assumed; then it is left alone, so that the user can move it.
class CenterOnceFramed : public QObject, public QAbstractNativeEventFilter {
public:
    CenterOnceFramed(QWidget* window, xcb_connection_t* connection, xcb_window_t root, xcb_atom_t extents,
                     std::optional<QMargins> assumed)
        : QObject(window),
          m_window(window),
          m_connection(connection),
          m_root(root),
          m_id(static_cast<xcb_window_t>(window->internalWinId())),
          m_extents(extents),
          m_assumed(std::move(assumed))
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
            if (m_window->isModal()) UnmarkModal(m_connection, m_root, m_id);
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (change->window != m_id || change->atom != m_extents) return false;
            break;
        }
        default: return false;
        }
        // Once the toolkit has handled the event, with the frame's and the window's latest state.
        QTimer::singleShot(0, this, [this] { CheckPlace(); });
        return false;
    }

private:
    static constexpr int kWatchMilliseconds = 3000;

    void CheckPlace()
    {
        const std::optional<QMargins> frame = FrameExtents(m_connection, m_id, m_extents);
        if (m_done || !m_mapped || !frame) return;
        m_done = true;
        const QScreen* screen = ScreenOf(m_window);
        const std::optional<QPoint> inside = InsideOnScreen(m_connection, m_id, m_root);
        if (screen && inside) {
            // The toolkit places windows in logical pixels, `ratio` device pixels each.
            const qreal ratio = m_window->devicePixelRatioF();
            const QPoint wanted = CenteredInsidePosition(screen->geometry(), m_window->size(), *frame, ratio);
            const QPointF off = QPointF(*inside) / ratio - QPointF(wanted);
            if (frame != m_assumed || qAbs(off.x()) * ratio > 1 || qAbs(off.y()) * ratio > 1)
                PlaceCentered(m_window, *frame);
        }
        deleteLater();
    }

    QWidget* m_window;
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    xcb_window_t m_id;
    xcb_atom_t m_extents;
    std::optional<QMargins> m_assumed;
    bool m_mapped = false;
    bool m_done = false;
};

}  // namespace

QPoint CenteredInsidePosition(const QRect& screen, const QSize& inside, const QMargins& frame, qreal pixelsPerUnit)
{
    // Centring the outer frame moves the inside by half the difference between the frame's
    // opposite sides; rounding once, in the end, keeps a scaled screen within half a pixel.
    auto shift = [pixelsPerUnit](int before, int after) {
        return static_cast<int>(std::lround((before - after) / (2 * pixelsPerUnit)));
    };
    return {screen.x() + (screen.width() - inside.width()) / 2 + shift(frame.left(), frame.right()),
            screen.y() + (screen.height() - inside.height()) / 2 + shift(frame.top(), frame.bottom())};
}

void CenterOnScreen(QWidget* window)
{
    // Without an X11 window manager, and for a frameless window, the inside is the whole window.
    // Asking for no frame would only cost time at start.
    xcb_connection_t* connection = X11Connection();
    if (!connection || window->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        PlaceCentered(window, {});
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    if (!ManagerIsRunning(connection, root)) {
        PlaceCentered(window, {});
        return;
    }
    const FrameAtoms atoms = OfferedFrameAtoms(connection, root);
    // The top-level window's own X window, and no other: winId() would mark it native and with
    // it every control of its parent, the main window, each becoming an X window of its own.
    window->createWinId();
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    std::optional<QMargins> frame;
    if (atoms.extents != XCB_ATOM_NONE)
        frame = window->isVisible() || atoms.request == XCB_ATOM_NONE
                    ? FrameExtents(connection, id, atoms.extents)
                    : RequestFrameExtents(connection, root, id, atoms);
    PlaceCentered(window, frame.value_or(QMargins()));
    if (atoms.extents != XCB_ATOM_NONE && !window->isVisible())
        new CenterOnceFramed(window, connection, root, atoms.extents, frame);
}

QSize ScreenSizeInTwips(const QWidget* window)
{
    const QScreen* screen = ScreenOf(window);
    return screen ? screen->geometry().size() * kTwipsPerPixel : QSize();
}

}  // namespace chromvis
