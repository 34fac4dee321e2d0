#pragma once
#include <QPoint>
#include <QPointF>

class QWidget;

namespace chromvis::x11 {

// Where the point `local` of `widget` is in global coordinates, as the X server has the window:
// Weston moves a frame without telling the window inside, which leaves Qt's idea of the window's
// place, and so QWidget::mapToGlobal, behind. Qt's answer off X11.
QPoint MapToScreen(const QWidget* widget, QPointF local);

}  // namespace chromvis::x11
