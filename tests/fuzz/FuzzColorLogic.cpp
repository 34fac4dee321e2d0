// libFuzzer: the input is a sequence of user actions on the main window's color logic,
// played through a window double that keeps the WindowOps contract. After every action the
// window must show one consistent color; anything else aborts with a description.
//
// Encoding (make_corpus.py writes the starting inputs this way): a byte picks the action by its
// value modulo 8, the bytes after it are the action's arguments, a missing one reads as 0.
// A box is one byte modulo 4: red, green, blue, HTML code.
//   0 box lo hi       a key with the signed 16-bit code lo + 256 * hi
//   1 box key         a key with the code 0..255
//   2 box             backspace
//   3 box mode n ...  paste the next n bytes; mode bit 0: over the whole text, else at the end
//   4                 "HTML-Code"
//   5                 "RGB-Wert"
//   6 x[8] y[8]       palette release at two doubles given bit for bit (NaN, inf, huge, ...)
//   7 x[2] y[2] f     palette release at signed 16-bit twips plus sixteenths: x + (f & 15) / 16,
//                     y + (f >> 4) / 16
#include "core/ColorLogic.h"
#include "core/Palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace chromvis {
namespace {

// Typing and pasting stop at these many characters; text the program sets is kept whole.
constexpr std::size_t kComponentLimit = 3;
constexpr std::size_t kHtmlLimit = 7;
// A box's text change runs at most two rules deep (a refused component is set to 0 or 255,
// which is checked again); far more means rules that keep triggering each other.
constexpr int kMaxNesting = 8;
// No action writes more than a handful of texts.
constexpr int kMaxWritesPerAction = 64;

const char* const kBoxNames[] = {"Rotwert", "Grünwert", "Blauwert", "HTML-Code"};

[[noreturn]] void Fail(const std::string& what);

std::size_t Characters(const std::string& text)
{
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

// The first `count` characters of a UTF-8 text, a character's continuation bytes included.
std::string FirstCharacters(const std::string& text, std::size_t count)
{
    std::size_t end = 0, seen = 0;
    while (end < text.size()) {
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && seen++ == count) break;
        ++end;
    }
    return text.substr(0, end);
}

void RemoveLastCharacter(std::string& text)
{
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty()) text.pop_back();
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string ExpectedCode(int red, int green, int blue)
{
    char code[8];
    std::snprintf(code, sizeof code, "#%02X%02X%02X", red, green, blue);
    return code;
}

class FuzzWindow final : public WindowOps {
public:
    FuzzWindow() : logic(*this) {}

    std::string BoxText(Box box) const override { return texts[Index(box)]; }
    void SetBoxText(Box box, const std::string& text) override { Write(box, text); }
    void SetPreviewColor(std::int32_t colorValue) override { preview = colorValue; }
    void SetFocus(Box) override {}
    // Answered at once, as a user clicking OK.
    void ShowMessage(const std::string&, MessageStyle, const std::string&) override { ++messages; }
    void Beep() override { ++beeps; }

    // A text the user typed or pasted, or the program set: the box's rule runs when it changed.
    void Write(Box box, const std::string& text)
    {
        if (++writes > kMaxWritesPerAction) Fail("the rules keep writing texts without end");
        std::string& current = texts[Index(box)];
        if (current == text) return;
        current = text;
        if (++depth > kMaxNesting) Fail("the change rules keep triggering each other");
        logic.Change(box);
        --depth;
    }

    static std::size_t Index(Box box) { return static_cast<std::size_t>(box); }

    std::array<std::string, 4> texts{"0", "0", "0", "#000000"};
    std::int32_t preview = -1;
    int messages = 0;
    int beeps = 0;
    int writes = 0;
    int depth = 0;
    ColorLogic logic;
};

FuzzWindow* g_window = nullptr;
std::string g_action;

void Fail(const std::string& what)
{
    std::fprintf(stderr, "\nfuzz_color_logic: %s\n  after: %s\n", what.c_str(), g_action.c_str());
    if (g_window) {
        for (std::size_t i = 0; i < 4; ++i)
            std::fprintf(stderr, "  %s box: \"%s\"\n", kBoxNames[i], g_window->texts[i].c_str());
        const ColorState& s = g_window->logic.State();
        std::fprintf(stderr, "  stored: %d %d %d \"%s\" %d; preview %d\n", s.Red, s.Green, s.Blue, s.HtmlCode.c_str(),
                     s.ColorValue, g_window->preview);
    }
    std::abort();
}

std::string Describe(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '"' && c != '\\') {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        }
    }
    return out + "\"";
}

// What the window must show after every action.
void CheckConsistent(const FuzzWindow& w)
{
    const ColorState& s = w.logic.State();
    const int stored[3] = {s.Red, s.Green, s.Blue};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string& text = w.texts[i];
        if (text.empty()) Fail(std::string(kBoxNames[i]) + " box is empty");
        long value = 0;
        for (const char c : text) {
            if (c < '0' || c > '9') Fail(std::string(kBoxNames[i]) + " box holds more than digits");
            if (value <= 255) value = value * 10 + (c - '0');
        }
        if (value != stored[i])
            Fail(std::string(kBoxNames[i]) + " box shows " + text + ", the stored value is " +
                 std::to_string(stored[i]));
    }
    if (w.texts[3].empty() || w.texts[3][0] != '#') Fail("HTML box does not start with #");
    if (w.preview != s.Red + 256 * s.Green + 65536 * s.Blue) Fail("preview does not show the stored components");
}

// After "HTML-Code", and after a palette pick, which ends with it.
void CheckCodeBuilt(const FuzzWindow& w)
{
    const ColorState& s = w.logic.State();
    const std::string code = ExpectedCode(s.Red, s.Green, s.Blue);
    if (w.texts[3] != code) Fail("HTML box should show " + code);
    if (s.HtmlCode != code) Fail("stored HtmlCode should be " + code);
    if (s.ColorValue != s.Red + 256 * s.Green + 65536 * s.Blue) Fail("stored ColorValue does not match the components");
}

void CheckRgbButton(const FuzzWindow& w, const std::string& codeBefore, const ColorState& before, int messagesBefore)
{
    const ColorState& s = w.logic.State();
    bool valid = codeBefore.size() == 7 && codeBefore[0] == '#';
    for (std::size_t i = 1; valid && i < 7; ++i) valid = HexValue(codeBefore[i]) >= 0;
    if (!valid) {
        if (s.Red != before.Red || s.Green != before.Green || s.Blue != before.Blue)
            Fail("an invalid code " + Describe(codeBefore) + " changed the components");
        if (w.messages == messagesBefore) Fail("an invalid code " + Describe(codeBefore) + " gave no message");
        return;
    }
    const int expected[3] = {HexValue(codeBefore[1]) * 16 + HexValue(codeBefore[2]),
                             HexValue(codeBefore[3]) * 16 + HexValue(codeBefore[4]),
                             HexValue(codeBefore[5]) * 16 + HexValue(codeBefore[6])};
    if (s.Red != expected[0] || s.Green != expected[1] || s.Blue != expected[2])
        Fail("code " + codeBefore + " was not split into its components");
    if (s.HtmlCode != codeBefore) Fail("stored HtmlCode is not the code " + codeBefore);
}

void CheckPalettePick(const FuzzWindow& w, double x, double y)
{
    const PaletteColor picked = GetPaletteColorAt(x, y);
    const std::int64_t parts[3] = {picked.Red, picked.Green, picked.Blue};
    for (const std::int64_t part : parts)
        if (part < 0 || part % kPaletteComponentStep != 0) Fail("palette gave a component off the 51 steps");
    if (picked.Red > 255) Fail("palette gave a red above 255");

    // Inside the grid, the cell under the rounded point as the palette window draws it.
    if (x >= 1 && x <= kPaletteGridWidth && y >= 1 && y <= kPaletteGridHeight) {
        const double px = std::nearbyint(x), py = std::nearbyint(y);
        bool found = false;
        for (int i = 0; i < kPaletteCellCount && !found; ++i) {
            const PaletteCell c = GetPaletteCell(i);
            if (c.Left < px && px <= c.Right && c.Top < py && py <= c.Bottom) {
                found = true;
                if (picked != PaletteColor{c.Red, c.Green, c.Blue})
                    Fail("palette pick differs from the cell drawn under the point");
            }
        }
        if (!found) Fail("no palette cell under a point inside the grid");
    }

    const ColorState& s = w.logic.State();
    const std::int64_t shown[3] = {s.Red, s.Green, s.Blue};
    for (std::size_t i = 0; i < 3; ++i)
        if (shown[i] != (parts[i] > 255 ? 255 : parts[i]))
            Fail(std::string(kBoxNames[i]) + ": the picked component was not taken (above 255 as 255)");
    CheckCodeBuilt(w);
}

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool AtEnd() const { return m_pos >= m_size; }
    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    Box AnyBox() { return static_cast<Box>(Byte() % 4); }
    std::string Bytes(std::size_t count)
    {
        const std::size_t n = std::min(count, m_size - std::min(m_pos, m_size));
        std::string out(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return out;
    }
    double Double()
    {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(Byte()) << (8 * i);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::int16_t Int16()
    {
        const std::uint16_t lo = Byte();
        const std::uint16_t hi = Byte();
        return static_cast<std::int16_t>(lo | (hi << 8));
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

std::size_t LimitOf(Box box) { return box == Box::HtmlCode ? kHtmlLimit : kComponentLimit; }

// What may be typed: digits and backspace everywhere, in the HTML box also "#" and A-F,
// with a-f made upper case; anything else is refused (0).
std::int16_t FilteredKey(Box box, std::int16_t key)
{
    if ((key >= '0' && key <= '9') || key == 8) return key;
    if (box != Box::HtmlCode) return 0;
    if ((key >= 'A' && key <= 'F') || key == '#') return key;
    if (key >= 'a' && key <= 'f') return static_cast<std::int16_t>(key - 'a' + 'A');
    return 0;
}

// A key as the toolkit delivers it: the filter may refuse it (with a beep) or replace it;
// what passes is inserted at the end, as far as the typing limit lets it.
void TypeKey(FuzzWindow& w, Box box, std::int16_t key)
{
    g_action = "key " + std::to_string(key) + " in " + kBoxNames[FuzzWindow::Index(box)];
    const int beepsBefore = w.beeps;
    std::int16_t passed = key;
    w.logic.KeyPress(box, passed);
    if ((passed == 0) != (w.beeps != beepsBefore)) Fail("a key was refused without a beep, or beeped and passed");
    if (passed != FilteredKey(box, key))
        Fail("the key filter made code " + std::to_string(key) + " into " + std::to_string(passed));
    if (passed == 0) return;

    std::string text = w.texts[FuzzWindow::Index(box)];
    if (passed == 8) {
        RemoveLastCharacter(text);
    } else {
        if (Characters(text) >= LimitOf(box)) return;
        text.push_back(static_cast<char>(passed));
    }
    w.Write(box, text);
}

void Paste(FuzzWindow& w, Box box, bool overAll, const std::string& pasted)
{
    g_action = std::string("paste ") + Describe(pasted) + (overAll ? " over " : " at the end of ") +
               kBoxNames[FuzzWindow::Index(box)];
    const std::string current = w.texts[FuzzWindow::Index(box)];
    const std::size_t room = overAll ? LimitOf(box) : LimitOf(box) - std::min(LimitOf(box), Characters(current));
    w.Write(box, (overAll ? std::string() : current) + FirstCharacters(pasted, room));
}

void PickAt(FuzzWindow& w, double x, double y)
{
    char where[96];
    std::snprintf(where, sizeof where, "palette release at %.17g, %.17g", x, y);
    g_action = where;
    w.logic.PickPaletteColor(x, y);
    CheckPalettePick(w, x, y);
}

void Run(const std::uint8_t* data, std::size_t size)
{
    FuzzWindow w;
    g_window = &w;
    g_action = "the window's load";
    w.logic.LoadMainWindow();
    CheckConsistent(w);
    CheckCodeBuilt(w);

    Reader in(data, size);
    while (!in.AtEnd()) {
        w.writes = 0;
        switch (in.Byte() % 8) {
        case 0: {
            const Box box = in.AnyBox();
            TypeKey(w, box, in.Int16());
            break;
        }
        case 1: {
            const Box box = in.AnyBox();
            TypeKey(w, box, in.Byte());
            break;
        }
        case 2: TypeKey(w, in.AnyBox(), 8); break;
        case 3: {
            const Box box = in.AnyBox();
            const bool overAll = in.Byte() & 1;
            Paste(w, box, overAll, in.Bytes(in.Byte()));
            break;
        }
        case 4:
            g_action = "HTML-Code";
            w.logic.GetHtmlCode();
            CheckCodeBuilt(w);
            break;
        case 5: {
            g_action = "RGB-Wert on " + Describe(w.texts[3]);
            const std::string code = w.texts[3];
            const ColorState before = w.logic.State();
            const int messagesBefore = w.messages;
            w.logic.cmdGetRGB_Click();
            CheckRgbButton(w, code, before, messagesBefore);
            break;
        }
        case 6: {
            const double x = in.Double();
            const double y = in.Double();
            PickAt(w, x, y);
            break;
        }
        case 7: {
            const double x = in.Int16();
            const double y = in.Int16();
            const std::uint8_t f = in.Byte();
            PickAt(w, x + (f & 15) / 16.0, y + (f >> 4) / 16.0);
            break;
        }
        }
        CheckConsistent(w);
    }
    g_window = nullptr;
}

}  // namespace
}  // namespace chromvis

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    chromvis::Run(data, size);
    return 0;
}
