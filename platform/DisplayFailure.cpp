/*
 * Joins a program name and one of two fixed sentences into a line, sends it to a chosen descriptor
 * and ends the process. Name and descriptor are file-level state, set before a failure.
 */
#include "platform/DisplayFailure.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include <sys/uio.h>
#include <unistd.h>

namespace chromvis {
namespace {

constexpr const char kNoDisplay[] = "Keine Anzeige erreichbar – no display could be reached.";
constexpr const char kDisplayLost[] = "Verbindung zur Anzeige verloren – the connection to the display was lost.";

// Just the pointer is kept, so the text must outlive any later failure.
const char* s_program = "chromvis";
int s_standardError = STDERR_FILENO;

[[noreturn]] void EndWith(const char* what)
{
    // No allocation: this runs in a signal handler too.
    const auto part = [](const char* text) { return iovec{const_cast<char*>(text), std::strlen(text)}; };
    const iovec line[] = {part(s_program), part(": "), part(what), part("\n")};
    (void)!writev(s_standardError, line, int(std::size(line)));
    // Unlike exit(), this runs no atexit handlers.
    std::_Exit(1);
}

}  // namespace

void DisplayFailure::SetProgram(const char* programName) { s_program = programName; }

void DisplayFailure::SetStandardError(int fd) { s_standardError = fd; }

void DisplayFailure::NoDisplay() { EndWith(kNoDisplay); }

void DisplayFailure::Lost() { EndWith(kDisplayLost); }

}  // namespace chromvis
