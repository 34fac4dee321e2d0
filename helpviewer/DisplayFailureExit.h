#pragma once
// The toolkit gives up on the display in two ways: at start (no display, or one that does not
// answer) it aborts with a core dump and a page of advice; when the display goes away it
// ends the process from inside the event loop, running every static destructor. Either way
// the viewer instead prints one line and ends at once with status 1.
namespace chromvis {

// A start that has not reached the display by then has found one that does not answer.
inline constexpr unsigned kDisplayAnswerSeconds = 10;

// Before the QApplication is made. Until DisplayReached, the toolkit's messages are held
// back, so that a failed start prints the one line alone.
void InstallDisplayFailureExit();
// Once the QApplication stands: the messages held back are printed after all.
void DisplayReached();

inline constexpr char kNoDisplayLine[] = "chromvis-help: Keine Anzeige erreichbar – no display could be reached.\n";
inline constexpr char kDisplayLostLine[] =
    "chromvis-help: Verbindung zur Anzeige verloren – the connection to the display was lost.\n";

}  // namespace chromvis
