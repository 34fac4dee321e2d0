/*
 * Tests the conversions between byte values, hexadecimal text, HTML codes and packed colour
 * values. HexToDec takes a window because it reports overlong input there; the RecordingWindow
 * keeps such calls in its log. The tests therefore check the log along with the result, as a
 * returned 0 alone does not tell a refusal from a real zero.
 */
#include "core/ColorCodes.h"

#include "RecordingWindow.h"

#include <gtest/gtest.h>

namespace chromvis {
namespace {

using testing::RecordingWindow;

TEST(ByteToHex, GivesTwoUpperCaseDigitsForEveryValue)
{
    const std::pair<int, const char*> cases[] = {{0, "00"},  {10, "0A"},  {15, "0F"},
                                                 {16, "10"}, {171, "AB"}, {255, "FF"}};
    for (const auto& [value, hex] : cases) EXPECT_EQ(ByteToHex(static_cast<std::uint8_t>(value)), hex);

    RecordingWindow window;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int value = 0; value <= 255; ++value) {
        const std::string hex = ByteToHex(static_cast<std::uint8_t>(value));
        ASSERT_EQ(hex.size(), 2u) << value;
        EXPECT_EQ(HexToDec(hex, window), value) << hex;
    }
    EXPECT_TRUE(window.log.empty());
}

TEST(HexToDec, ReadsDigitsMostSignificantFirst)
{
    // Eight digits fill all 32 bits, so "FFFFFFFF" reads as -1. The lowest value is written as a
    // difference because 2147483648 does not fit an int.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"0", 0},
        {"F", 15},
        {"FF", 255},
        {"0A", 10},
        {"80", 128},
        {"100", 256},
        {"7FFFFFFF", 2147483647},
        {"ff", 255},
        {"aB", 171},
        {"FFFFFFFF", -1},
        {"80000000", -2147483647 - 1},
    };
    RecordingWindow window;
    for (const auto& [text, value] : cases) EXPECT_EQ(HexToDec(text, window), value) << text;
    EXPECT_TRUE(window.log.empty());
}

TEST(HexToDec, GivesZeroWithoutMessageForTextThatIsNoHexNumber)
{
    RecordingWindow window;
    for (const char* text : {"", "#1", "1#", " 1", "G0", "-1", "+1", "\xC3\x84"})
        EXPECT_EQ(HexToDec(text, window), 0) << text;
    // The explicit length 3 keeps the zero byte and the "2" in the view. The literal is split
    // because "\02" would be a single octal escape.
    EXPECT_EQ(HexToDec(std::string_view("1\0"
                                        "2",
                                        3),
                       window),
              0);
    EXPECT_TRUE(window.log.empty());
}

TEST(HexToDec, RefusesMoreThanEightCharactersWithItsMessage)
{
    RecordingWindow window;
    // Nine characters are one too many, although all of them are valid digits.
    EXPECT_EQ(HexToDec("123456789", window), 0);
    EXPECT_EQ(window.log, std::vector<std::string>{"message 0 Chromvis Die angegebene Hexadezimalzahl ist zu lang!"});
}

TEST(ColorValueAndHtmlCode, PackComponentsAsTheToolkitTakesThem)
{
    struct Case {
        int red, green, blue;
        const char* code;
        std::int32_t value;
    };
    // The code has red first, the packed value has red in its lowest byte: 171, 205, 239 gives
    // "#ABCDEF" but 0xEFCDAB.
    const Case cases[] = {
        {0, 0, 0, "#000000", 0},
        {255, 255, 255, "#FFFFFF", 0xFFFFFF},
        {10, 11, 12, "#0A0B0C", 10 + 256 * 11 + 65536 * 12},
        {255, 0, 0, "#FF0000", 255},
        {0, 0, 255, "#0000FF", 0x00FF0000},
        {171, 205, 239, "#ABCDEF", 0x00EFCDAB},
    };
    for (const Case& c : cases) {
        const auto r = static_cast<std::uint8_t>(c.red), g = static_cast<std::uint8_t>(c.green),
                   b = static_cast<std::uint8_t>(c.blue);
        EXPECT_EQ(HtmlCodeOf(r, g, b), c.code);
        EXPECT_EQ(ColorValueOf(r, g, b), c.value) << c.code;
    }
}

}  // namespace
}  // namespace chromvis
