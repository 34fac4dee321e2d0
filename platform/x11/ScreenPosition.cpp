/*
 * Maps a widget's point to global coordinates, adding to Qt's answer the distance by which the X
 * server's place for the window differs from Qt's.
 */
#include "platform/x11/ScreenPosition.h"

#include "platform/x11/XcbCalls.h"

#include <QWidget>
#include <QWindow>

namespace chromvis::x11 {

QPoint MapToScreen(const QWidget* widget, QPointF local)
{
    const QPoint mapped = widget->mapToGlobal(local).toPoint();
    xcb_connection_t* connection = Connection();
    const QWindow* window = widget->window()->windowHandle();
    if (!connection || !window || !window->handle()) return mapped;
    const std::optional<QPoint> inside = InsideOnScreen(connection, xcb_window_t(window->winId()));
    if (!inside) return mapped;
    // Both in the display's pixels; Qt's global coordinates are its own, scaled ones.
    const qreal scale = window->devicePixelRatio();
    // At scale 2, with the server at (300, 200) and Qt at (100, 100), this is (100, 0), which adds
    // 50 to x.
    const QPointF behind = QPointF(*inside) - QPointF(window->geometry().topLeft()) * scale;
    if (behind.manhattanLength() < 1) return mapped;
    return mapped + (behind / scale).toPoint();
}

}  // namespace chromvis::x11
