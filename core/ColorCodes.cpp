/*
 * Converts colors to and from hexadecimal text. HexDigitValue decides what counts as a digit for
 * both IsHexDigits and HexToDec, so a text the first accepts can't fail on a character in the
 * second. HtmlCodeOf joins three ByteToHex results, and CharacterCount supplies the length that
 * HexToDec limits.
 */
#include "core/ColorCodes.h"

#include "core/Messages.h"
#include "core/WindowOps.h"

#include <optional>

namespace chromvis {
namespace {

std::optional<std::uint32_t> HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
    return std::nullopt;
}

}  // namespace

std::string ByteToHex(std::uint8_t value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // The high half comes first: 200 is 12 × 16 + 8, so "C8".
    return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

// Empty text passes, so a caller that needs digits must check the length too.
bool IsHexDigits(std::string_view text)
{
    for (const char c : text)
        if (!HexDigitValue(c)) return false;
    return true;
}

std::int32_t HexToDec(std::string_view text, WindowOps& window)
{
    if (CharacterCount(text) > 8) {
        window.ShowMessage(std::string(messages::kHexTooLong), MessageStyle::Plain, std::string(messages::kTitle));
        return 0;
    }
    // At most eight digits: the sum fits 32 unsigned bits exactly.
    std::uint32_t result = 0;
    for (const char c : text) {
        const auto digit = HexDigitValue(c);
        // A bad character discards the sum so far: "12G" gives 0, not 18.
        if (!digit) return 0;
        result = result * 16 + *digit;
    }
    return static_cast<std::int32_t>(result);
}

std::string HtmlCodeOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    // Appended into one reserved string: GCC 12 at -O3 takes "#" + std::string for an
    // overlapping copy (-Wrestrict, a false positive).
    std::string code;
    code.reserve(7);
    code += '#';
    for (const std::uint8_t component : {red, green, blue}) code += ByteToHex(component);
    return code;
}

std::size_t CharacterCount(std::string_view utf8)
{
    std::size_t count = 0;
    // Bytes of the form 10xxxxxx continue a character and are skipped, so a two-byte "ä" counts
    // once.
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace chromvis
