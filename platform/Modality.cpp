#include "platform/Modality.h"

#include "platform/wayland/ActivationHandOver.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace chromvis {

bool TakesInput(const QWidget* control)
{
    const QWidget* window = control->window();
    // The popup decides alone: a menu open over a modal window refuses that window's own controls
    // too, until it closes.
    if (const QWidget* popup = QApplication::activePopupWidget()) return popup == window;
    if (const QWidget* modal = QApplication::activeModalWidget()) return modal == window;
    return true;
}

namespace {

class ModalActivation : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::WindowActivate || !watched->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(watched);
        QWidget* modal = QApplication::activeModalWidget();
        if (!window->isWindow() || !modal || modal == window || TakesInput(window)) return false;
        // Once the toolkit has finished this activation. A Wayland compositor needs the press
        // that activated the window beneath, which the toolkit does not keep.
        QTimer::singleShot(0, modal, [modal = QPointer<QWidget>(modal)] {
            if (!modal || !modal->isVisible()) return;
            if (!wayland::ActivateAfterPress(modal->windowHandle())) modal->activateWindow();
        });
        return false;
    }
};

}  // namespace

void KeepActivationInModalWindows()
{
    static auto* filter = new ModalActivation(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
    wayland::KeepPresses();
}

void ClosePopupMenus()
{
    // Each popup gets one chance: one that refuses to close must not hold this loop.
    for (QWidget* last = nullptr; QWidget* popup = QApplication::activePopupWidget(); last = popup) {
        if (popup == last) break;
        popup->close();
    }
}

}  // namespace chromvis
