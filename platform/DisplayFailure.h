#pragma once
// The program's end when the display cannot be reached or goes away: one line on standard error
// and status 1, at once, running none of the program's code or destructors any more (they would
// still talk to the display). Safe in a signal handler.

namespace chromvis {

class DisplayFailure {
public:
    // Who says the line ("chromvis").
    static void SetProgram(const char* programName);
    // Where the line goes while the toolkit's standard error is held back (HeldBackStandardError).
    static void SetStandardError(int fd);

    // "<program>: Keine Anzeige erreichbar – no display could be reached."
    [[noreturn]] static void NoDisplay();
    // "<program>: Verbindung zur Anzeige verloren – the connection to the display was lost."
    [[noreturn]] static void Lost();
};

}  // namespace chromvis
