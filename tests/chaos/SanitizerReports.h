// What the chaos test reads in the sanitizers' reports: what a report is about, and whether
// it is the one leak of the toolkit that the chaos test lets pass.
//
// That leak: Qt 6.4's accessibility bridge
// (QSpiApplicationAdaptor::eventFilter) holds a copy of each key event until the AT-SPI
// registry has answered, and drops the copy without deleting it when the event's target is
// gone by then: a key that closed its window (Return on a message box's OK) and the key's
// release behind it. Debian's Qt carries no symbols, so LeakSanitizer cannot name that
// function and no suppression in tests/sanitizers/lsan.supp can match it alone; the leak is
// known here by the very frame that allocates, the call of operator new in that function,
// in the one build of libQt6Gui where it was confirmed (tests/chaos/README.md shows how).
#pragma once

#include <string>

namespace chromvis::chaos {

// What a report is about, in a word or two: "leak", "bad-free", "heap-use-after-free".
std::string ReportCause(const std::string& report);
// The cause and the program's own functions on the report's first stack, innermost first:
// the same fault, reached the same way, reads the same.
std::string ReportSignature(const std::string& report);

// Whether a sanitizer report holds nothing but that leak: every direct leak is one of its
// 88-byte key events, so the indirect ones (their texts) hang off them.
bool IsOnlyKnownLeak(const std::string& report);

// The GNU build id of an ELF file as hex digits, or empty.
std::string BuildIdOf(const std::string& path);

}  // namespace chromvis::chaos
