#pragma once
// The program's connection to the display: made at start, and watched while the program runs,
// so that a missing or vanished display ends it with one clear line instead of the toolkit's
// abort.
#include <QApplication>
#include <memory>
#include <string>

namespace chromvis {

// How long the display has to answer before the program gives up on it.
inline constexpr int kDisplayAnswerSeconds = 10;

// Makes the application object, which connects to the display Qt picks (X11 or Wayland), X first
// where the user names an X display and chooses no platform (PlatformOrder.h). When none can be
// reached, or none answers within kDisplayAnswerSeconds, the program ends here with
// status 1 and the one line "<programName>: Keine Anzeige erreichbar – no display could be
// reached." on standard error; what the toolkit said about it is not shown. When the X display
// goes away later, the program ends with status 1 and the line "<programName>: Verbindung zur
// Anzeige verloren – the connection to the display was lost.", running none of its own code or
// destructors any more.
std::unique_ptr<QApplication> ConnectToDisplay(int& argc, char** argv, const char* programName);

// The display this process's windows are on: the platform's name and the display's own, as
// "xcb::0" or "wayland:wayland-0"; the platform's name alone where it has no display (offscreen).
std::string DisplayIdentity();

}  // namespace chromvis
