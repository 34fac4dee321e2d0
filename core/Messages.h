#pragma once
// Every text the color logic shows, in one place.
#include <string_view>

namespace chromvis::messages {

inline constexpr std::string_view kTitle = "Chromvis";
inline constexpr std::string_view kHexTooLong = "Die angegebene Hexadezimalzahl ist zu lang!";
inline constexpr std::string_view kInvalidHtmlCode =
    "Es handelt sich bei dem angegebenen Code nicht um einen gültigen HTML-Farbcode.\r\n";
inline constexpr std::string_view kRedOutOfRange = "Sie müssen einen Rotwert zwischen 0 und 255 eingeben!";
inline constexpr std::string_view kGreenOutOfRange = "Sie müssen einen Grünwert zwischen 0 und 255 eingeben!";
inline constexpr std::string_view kBlueOutOfRange = "Sie müssen einen Blauwert zwischen 0 und 255 eingeben!";

}  // namespace chromvis::messages
