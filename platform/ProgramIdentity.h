#pragma once
// Who the program is to the desktop.
namespace chromvis {

// The window class, icon name and desktop id the program and the help viewer share, so that a
// task bar shows them as one application.
inline constexpr char kApplicationName[] = "Chromvis";
inline constexpr char kDesktopFileName[] = "com.example.Chromvis";

}  // namespace chromvis
