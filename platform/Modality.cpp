#include "platform/Modality.h"

#include <QApplication>
#include <QWidget>

namespace chromvis {

bool TakesInput(const QWidget* control)
{
    const QWidget* window = control->window();
    if (const QWidget* popup = QApplication::activePopupWidget()) return popup == window;
    if (const QWidget* modal = QApplication::activeModalWidget()) return modal == window;
    return true;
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
