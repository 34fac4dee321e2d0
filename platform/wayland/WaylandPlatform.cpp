/*
 * Tells from the start of Qt's platform name whether Wayland is used.
 */
#include "platform/wayland/WaylandPlatform.h"

#include <QGuiApplication>

namespace chromvis::wayland {

bool IsWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

}  // namespace chromvis::wayland
