#include "platform/WindowGeometry.h"

#include "platform/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace chromvis {
namespace {
QScreen* ScreenOf(const QWidget* window)
{
    QScreen* screen = window->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}
}  // namespace

void CenterOnScreen(QWidget* window)
{
    const QScreen* screen = ScreenOf(window);
    if (!screen) return;
    const QRect area = screen->geometry();
    // Before the first show the frame is not known yet; the inside size stands for it then.
    const QSize outer = window->frameGeometry().size().expandedTo(window->size());
    window->move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

QSize ScreenSizeInTwips(const QWidget* window)
{
    const QScreen* screen = ScreenOf(window);
    return screen ? screen->geometry().size() * kTwipsPerPixel : QSize();
}

}  // namespace chromvis
