#pragma once
// Whether the program's windows are on a Wayland compositor through Qt's Wayland plugin: the one
// place that asks the toolkit so for the rest of platform/wayland/.

namespace chromvis::wayland {

// True under Qt's Wayland plugin, in any of its flavours ("wayland", "wayland-egl").
bool IsWayland();

}  // namespace chromvis::wayland
