/*
 * Queues one XSync for a later turn of the event loop when a window is shown; m_pending folds
 * further shows before it into the same round trip, and no event is held back.
 */
#include "platform/x11/XlibNotesDrain.h"

#include <QEvent>

#include <X11/Xlib.h>

namespace chromvis::x11 {

XlibNotesDrain::XlibNotesDrain(_XDisplay* display, QObject* parent) : QObject(parent), m_display(display) {}

bool XlibNotesDrain::eventFilter(QObject* watched, QEvent* event)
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

}  // namespace chromvis::x11
