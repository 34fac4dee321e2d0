/*
 * Drives the color logic through a RecordingWindow, which holds the box texts and the preview and
 * logs what the logic does to them, line by line. Tests compare that log as a whole, so the order
 * of the writes and the rules they set off count as much as the final values. UserSetsText() and
 * UserTypes() act as the user and run the boxes' rules, while assigning to `texts` changes a box
 * without them. State() shows what the logic itself has stored, which can differ from what the
 * boxes and the preview show.
 */
#include "core/ColorLogic.h"

#include "RecordingWindow.h"

#include <gtest/gtest.h>

namespace chromvis {
namespace {

using testing::RecordingWindow;
using Log = std::vector<std::string>;

// These are complete log lines, so comparing with one checks the number, the title and the wording
// of a message together. The code message ends in a line break that belongs to its text.
const std::string kRedMessage = "message 64 Chromvis Sie müssen einen Rotwert zwischen 0 und 255 eingeben!";
const std::string kGreenMessage = "message 64 Chromvis Sie müssen einen Grünwert zwischen 0 und 255 eingeben!";
const std::string kBlueMessage = "message 64 Chromvis Sie müssen einen Blauwert zwischen 0 und 255 eingeben!";
const std::string kCodeMessage =
    "message 48 Chromvis Es handelt sich bei dem angegebenen Code nicht um einen gültigen HTML-Farbcode.\r\n";

// A window in the state it has after its load, with an empty log.
struct LoadedWindow : RecordingWindow {
    // The load writes to the log too; clearing it leaves a test with only the lines of its own
    // steps.
    LoadedWindow()
    {
        logic.LoadMainWindow();
        log.clear();
    }
    // Goes through the user's route so that the logic stores the components as well. The HTML code
    // is not rebuilt by this; a test that needs it calls GetHtmlCode() afterwards.
    void SetComponents(const char* red, const char* green, const char* blue)
    {
        UserSetsText(Box::Red, red);
        UserSetsText(Box::Green, green);
        UserSetsText(Box::Blue, blue);
        log.clear();
    }
};

TEST(LoadMainWindow, SetsBlackThenWritesTheBoxesAndThePreviewInOrder)
{
    RecordingWindow window;
    // With empty boxes each write is a real change. The three component writes therefore set off
    // their box's check, which writes the preview; the last "preview 0" is the load's own.
    window.texts = {{Box::Red, ""}, {Box::Green, ""}, {Box::Blue, ""}, {Box::HtmlCode, ""}};
    // While red is written, green and blue are still empty, and that must not bring up their
    // messages.
    window.onMessage = [] { FAIL() << "no message at load"; };
    window.logic.LoadMainWindow();

    EXPECT_EQ(window.log, (Log{"text txtRed 0", "preview 0", "text txtGreen 0", "preview 0", "text txtBlue 0",
                               "preview 0", "text txtHTML_Code #000000", "preview 0"}));
    EXPECT_EQ(window.logic.State().HtmlCode, "#000000");
    EXPECT_EQ(window.logic.State().ColorValue, 0);
}

TEST(LoadMainWindow, OverTheLayoutTextsWritesWithoutAnyNestedRule)
{
    // Writing the text a box already shows is no change and sets off no check, so only the load's
    // own preview is left.
    RecordingWindow window;  // the layout already shows 0, 0, 0 and #000000
    window.logic.LoadMainWindow();
    EXPECT_EQ(window.log,
              (Log{"text txtRed 0", "text txtGreen 0", "text txtBlue 0", "text txtHTML_Code #000000", "preview 0"}));
}

TEST(GetHtmlCode, BuildsTheCodeFromTheStoredComponentsThenWritesBoxAndPreview)
{
    struct Case {
        const char *red, *green, *blue, *code;
        std::int32_t value;
    };
    // The code reads red, green, blue, but the number has red in its lowest byte: 10, 11, 12 gives
    // "#0A0B0C" and 10 + 256 * 11 + 65536 * 12 = 0x0C0B0A. Leading zeros do not count, so "007"
    // becomes 07 and "0255" becomes FF.
    const Case cases[] = {
        {"0", "0", "0", "#000000", 0},
        {"255", "255", "255", "#FFFFFF", 0xFFFFFF},
        {"10", "11", "12", "#0A0B0C", 0x0C0B0A},
        {"255", "0", "0", "#FF0000", 255},
        {"0", "0", "255", "#0000FF", 0xFF0000},
        {"171", "205", "239", "#ABCDEF", 0xEFCDAB},
        {"007", "000", "0255", "#0700FF", 0xFF0007},
    };
    for (const Case& c : cases) {
        LoadedWindow window;
        window.SetComponents(c.red, c.green, c.blue);
        window.logic.GetHtmlCode();
        const Log expected = c.code == std::string("#000000") ? Log{"text txtHTML_Code #000000", "preview 0"}
                                                              : Log{std::string("text txtHTML_Code ") + c.code,
                                                                    "preview " + std::to_string(c.value)};
        EXPECT_EQ(window.log, expected) << c.code;
        EXPECT_EQ(window.logic.State().HtmlCode, c.code);
        EXPECT_EQ(window.logic.State().ColorValue, c.value);
        EXPECT_EQ(window.texts[Box::Red], c.red) << "the box keeps what the user typed";
    }
}

TEST(ComponentCheck, ColorsThePreviewButLeavesTheCodeAlone)
{
    LoadedWindow window;
    // Keys are added behind the "0" of the load, so the box reads "01", "017" and "0171", and the
    // check runs after each key.
    window.UserTypes(Box::Red, "171");
    EXPECT_EQ(window.log, (Log{"preview 1", "preview 17", "preview 171"}));
    EXPECT_EQ(window.texts[Box::HtmlCode], "#000000");
    EXPECT_EQ(window.logic.State().HtmlCode, "#000000");
    // The preview already shows 171, but the stored value and code wait for GetHtmlCode().
    EXPECT_EQ(window.logic.State().ColorValue, 0);

    window.logic.GetHtmlCode();
    EXPECT_EQ(window.texts[Box::HtmlCode], "#AB0000");
}

TEST(ComponentCheck, ClampsATypedValueAbove255AfterItsMessage)
{
    LoadedWindow window;
    // 25 is accepted first, so that the typed 6 makes "256", and the callback can tell the last
    // accepted value from the clamped one.
    window.UserSetsText(Box::Green, "25");
    window.log.clear();
    window.onMessage = [&] {
        // While the message is open the last accepted value still holds.
        EXPECT_EQ(window.logic.State().Green, 25);
        EXPECT_EQ(window.preview, 25 * 256);
        EXPECT_EQ(window.texts[Box::Green], "256");
    };
    window.UserTypes(Box::Green, "6");

    // The value goes to the limit, not back to 25: 255 * 256 = 65280.
    EXPECT_EQ(window.log, (Log{kGreenMessage, "focus txtGreen", "text txtGreen 255", "preview 65280"}));
    EXPECT_EQ(window.texts[Box::Green], "255");
    EXPECT_EQ(window.logic.State().Green, 255);
}

TEST(ComponentCheck, ResetsAnEmptiedOrNonNumericBoxToZero)
{
    // Deleting the last digit, and texts that only pasting can bring.
    for (const char* text : {"", "-5", "1a", " 7", "+3", "5 ", "\xC3\xBF"}) {
        // Text that is not all digits counts as 0 as a whole: "1a" does not become 1, and "-5"
        // gets no range check of its own. Blue starts at 7 so that the reset is a visible change.
        LoadedWindow window;
        window.SetComponents("0", "0", "7");
        window.UserSetsText(Box::Blue, text);
        EXPECT_EQ(window.log, (Log{kBlueMessage, "focus txtBlue", "text txtBlue 0", "preview 0"}))
            << '"' << text << '"';
        EXPECT_EQ(window.texts[Box::Blue], "0");
        EXPECT_EQ(window.logic.State().Blue, 0);
    }
    LoadedWindow window;
    window.SetComponents("9", "0", "0");
    // The backspace empties the box that held "9", which must end like a pasted empty text.
    window.UserTypes(Box::Red, "\b");
    EXPECT_EQ(window.log, (Log{kRedMessage, "focus txtRed", "text txtRed 0", "preview 0"}));
}

TEST(ComponentCheck, TakesLeadingZerosAndDigitRunsOfAnyLength)
{
    LoadedWindow window;
    window.UserSetsText(Box::Red, "007");
    EXPECT_EQ(window.texts[Box::Red], "007");
    EXPECT_EQ(window.logic.State().Red, 7);

    // The value decides, not the number of digits.
    window.UserSetsText(Box::Red, "000000000000000000000000255");
    EXPECT_EQ(window.logic.State().Red, 255);

    window.log.clear();
    window.UserSetsText(Box::Red, "18446744073709551872");  // 2^64 + 256: no wrap-around to 0
    EXPECT_EQ(window.log, (Log{kRedMessage, "focus txtRed", "text txtRed 255", "preview 255"}));
}

TEST(KeyPress, RefusedKeysLeaveTheBoxUnchanged)
{
    LoadedWindow window;
    // The five keys between 1 and 2 are refused with a beep each. They never reach the text, so no
    // check runs and no preview is written for them.
    window.UserTypes(Box::Red, "1x- ,\r2");
    EXPECT_EQ(window.texts[Box::Red], "012");
    EXPECT_EQ(window.log, (Log{"preview 1", "beep", "beep", "beep", "beep", "beep", "preview 12"}));
}

TEST(HtmlPrefixRule, PutsAHashInFrontOfATextThatLacksIt)
{
    struct Case {
        const char* text;
        const char* after;
    };
    const Case cases[] = {
        {"", "#"},  // the whole text deleted
        {"FF8000", "#FF8000"},
        {"AFF8000", "#AFF8000"},  // a full code whose "#" was replaced keeps all eight characters
        {"#12#456", "#12#456"},   // only the first character is looked at
    };
    for (const Case& c : cases) {
        LoadedWindow window;
        window.UserSetsText(Box::HtmlCode, c.text);
        EXPECT_EQ(window.texts[Box::HtmlCode], c.after);
        // A missing "#" costs exactly one write. The text written then starts with "#", so the
        // rule has nothing more to do.
        EXPECT_EQ(window.log.size(), c.text == std::string(c.after) ? 0u : 1u) << c.text;
    }
}

TEST(cmdGetRGB_Click, ConvertsTypedLowerCaseCodeIntoTheBoxesInOrder)
{
    LoadedWindow window;
    window.SetComponents("1", "2", "3");
    window.logic.GetHtmlCode();
    // The components 1, 2, 3 make this 1 + 256 * 2 + 65536 * 3 = 197121, a value that could not be
    // mistaken for the new color's.
    const std::int32_t valueBefore = window.logic.State().ColorValue;
    window.UserSetsText(Box::HtmlCode, "#");  // the whole code selected and "#" typed over it
    window.UserTypes(Box::HtmlCode, "ff8000");
    EXPECT_EQ(window.texts[Box::HtmlCode], "#FF8000");
    window.log.clear();

    window.logic.cmdGetRGB_Click();

    // The preview has the full color, 33023, from the first box on: all three components are
    // stored before the boxes are written, so no mixture of old and new shows in between. The last
    // preview in the log is the conversion's own, behind the one set off by the blue box.
    const std::string orange = "preview " + std::to_string(255 + 256 * 128);
    EXPECT_EQ(window.log,
              (Log{"text txtRed 255", orange, "text txtGreen 128", orange, "text txtBlue 0", orange, orange}));
    EXPECT_EQ(window.texts[Box::Red], "255");
    EXPECT_EQ(window.texts[Box::Green], "128");
    EXPECT_EQ(window.texts[Box::Blue], "0");
    EXPECT_EQ(window.logic.State().HtmlCode, "#FF8000");
    // Converting takes over the code but leaves the stored value as GetHtmlCode() last set it.
    EXPECT_EQ(window.logic.State().ColorValue, valueBefore);
}

TEST(cmdGetRGB_Click, WritesPlainDigitsWithoutLeadingZeros)
{
    LoadedWindow window;
    // Red starts as "010" so that the box must really be rewritten; each pair "00" has to come out
    // as "0".
    window.SetComponents("010", "20", "30");
    window.texts[Box::HtmlCode] = "#000000";
    window.logic.cmdGetRGB_Click();
    EXPECT_EQ(window.texts[Box::Red], "0");
    EXPECT_EQ(window.texts[Box::Green], "0");
    EXPECT_EQ(window.texts[Box::Blue], "0");
}

TEST(cmdGetRGB_Click, ConvertsAPastedLowerCaseCode)
{
    LoadedWindow window;
    // AB is 171, 0C is 12 and DE is 222; lower-case digits count like upper-case ones.
    window.UserSetsText(Box::HtmlCode, "#ab0cde");
    window.logic.cmdGetRGB_Click();
    EXPECT_EQ(window.texts[Box::Red], "171");
    EXPECT_EQ(window.texts[Box::Green], "12");
    EXPECT_EQ(window.texts[Box::Blue], "222");
}

TEST(cmdGetRGB_Click, RefusesAnythingButHashAndSixHexDigitsChangingNothing)
{
    // Each text starts with "#", so the prefix rule leaves it alone and the click itself must
    // refuse it. "# FFFFF" and "#FFFFF\n" have the right length but a wrong character. The first
    // text with \xC3\x84 has seven bytes but only six characters, so counting bytes would pass its
    // length. The literals are split because the B behind \x84 would otherwise be read as part of
    // the escape.
    const char* refused[] = {
        "#FFF",
        "#ABCDE",
        "#",
        "#1234567",
        "#AFF8000",
        "#12#456",
        "#12 456",
        "#GGGGGG",
        "# FFFFF",
        "#FFFFF\n",
        "#\xC3\x84"
        "BCDE",
        "#\xC3\x84"
        "BCDEF",  // seven characters, eight bytes
    };
    for (const char* code : refused) {
        LoadedWindow window;
        window.SetComponents("1", "2", "3");
        window.UserSetsText(Box::HtmlCode, code);
        const ColorState before = window.logic.State();
        const auto textsBefore = window.texts;
        window.log.clear();

        window.logic.cmdGetRGB_Click();

        // The message is the only line: no box, focus or preview is touched.
        EXPECT_EQ(window.log, Log{kCodeMessage}) << code;
        EXPECT_EQ(window.texts, textsBefore) << code;
        EXPECT_EQ(window.logic.State().Red, before.Red);
        EXPECT_EQ(window.logic.State().HtmlCode, before.HtmlCode) << code;
    }
}

TEST(cmdGetRGB_Click, PutsTheHashInFrontOfACodeWithoutOne)
{
    LoadedWindow window;
    window.texts[Box::HtmlCode] = "FF0000";  // only reachable past the prefix rule
    window.logic.cmdGetRGB_Click();
    // The click only repairs the text after its message and does not convert it; red stays 0
    // although the code says FF.
    EXPECT_EQ(window.log, (Log{kCodeMessage, "text txtHTML_Code #FF0000"}));
    EXPECT_EQ(window.logic.State().Red, 0);
}

// The window tells a result only where there is one: every code refused with a message has none,
// whichever rule refused it.
TEST(cmdGetRGB_Click, SaysWhetherItConverted)
{
    const struct {
        const char* code;
        bool converted;
    } cases[] = {
        {"#ff8001", true}, {"#000000", true}, {"FF0000", false}, {"", false}, {"#FFF", false}, {"#GGGGGG", false},
    };
    for (const auto& each : cases) {
        LoadedWindow window;
        // Set directly, because the prefix rule would put a "#" before "FF0000" and the empty
        // text.
        window.texts[Box::HtmlCode] = each.code;
        EXPECT_EQ(window.logic.cmdGetRGB_Click(), each.converted) << each.code;
        EXPECT_EQ(!window.log.empty() && window.log.front() == kCodeMessage, !each.converted) << each.code;
    }
}

TEST(PickPaletteColor, WritesTheThreeBoxesThenBuildsTheCode)
{
    LoadedWindow window;
    // A cell is 615 by 135 twips, and the offsets 300 and 60 aim inside it. Column 5 gives blue 5
    // * 51 = 255; row 17 is 2 * 6 + 5, which gives green 2 * 51 = 102 and red 5 * 51 = 255.
    const double x = 5 * 615 + 300, y = 17 * 135 + 60;  // row 17, column 5
    window.logic.PickPaletteColor(x, y);
    // Unlike cmdGetRGB_Click(), the components are taken over one box at a time, so the preview
    // passes through 255 and 255 + 256 * 102 before the full color.
    EXPECT_EQ(window.log,
              (Log{"text txtRed 255", "preview 255", "text txtGreen 102", "preview " + std::to_string(255 + 256 * 102),
                   "text txtBlue 255", "preview " + std::to_string(0xFF66FF), "text txtHTML_Code #FF66FF",
                   "preview " + std::to_string(0xFF66FF)}));
    EXPECT_EQ(window.logic.State().ColorValue, 0xFF66FF);
}

TEST(PickPaletteColor, ClampsComponentsBeyondTheGridWithTheirMessages)
{
    struct Case {
        double x, y;
        Log messages;
        const char* code;
    };  // no code: red depends on the row
    // The grid ends at 3690 (6 * 615) and 4860 (36 * 135). Beyond it blue or green is clamped to
    // 255 with its message, green's first, while red still follows the row: 00 at 10 twips below
    // the grid, FF at 810. Far negative positions count as the first cell, without a message.
    // 1e300 fits no integer type and must still bring each message just once.
    const Case cases[] = {
        {3690 + 10, 100, {kBlueMessage}, "#0000FF"},
        {3690 + 10000, 100, {kBlueMessage}, "#0000FF"},
        {100, 4860 + 10, {kGreenMessage}, "#00FF00"},
        {100, 4860 + 810, {kGreenMessage}, "#FFFF00"},
        {3690 + 10, 4860 + 10, {kGreenMessage, kBlueMessage}, "#00FFFF"},
        {-1e9, -1e9, {}, "#000000"},
        {1e300, 1e300, {kGreenMessage, kBlueMessage}, nullptr},
    };
    for (const Case& c : cases) {
        LoadedWindow window;
        window.logic.PickPaletteColor(c.x, c.y);
        Log messages;
        // Only the messages are compared, since the writes between them differ from case to case.
        for (const std::string& line : window.log)
            if (line.rfind("message", 0) == 0) messages.push_back(line);
        EXPECT_EQ(messages, c.messages) << c.x << "," << c.y;
        if (c.code) {
            EXPECT_EQ(window.texts[Box::HtmlCode], c.code) << c.x << "," << c.y;
        }
        for (const Box box : {Box::Red, Box::Green, Box::Blue})
            EXPECT_LE(window.texts[box].size(), 3u) << "every box ends with a component";
    }
}

}  // namespace
}  // namespace chromvis
