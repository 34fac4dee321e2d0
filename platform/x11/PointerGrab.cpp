#include "platform/x11/PointerGrab.h"

#include "platform/x11/XcbCalls.h"

#include <QWidget>
#include <QWindow>

#include <cstdlib>

namespace chromvis::x11 {

PointerGrab::PointerGrab(QWidget* window) : m_window(window)
{
    m_retry.setInterval(kRetryMs);
    QObject::connect(&m_retry, &QTimer::timeout, [this] {
        if (!m_window->isVisible()) {
            m_retry.stop();
        } else if (TryOnce()) {
            m_retry.stop();
        }
    });
}

PointerGrab::~PointerGrab() { Release(); }

void PointerGrab::Take()
{
    // A window manager (or another client) may hold the pointer as the window opens, and the
    // server refuses a second grab then: asked again until it holds, or every click outside
    // would go past the window (the X window managers).
    if (!m_held && !TryOnce()) m_retry.start();
}

// Whether the server grants a grab is asked of it first with a grab of its own, let go at once:
// the toolkit's grab through XInput 2 reports success for a grab the server refused (Qt). Then
// the toolkit's grab, which the toolkit's delivery of the mouse events follows.
bool PointerGrab::TryOnce()
{
    xcb_connection_t* connection = Connection();
    const QWindow* handle = m_window->windowHandle();
    if (!connection || !handle || !handle->handle()) return false;
    const auto window = static_cast<xcb_window_t>(handle->winId());
    xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(
        connection,
        xcb_grab_pointer(connection, 0, window, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                         XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
        nullptr);
    const bool granted = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    if (!granted) return false;
    xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    m_window->grabMouse();
    m_held = true;
    return true;
}

void PointerGrab::Release()
{
    m_retry.stop();
    if (!m_held) return;
    m_held = false;
    m_window->releaseMouse();
}

}  // namespace chromvis::x11
