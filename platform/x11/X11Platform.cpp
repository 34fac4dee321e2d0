/*
 * Decides from Qt's platform name and its X11 native interface whether the program is on an X
 * display, and asks for that display's name once both have said yes.
 */
#include "platform/x11/X11Platform.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

namespace chromvis::x11 {
namespace {

bool OnX11Plugin() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

}  // namespace

bool IsX11() { return OnX11Plugin() && qGuiApp && qGuiApp->nativeInterface<QNativeInterface::QX11Application>(); }

bool CanGrabInput() { return OnX11Plugin(); }

std::string DisplayName()
{
    if (!IsX11()) return {};
    Display* display = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
    return display ? XDisplayString(display) : std::string();
}

}  // namespace chromvis::x11
