/*
 * Remembers where and when a click happened and judges whether the next press belongs to it. Arm()
 * starts the clock, Take() uses it up on the first press, and a repeating press leaves its button
 * in m_taking until that button is released.
 */
#include "platform/RepeatedClick.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

namespace chromvis {

void RepeatedClick::Arm(QPointF at, Within within, Qt::MouseButton button)
{
    m_at = at;
    m_within = within;
    m_button = button;
    m_since.start();
    // A release still awaited from an earlier taken press is no longer taken.
    m_taking = Qt::NoButton;
}

bool RepeatedClick::Repeats(const QMouseEvent& press) const
{
    const QStyleHints* hints = QGuiApplication::styleHints();
    const int withinMs = m_within == Within::ScreenReaderRepeat ? kScreenReaderRepeatMs
                                                                : hints->mouseDoubleClickInterval();
    const QPointF moved = press.globalPosition() - m_at;
    // The time limit is exclusive, the distance inclusive: at 50 ms, 49 repeats and 50 does not.
    return m_since.isValid() && m_since.elapsed() < withinMs &&
           (m_button == Qt::NoButton || press.button() == m_button) &&
           qAbs(moved.x()) <= hints->mouseDoubleClickDistance() && qAbs(moved.y()) <= hints->mouseDoubleClickDistance();
}

bool RepeatedClick::Take(const QEvent& event, bool moves)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto& press = static_cast<const QMouseEvent&>(event);
        if (!m_since.isValid()) return false;
        // Must come before Disarm(), which invalidates the clock that Repeats() reads.
        const bool repeated = Repeats(press);
        Disarm();
        if (repeated) m_taking = press.button();
        return repeated;
    }
    case QEvent::MouseMove: return moves && m_taking != Qt::NoButton;
    case QEvent::MouseButtonRelease:
        if (m_taking == Qt::NoButton || static_cast<const QMouseEvent&>(event).button() != m_taking) return false;
        m_taking = Qt::NoButton;
        return true;
    default: return false;
    }
}

}  // namespace chromvis
