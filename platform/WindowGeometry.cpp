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

// Places a window again once the manager has set its frame, for managers that did not say
// beforehand; then it leaves the window alone, so that the user can move it.
class CenterWhenFramed : public QObject, public QAbstractNativeEventFilter {
public:
    CenterWhenFramed(QWidget* window, xcb_connection_t* connection, xcb_atom_t extents)
        : QObject(window),
          m_window(window),
          m_connection(connection),
          m_id(static_cast<xcb_window_t>(window->winId())),
          m_extents(extents)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (m_framed || eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (change->window != m_id || change->atom != m_extents || change->state != XCB_PROPERTY_NEW_VALUE)
            return false;
        m_framed = true;
        // Once the toolkit has handled the event that brought the frame.
        QTimer::singleShot(0, this, [this] {
            if (const std::optional<QMargins> frame = FrameExtents(m_connection, m_id, m_extents))
                PlaceCentered(m_window, *frame);
            deleteLater();
        });
        return false;
    }

private:
    QWidget* m_window;
    xcb_connection_t* m_connection;
    xcb_window_t m_id;
    xcb_atom_t m_extents;
    bool m_framed = false;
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
    const FrameAtoms atoms = OfferedFrameAtoms(connection, root);
    const auto id = static_cast<xcb_window_t>(window->winId());
    std::optional<QMargins> frame;
    if (atoms.extents != XCB_ATOM_NONE)
        frame = window->isVisible() || atoms.request == XCB_ATOM_NONE
                    ? FrameExtents(connection, id, atoms.extents)
                    : RequestFrameExtents(connection, root, id, atoms);
    PlaceCentered(window, frame.value_or(QMargins()));
    if (!frame && atoms.extents != XCB_ATOM_NONE) new CenterWhenFramed(window, connection, atoms.extents);
}

QSize ScreenSizeInTwips(const QWidget* window)
{
    const QScreen* screen = ScreenOf(window);
    return screen ? screen->geometry().size() * kTwipsPerPixel : QSize();
}

}  // namespace chromvis
