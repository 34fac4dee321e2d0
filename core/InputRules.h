#pragma once
// What may be typed into the four boxes, and how a component box's text is judged.
// The pure decisions live here; ColorLogic acts on them through the window.
#include <cstdint>
#include <string_view>

namespace chromvis {

inline constexpr std::int16_t kBackspace = 8;
inline constexpr std::int16_t kRefused = 0;

// Digits and backspace pass; everything else becomes kRefused.
std::int16_t ComponentKeyFilter(std::int16_t keyAscii);

// Digits, A–F, "#" and backspace pass; a–f become A–F; everything else becomes kRefused.
std::int16_t HtmlKeyFilter(std::int16_t keyAscii);

// How a component box's text is judged.
struct ComponentVerdict {
    enum class Kind {
        Empty,       // no characters at all
        NotDigits,   // anything but decimal digits alone ("-5", " 7", "1a")
        AboveRange,  // a run of digits worth more than 255, however long
        Accepted,    // 0 to 255, leading zeros allowed
    };
    Kind kind;
    std::uint8_t value = 0;  // meaningful for Accepted only
};

ComponentVerdict JudgeComponentText(std::string_view text);

}  // namespace chromvis
