#pragma once
// Every message the program shows, and the styles of its message boxes, in one place.
#include <string_view>

namespace chromvis {

// The styles of a message box; each has one OK button.
enum class MessageStyle : int { Plain = 0, Exclamation = 48, Information = 64 };

namespace messages {

inline constexpr std::string_view kTitle = "Chromvis";
inline constexpr std::string_view kHexTooLong = "Die angegebene Hexadezimalzahl ist zu lang!";
inline constexpr std::string_view kInvalidHtmlCode =
    "Es handelt sich bei dem angegebenen Code nicht um einen gültigen HTML-Farbcode.\r\n";
inline constexpr std::string_view kRedOutOfRange = "Sie müssen einen Rotwert zwischen 0 und 255 eingeben!";
inline constexpr std::string_view kGreenOutOfRange = "Sie müssen einen Grünwert zwischen 0 und 255 eingeben!";
inline constexpr std::string_view kBlueOutOfRange = "Sie müssen einen Blauwert zwischen 0 und 255 eingeben!";

// When the memory for the palette window runs out.
inline constexpr std::string_view kOutOfMemory =
    "Fehler 7: Nicht genug Speicher!\r\nDie aktuelle Funktion kann nicht ausgeführt werden!";
inline constexpr MessageStyle kOutOfMemoryStyle = MessageStyle::Exclamation;

}  // namespace messages
}  // namespace chromvis
