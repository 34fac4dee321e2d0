/*
 * Watches a control's mouse events and starts a drag once the pointer has moved far enough with
 * the left button down. A press arms the filter and notes the place; a release or the start of a
 * drag disarms it. The drag then runs at once or goes to the hook, if one is set.
 */
#include "platform/AutomaticDrag.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

namespace chromvis {
namespace {

// A format no program knows: a drop is refused everywhere and does nothing.
const QString kIconDragFormat = QStringLiteral("application/x-chromvis-icon");

std::function<void(QDrag&)>& DragHook()
{
    static std::function<void(QDrag&)> hook;
    return hook;
}

}  // namespace

AutomaticDrag::AutomaticDrag(QWidget* control, QPixmap dragIcon)
    : QObject(control), m_control(control), m_dragIcon(std::move(dragIcon))
{
    control->installEventFilter(this);
}

bool AutomaticDrag::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        if (mouse.button() == Qt::LeftButton) {
            m_pressedAt = mouse.position().toPoint();
            m_armed = true;
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        // The distance is the sum of both axes: 6 pixels across and 4 down count as 10.
        if (m_armed && (mouse.buttons() & Qt::LeftButton) &&
            (mouse.position().toPoint() - m_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
            // Disarmed first, because running the drag handles further events, and a move among
            // them must not start a second one.
            m_armed = false;
            StartDrag();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<const QMouseEvent&>(*event).button() == Qt::LeftButton) m_armed = false;
        break;
    default: break;
    }
    // Nothing is swallowed, so the control still gets its clicks.
    return false;
}

void AutomaticDrag::StartDrag()
{
    auto* drag = new QDrag(m_control);
    auto* data = new QMimeData;
    data->setData(kIconDragFormat, QByteArray());
    drag->setMimeData(data);
    drag->setPixmap(m_dragIcon);
    const QSizeF size = m_dragIcon.deviceIndependentSize();
    drag->setHotSpot(QPoint(qRound(size.width() / 2), qRound(size.height() / 2)));  // centred on the pointer
    if (DragHook()) {
        DragHook()(*drag);
        // Without exec() the toolkit does not delete the drag, so it is done here.
        drag->deleteLater();
        return;
    }
    drag->exec(Qt::MoveAction);  // the toolkit deletes the drag once it is over
}

void SetAutomaticDragHook(std::function<void(QDrag&)> hook) { DragHook() = std::move(hook); }

}  // namespace chromvis
