#pragma once
// Conversions between color components, their hexadecimal digits and color values.
#include <cstdint>
#include <string>
#include <string_view>

namespace chromvis {

class WindowOps;

// Two upper-case hexadecimal digits, zero padded: 0 → "00", 171 → "AB".
std::string ByteToHex(std::uint8_t value);

// The value of `text` read as a hexadecimal number, most significant digit first.
// Upper- and lower-case digits count alike. More than 8 characters: a message box and 0.
// Any character that is not a hexadecimal digit, and the empty text, give 0 without a
// message. Eight digits above 7FFFFFFF keep their bit pattern (FFFFFFFF → -1).
std::int32_t HexToDec(std::string_view text, WindowOps& window);

// True when every character of `text` is a hexadecimal digit of either case.
bool IsHexDigits(std::string_view text);

// red + 256 × green + 65536 × blue.
constexpr std::int32_t ColorValueOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return red + 256 * green + 65536 * blue;
}

// "#" and the two-digit forms of red, green and blue.
std::string HtmlCodeOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// The number of characters of a UTF-8 text (not of its bytes).
std::size_t CharacterCount(std::string_view utf8);

}  // namespace chromvis
