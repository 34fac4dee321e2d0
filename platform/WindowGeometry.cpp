#include "platform/WindowGeometry.h"

#include "platform/Twips.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThread>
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

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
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

// Asks the X11 window manager which frame it will put around `window` once mapped; the window
// must not be mapped yet. In device pixels; nothing when no manager offers the request or none answers in time.
std::optional<QMargins> RequestFrameExtents(QWidget* window)
{
    // The offscreen platform offers the X11 interface too, without a connection behind it.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 && QGuiApplication::platformName() == QLatin1String("xcb") ? x11->connection() : nullptr;
    if (!connection) return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t supported = InternAtom(connection, "_NET_SUPPORTED");
    const xcb_atom_t request = InternAtom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = InternAtom(connection, "_NET_FRAME_EXTENTS");
    const std::vector<std::uint32_t> offered = ReadProperty(connection, root, supported, XCB_ATOM_ATOM, 1024);
    if (request == XCB_ATOM_NONE || std::find(offered.begin(), offered.end(), request) == offered.end())
        return std::nullopt;

    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);

    QElapsedTimer waited;
    waited.start();
    do {
        const std::vector<std::uint32_t> ltrb = ReadProperty(connection, id, extents, XCB_ATOM_CARDINAL, 4);
        if (ltrb.size() == 4)
            return QMargins(static_cast<int>(ltrb[0]), static_cast<int>(ltrb[2]), static_cast<int>(ltrb[1]),
                            static_cast<int>(ltrb[3]));
        QThread::msleep(1);
    } while (waited.elapsed() < kFrameAnswerMilliseconds);
    return std::nullopt;
}

// The frame around a shown window as the toolkit knows it; none while it does not know it.
QMargins KnownFrame(const QWidget* window)
{
    const QRect outer = window->frameGeometry(), inside = window->geometry();
    return {inside.left() - outer.left(), inside.top() - outer.top(), outer.right() - inside.right(),
            outer.bottom() - inside.bottom()};
}

void PlaceCentered(QWidget* window, const QMargins& frame, qreal pixelsPerUnit)
{
    const QScreen* screen = ScreenOf(window);
    if (!screen) return;
    window->setGeometry(
        QRect(CenteredInsidePosition(screen->geometry(), window->size(), frame, pixelsPerUnit), window->size()));
}

// Places a window again as soon as the toolkit knows its frame, for managers that did not
// say beforehand; then it leaves the window alone, so the user can move it.
class CenterWhenFrameKnown : public QObject {
public:
    explicit CenterWhenFrameKnown(QWidget* window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && (event->type() == QEvent::Move || event->type() == QEvent::Show) &&
            m_window->isVisible() && m_window->frameGeometry().size() != m_window->size()) {
            m_window->removeEventFilter(this);
            deleteLater();
            PlaceCentered(m_window, KnownFrame(m_window), 1);
        }
        return false;
    }

private:
    QWidget* m_window;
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
    // A frameless window gets no frame from any manager; asking would only cost time at start.
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        PlaceCentered(window, {}, 1);
        return;
    }
    if (window->isVisible()) {
        PlaceCentered(window, KnownFrame(window), 1);
        return;
    }
    const std::optional<QMargins> frame = RequestFrameExtents(window);
    // The manager counts device pixels; the window is placed in logical ones.
    PlaceCentered(window, frame.value_or(QMargins()), window->devicePixelRatioF());
    if (!frame) new CenterWhenFrameKnown(window);
}

QSize ScreenSizeInTwips(const QWidget* window)
{
    const QScreen* screen = ScreenOf(window);
    return screen ? screen->geometry().size() * kTwipsPerPixel : QSize();
}

}  // namespace chromvis
