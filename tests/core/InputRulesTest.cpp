/*
 * Feeds tables of keys and texts through the input rules and compares each outcome with a fixed
 * expectation. Keys go through a recording window's logic, so both the rewritten code and the
 * resulting beep can be checked. Texts go straight to the judging function, which needs no window.
 */
#include "core/InputRules.h"

#include "RecordingWindow.h"

#include <gtest/gtest.h>

namespace chromvis {
namespace {

using testing::RecordingWindow;

struct KeyCase {
    const char* what;
    std::int16_t typed;
    std::int16_t component;  // what the component filter lets through, 0 = refused
    std::int16_t html;       // what the HTML filter lets through
};

// The refused characters next to a range catch comparisons that are off by one: '/' and ':'
// enclose the digits, '@' and 'G' enclose A-F, and '`' and 'g' enclose a-f.
const KeyCase kKeyCases[] = {
    {"digit 0", '0', '0', '0'},
    {"digit 9", '9', '9', '9'},
    {"backspace", 8, 8, 8},
    {"A", 'A', 0, 'A'},
    {"F", 'F', 0, 'F'},
    {"a raised", 'a', 0, 'A'},
    {"f raised", 'f', 0, 'F'},
    {"#", '#', 0, '#'},
    {"G", 'G', 0, 0},
    {"g", 'g', 0, 0},
    {"z", 'z', 0, 0},
    {"`, below a", '`', 0, 0},
    {"@, below A", '@', 0, 0},
    {"Enter", 13, 0, 0},
    {"blank", ' ', 0, 0},
    {"minus", '-', 0, 0},
    {"comma", ',', 0, 0},
    {"Escape", 27, 0, 0},
    {"slash, below 0", '/', 0, 0},
    {"colon, above 9", ':', 0, 0},
    {"a code beyond 16 bits", -4, 0, 0},
};

TEST(KeyFilters, DecideEveryKeyAndBeepOnRefusal)
{
    for (const KeyCase& c : kKeyCases) {
        for (const Box box : {Box::Red, Box::Green, Box::Blue, Box::HtmlCode}) {
            // A new window for each key and box keeps an earlier beep out of the log compared
            // below.
            RecordingWindow window;
            std::int16_t code = c.typed;
            window.logic.KeyPress(box, code);
            const std::int16_t expected = box == Box::HtmlCode ? c.html : c.component;
            EXPECT_EQ(code, expected) << c.what << " in " << testing::BoxName(box);
            // The whole log is compared, so an accepted key must leave no entry at all, neither a
            // beep nor a text change.
            EXPECT_EQ(window.log, expected == 0 ? std::vector<std::string>{"beep"} : std::vector<std::string>{})
                << c.what << " in " << testing::BoxName(box);
        }
    }
}

TEST(JudgeComponentText, AcceptsDigitRunsUpTo255Only)
{
    using Kind = ComponentVerdict::Kind;
    struct Case {
        const char* text;
        Kind kind;
        int value;
    };
    // 4294967296 is 2^32 and would wrap to 0 in 32-bit arithmetic, passing as valid. "9999999999x"
    // shows that a stray character outranks the range, so judging can't stop once the value
    // exceeds 255.
    const Case cases[] = {
        {"", Kind::Empty, 0},
        {"0", Kind::Accepted, 0},
        {"000", Kind::Accepted, 0},
        {"007", Kind::Accepted, 7},
        {"255", Kind::Accepted, 255},
        {"0255", Kind::Accepted, 255},
        {"256", Kind::AboveRange, 0},
        {"999", Kind::AboveRange, 0},
        {"99999999999999999999999999", Kind::AboveRange, 0},
        {"4294967296", Kind::AboveRange, 0},
        {"-5", Kind::NotDigits, 0},
        {"1a", Kind::NotDigits, 0},
        {" 7", Kind::NotDigits, 0},
        {"7 ", Kind::NotDigits, 0},
        {"+3", Kind::NotDigits, 0},
        {"1.5", Kind::NotDigits, 0},
        {"9999999999x", Kind::NotDigits, 0},
        {"\xD9\xA3", Kind::NotDigits, 0},  // an Arabic-Indic digit is no decimal digit here
    };
    for (const Case& c : cases) {
        const ComponentVerdict verdict = JudgeComponentText(c.text);
        EXPECT_EQ(verdict.kind, c.kind) << '"' << c.text << '"';
        if (c.kind == Kind::Accepted) {
            EXPECT_EQ(verdict.value, c.value) << c.text;
        }
    }
}

}  // namespace
}  // namespace chromvis
