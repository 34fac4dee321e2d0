#include "platform/wayland/FixedSizeWindows.h"

#include "platform/wayland/WaylandPlatform.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace chromvis::wayland {

namespace {

bool IsFixedSize(const QWindow* window) { return window->minimumSize() == window->maximumSize(); }

class Unmaximise : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The state change the compositor reports, not the one the title bar asks for: Qt sends a
        // request only where it differs from the state the compositor last gave.
        if (event->type() != QEvent::WindowStateChange || !watched->isWindowType()) return false;
        auto* window = static_cast<QWindow*>(watched);
        if (!window->windowStates().testFlag(Qt::WindowMaximized) || !IsFixedSize(window)) return false;
        // Once the toolkit has finished with this change.
        QTimer::singleShot(0, window, [window = QPointer<QWindow>(window)] {
            if (window && window->windowStates().testFlag(Qt::WindowMaximized))
                window->setWindowStates(window->windowStates() & ~Qt::WindowMaximized);
        });
        return false;
    }
};

}  // namespace

void KeepFixedSizeWindowsUnmaximised()
{
    if (!IsWayland()) return;
    static auto* filter = new Unmaximise(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

}  // namespace chromvis::wayland
