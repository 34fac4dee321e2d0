/*
 * Filters single keys as they are typed, then judges the whole text of a component box, since
 * allowed digits can still form a number above 255.
 */
#include "core/InputRules.h"

namespace chromvis {
namespace {
constexpr bool IsDigit(std::int32_t c) { return c >= '0' && c <= '9'; }
}  // namespace

std::int16_t ComponentKeyFilter(std::int16_t keyAscii)
{
    if (IsDigit(keyAscii) || keyAscii == kBackspace) return keyAscii;
    return kRefused;
}

std::int16_t HtmlKeyFilter(std::int16_t keyAscii)
{
    if (IsDigit(keyAscii)) return keyAscii;
    if (keyAscii >= 'A' && keyAscii <= 'F') return keyAscii;
    // Lower-case letters lie 32 above upper-case ones: 'a' 97 becomes 'A' 65.
    if (keyAscii >= 'a' && keyAscii <= 'f') return static_cast<std::int16_t>(keyAscii - 32);
    if (keyAscii == '#' || keyAscii == kBackspace) return keyAscii;
    return kRefused;
}

ComponentVerdict JudgeComponentText(std::string_view text)
{
    using Kind = ComponentVerdict::Kind;
    if (text.empty()) return {Kind::Empty};
    // Accumulate with a ceiling so that any number of digits is judged without overflow.
    unsigned value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) return {Kind::NotDigits};
        // Growth stops above 255, at 2559 at most, but the scan goes on, so "999x" is still
        // NotDigits.
        if (value <= 255) value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 255) return {Kind::AboveRange};
    return {Kind::Accepted, static_cast<std::uint8_t>(value)};
}

}  // namespace chromvis
