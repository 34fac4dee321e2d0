/*
 * Turns actions into lines of text and back, and generates pseudo-random ones.
 * ActionGenerator::Next draws a kind by weight and then fills in the fields that kind uses, with
 * help from PointerTarget, PointIn, Chord and PasteText. FormatAction writes one action as a line
 * and ParseAction reads it back, both using the same name tables, so a generated sequence can be
 * stored and replayed. Every draw advances m_state, so the actions depend on the starting state
 * and on the exact order and number of draws; adding, dropping or swapping one changes everything
 * after it.
 */
#include "Action.h"

#include "Hotspots.h"

#include "core/Palette.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <utility>

namespace chromvis::chaos {
namespace {

// These words are the text format itself: FormatAction writes them and ParseAction looks them up.
// Renaming one makes lines written earlier unreadable, and a name must hold no blank, since a line
// is split at blanks.
constexpr std::pair<Target, const char*> kTargetNames[] = {
    {Target::Top, "top"},         {Target::Main, "main"},   {Target::Palette, "palette"}, {Target::About, "about"},
    {Target::Message, "message"}, {Target::Popup, "popup"}, {Target::Viewer, "viewer"},   {Target::Screen, "screen"},
};

// The first word of each line. A new kind needs an entry here as well as a case in FormatAction,
// ParseAction and Next.
constexpr std::pair<Kind, const char*> kKindNames[] = {
    {Kind::Click, "click"},
    {Kind::DoubleClick, "doubleclick"},
    {Kind::Drag, "drag"},
    {Kind::Move, "move"},
    {Kind::Key, "key"},
    {Kind::Paste, "paste"},
    {Kind::Close, "close"},
    {Kind::Press, "press"},
    {Kind::PressMenuItem, "pressmenu"},
    {Kind::EndSession, "endsession"},
    {Kind::Terminate, "terminate"},
};

// Ties a name used in a chord to the X keysym that stands for it. Upper and lower case letters are
// separate entries, so "A" needs no shift in the chord.
struct KeyName {
    const char* name;
    std::uint32_t keysym;
};

// Every key a chord may name; the generator draws from kChords below.
constexpr KeyName kKeys[] = {
    {"0", 0x30},           {"1", 0x31},        {"2", 0x32},          {"3", 0x33},        {"4", 0x34},
    {"5", 0x35},           {"6", 0x36},        {"7", 0x37},          {"8", 0x38},        {"9", 0x39},
    {"a", 0x61},           {"b", 0x62},        {"c", 0x63},          {"d", 0x64},        {"e", 0x65},
    {"f", 0x66},           {"g", 0x67},        {"v", 0x76},          {"x", 0x78},        {"y", 0x79},
    {"z", 0x7a},           {"A", 0x41},        {"B", 0x42},          {"C", 0x43},        {"D", 0x44},
    {"E", 0x45},           {"F", 0x46},        {"numbersign", 0x23}, {"space", 0x20},    {"minus", 0x2d},
    {"BackSpace", 0xff08}, {"Delete", 0xffff}, {"Tab", 0xff09},      {"Return", 0xff0d}, {"KP_Enter", 0xff8d},
    {"Escape", 0xff1b},    {"F1", 0xffbe},     {"F4", 0xffc1},       {"F10", 0xffc7},    {"Up", 0xff52},
    {"Down", 0xff54},      {"Left", 0xff51},   {"Right", 0xff53},    {"Home", 0xff50},   {"End", 0xff57},
    {"Menu", 0xff67},
};

// Names allowed before a plus sign in a chord. Every part but the last must be one of these, and
// the last must come from kKeys, so a modifier cannot be typed alone.
constexpr KeyName kModifiers[] = {{"ctrl", 0xffe3}, {"shift", 0xffe1}, {"alt", 0xffe9}};

// What the generator types, with its weight: what belongs in the boxes most, then the keys
// that move, choose, close and ask for help.
constexpr std::pair<const char*, int> kChords[] = {
    {"0", 3},        {"1", 3},         {"2", 3},      {"3", 2},        {"4", 2},          {"5", 3},
    {"6", 2},        {"7", 2},         {"8", 2},      {"9", 3},        {"a", 2},          {"b", 2},
    {"c", 2},        {"d", 2},         {"e", 2},      {"f", 2},        {"A", 1},          {"C", 1},
    {"F", 1},        {"g", 1},         {"x", 1},      {"z", 1},        {"numbersign", 4}, {"space", 3},
    {"minus", 1},    {"BackSpace", 4}, {"Delete", 2}, {"Tab", 4},      {"shift+Tab", 2},  {"Return", 4},
    {"KP_Enter", 1}, {"Escape", 4},    {"F1", 3},     {"shift+F1", 1}, {"Up", 3},         {"Down", 4},
    {"Left", 2},     {"Right", 2},     {"Home", 1},   {"End", 1},      {"Menu", 1},       {"shift+F10", 1},
    {"ctrl+a", 3},   {"ctrl+c", 1},    {"ctrl+x", 1}, {"ctrl+v", 2},   {"ctrl+z", 1},     {"ctrl+y", 1},
    {"alt+F4", 1},   {"F10", 1},
};

// What a paste brings: whole codes and numbers, wrong ones, and odd characters.
constexpr const char* kPasteWholes[] = {
    "",          "#",    "#000000", "#FFFFFF", "#ff66ff",   "#33CC99", "255",    "256",      "0",
    "999",       "-1",   "0x1F",    "  12",    "12  ",      "#GGGGGG", "#12345", "#1234567", "99999999999999999999",
    "#FF00FF\n", "1\n2", "\t7",     "١٢٣",     "#ＦＦ0000",
};
// Strings and not single chars, because entries such as "ü" or "€" take several bytes in UTF-8 and
// must not be cut apart. "#" stands three times to make it three times as likely as another entry.
constexpr const char* kPasteCharacters[] = {
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "a", "b", "c", "d", "e", "f", "A", "B",  "C",
    "D", "E", "F", "#", "#", "#", " ", "-", "+", "x", "G", "z", ".", "ü", "ß", "€", "😀", "\t", "\n",
};

template <typename T, std::size_t N>
const char* NameIn(const std::pair<T, const char*> (&table)[N], T value)
{
    for (const auto& [each, name] : table)
        if (each == value) return name;
    // No table holds "?", so a line with this in place of a kind or target is refused when
    // ParseAction reads it.
    return "?";
}

template <typename T, std::size_t N>
std::optional<T> ValueIn(const std::pair<T, const char*> (&table)[N], const std::string& name)
{
    for (const auto& [each, eachName] : table)
        if (name == eachName) return each;
    return std::nullopt;
}

// Writes one of three forms: "@" with a hotspot name, "#" with a place, or "x,y". A hotspot wins
// over a place and a place over the coordinates, so a point should carry just one of them to
// survive the trip through ParsePoint.
std::string FormatPoint(const Point& point)
{
    if (!point.hotspot.empty()) return "@" + point.hotspot;
    if (point.place >= 0) return "#" + std::to_string(point.place);
    return std::to_string(point.x) + "," + std::to_string(point.y);
}

// The upper end is excluded because users scale with value * count / kChoiceRange, and a value
// equal to kChoiceRange would give an index one past the end.
bool InRange(int value) { return value >= 0 && value < kChoiceRange; }

std::optional<int> ParseNumber(const std::string& word)
{
    // Nine digits at most keep the value at 999999999 or less, which fits a 32-bit int, so stoi
    // cannot throw. Signs and blanks are refused as non-digits, so a parsed number is never
    // negative.
    if (word.empty() || word.size() > 9) return std::nullopt;
    for (const char c : word)
        if (c < '0' || c > '9') return std::nullopt;
    return std::stoi(word);
}

std::optional<Point> ParsePoint(const std::string& word)
{
    Point point;
    // The name is taken as it stands, without checking that such a hotspot exists. A lone "@"
    // falls through and fails for want of a comma.
    if (word.size() > 1 && word[0] == '@') {
        point.hotspot = word.substr(1);
        return point;
    }
    if (word.size() > 1 && word[0] == '#') {
        const std::optional<int> place = ParseNumber(word.substr(1));
        if (!place || !InRange(*place)) return std::nullopt;
        point.place = *place;
        return point;
    }
    const std::size_t comma = word.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const std::optional<int> x = ParseNumber(word.substr(0, comma));
    // A second comma lands in this part and is refused as a non-digit, so "1,2,3" is not a point.
    const std::optional<int> y = ParseNumber(word.substr(comma + 1));
    if (!x || !y || !InRange(*x) || !InRange(*y)) return std::nullopt;
    point.x = *x;
    point.y = *y;
    return point;
}

// A paste's text in double quotes, with \" \\ \n \t \r and \xHH for the other control
// characters; everything else as it is (the file is UTF-8).
std::string Quote(const std::string& text)
{
    std::string quoted = "\"";
    // Reading the bytes as unsigned matters: as signed chars the bytes of UTF-8 characters would
    // be negative, fall under 0x20 and be escaped.
    for (const unsigned char c : text) {
        switch (c) {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\n': quoted += "\\n"; break;
        case '\t': quoted += "\\t"; break;
        case '\r': quoted += "\\r"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                // Room for the backslash, the x, two digits and the closing null. Byte 7, for
                // example, is written as \x07.
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                quoted += hex;
            } else {
                quoted += char(c);
            }
        }
    }
    return quoted + "\"";
}

// Undoes Quote and gives nothing for malformed input. The size test comes first because a single
// quote mark would be both front and back of the string.
std::optional<std::string> Unquote(const std::string& quoted)
{
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
    const std::string inner = quoted.substr(1, quoted.size() - 2);
    std::string text;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] != '\\') {
            text += inner[i];
            continue;
        }
        // A backslash at the very end has nothing to escape. This also catches text whose closing
        // quote was itself escaped.
        if (++i == inner.size()) return std::nullopt;
        switch (inner[i]) {
        case '"': text += '"'; break;
        case '\\': text += '\\'; break;
        case 'n': text += '\n'; break;
        case 't': text += '\t'; break;
        case 'r': text += '\r'; break;
        case 'x': {
            // `i` stands on the x, so both digits must lie at i + 1 and i + 2 within the text.
            if (i + 2 >= inner.size()) return std::nullopt;
            const std::string hex = inner.substr(i + 1, 2);
            char* end = nullptr;
            const long value = std::strtol(hex.c_str(), &end, 16);
            if (hex.size() != 2 || *end != '\0') return std::nullopt;
            text += char(value);
            // Steps over the two digits; the loop's own increment then moves past the last one.
            i += 2;
            break;
        }
        default: return std::nullopt;
        }
    }
    return text;
}

}  // namespace

std::string TargetName(Target target) { return NameIn(kTargetNames, target); }

// Splits at plus signs, where all parts before the last are modifiers. For "shift+F10" the first
// round stores 0xffe1 and moves on to "F10", which has no plus after it and gives keysym 0xffc7.
// Modifiers keep the order in which they were written. An unknown or empty part, as in "ctrl+",
// gives nothing.
std::optional<Chord> ParseChord(const std::string& chord)
{
    Chord parsed;
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = chord.find('+', start);
        const std::string part = chord.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        if (plus == std::string::npos) {
            for (const KeyName& key : kKeys)
                if (part == key.name) {
                    parsed.keysym = key.keysym;
                    return parsed;
                }
            return std::nullopt;
        }
        bool known = false;
        for (const KeyName& modifier : kModifiers)
            if (part == modifier.name) {
                parsed.modifiers.push_back(modifier.keysym);
                known = true;
            }
        if (!known) return std::nullopt;
        start = plus + 1;
    }
}

// Writes just the fields the kind uses, so other fields that were set are lost. A left click on a
// named spot of the main window comes out as "click main @name 1". The word order must match the
// indexes ParseAction reads.
std::string FormatAction(const Action& a)
{
    std::string line = NameIn(kKindNames, a.kind);
    const std::string target = TargetName(a.target);
    switch (a.kind) {
    case Kind::Click:
    case Kind::DoubleClick: return line + " " + target + " " + FormatPoint(a.at) + " " + std::to_string(a.button);
    case Kind::Drag:
        return line + " " + target + " " + FormatPoint(a.at) + " " + TargetName(a.toTarget) + " " + FormatPoint(a.to) +
               " " + std::to_string(a.button);
    case Kind::Move: return line + " " + target + " " + FormatPoint(a.at);
    case Kind::Key: return line + " " + a.chord;
    case Kind::Paste:
        // The text comes last and is always quoted, even when empty, since ParseAction takes
        // everything from the first quote mark on as the text and refuses a paste without one.
        return line + " " + std::to_string(a.box) + (a.selectAll ? " selectall " : " keep ") + Quote(a.text);
    case Kind::Close: return line + " " + target + (a.throughManager ? " manager" : " direct");
    case Kind::Press:
        // A name takes the place of both numbers. An empty name means a press by number, which is
        // why ParseAction refuses an empty quoted name.
        if (!a.name.empty()) return line + " " + target + " " + Quote(a.name);
        return line + " " + target + " " + std::to_string(a.choice) + " " + std::to_string(a.subChoice);
    case Kind::PressMenuItem: return line + " " + std::to_string(a.choice);
    case Kind::EndSession:
    case Kind::Terminate: return line;
    }
    return line;
}

std::optional<Action> ParseAction(const std::string& line)
{
    // The quoted text of a paste is the rest of the line; everything else splits at blanks.
    const std::size_t quote = line.find('"');
    // Only the part before the quote is split, so blanks inside the quoted text survive. Without a
    // quote `quote` is npos and substr takes the whole line.
    std::istringstream words(line.substr(0, quote));
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) return std::nullopt;
    const std::optional<Kind> kind = ValueIn(kKindNames, w[0]);
    if (!kind) return std::nullopt;
    Action a;
    a.kind = *kind;
    // These helpers give nothing for an index past the last word, so the cases below can fetch all
    // their fields first and check them together. Each case also compares the word count, which
    // refuses lines with extra words.
    const auto target = [&](std::size_t i) { return i < w.size() ? ValueIn(kTargetNames, w[i]) : std::nullopt; };
    const auto point = [&](std::size_t i) { return i < w.size() ? ParsePoint(w[i]) : std::nullopt; };
    const auto number = [&](std::size_t i) { return i < w.size() ? ParseNumber(w[i]) : std::nullopt; };
    const auto button = [&](std::size_t i) -> std::optional<int> {
        const std::optional<int> b = number(i);
        return b && *b >= 1 && *b <= 5 ? b : std::nullopt;
    };
    // Only a paste and a press by name carry quoted text; a quote in any other kind makes the line
    // invalid instead of being ignored.
    if (quote != std::string::npos && a.kind != Kind::Paste && a.kind != Kind::Press) return std::nullopt;
    std::optional<std::string> quoted;
    if (quote != std::string::npos) {
        // Blanks and carriage returns after the closing quote are dropped, because Unquote expects
        // the quote to be the last character. This lets lines with Windows line ends be read.
        std::string rest = line.substr(quote);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r')) rest.pop_back();
        quoted = Unquote(rest);
        if (!quoted) return std::nullopt;
    }
    switch (a.kind) {
    case Kind::Click:
    case Kind::DoubleClick: {
        const auto t = target(1);
        const auto p = point(2);
        const auto b = button(3);
        if (!t || !p || !b || w.size() != 4) return std::nullopt;
        a.target = *t;
        a.at = *p;
        a.button = *b;
        return a;
    }
    case Kind::Drag: {
        const auto t = target(1);
        const auto p = point(2);
        const auto t2 = target(3);
        const auto p2 = point(4);
        const auto b = button(5);
        if (!t || !p || !t2 || !p2 || !b || w.size() != 6) return std::nullopt;
        a.target = *t;
        a.at = *p;
        a.toTarget = *t2;
        a.to = *p2;
        a.button = *b;
        return a;
    }
    case Kind::Move: {
        const auto t = target(1);
        const auto p = point(2);
        if (!t || !p || w.size() != 3) return std::nullopt;
        a.target = *t;
        a.at = *p;
        return a;
    }
    case Kind::Key:
        // The chord is parsed only to check it. The action keeps the text, so FormatAction can
        // write it back unchanged.
        if (w.size() != 2 || !ParseChord(w[1])) return std::nullopt;
        a.chord = w[1];
        return a;
    case Kind::Paste: {
        const auto box = number(1);
        // Boxes run from 0 to 3, as the generator draws them with Below(4).
        if (!box || *box > 3 || w.size() != 3 || (w[2] != "selectall" && w[2] != "keep") || !quoted)
            return std::nullopt;
        a.box = *box;
        a.selectAll = w[2] == "selectall";
        a.text = *quoted;
        return a;
    }
    case Kind::Close: {
        const auto t = target(1);
        if (!t || w.size() != 3 || (w[2] != "direct" && w[2] != "manager")) return std::nullopt;
        a.target = *t;
        a.throughManager = w[2] == "manager";
        return a;
    }
    case Kind::Press: {
        const auto t = target(1);
        // Two forms share this kind: `press main "name"` has two words before the quote, while
        // `press main 10 20` has four and no quote. Mixing them fails on the word count.
        if (quoted) {
            if (!t || w.size() != 2 || quoted->empty()) return std::nullopt;
            a.target = *t;
            a.name = *quoted;
            return a;
        }
        const auto c = number(2);
        const auto s = number(3);
        if (!t || !c || !s || !InRange(*c) || !InRange(*s) || w.size() != 4) return std::nullopt;
        a.target = *t;
        a.choice = *c;
        a.subChoice = *s;
        return a;
    }
    case Kind::PressMenuItem: {
        const auto c = number(1);
        if (!c || !InRange(*c) || w.size() != 2) return std::nullopt;
        a.choice = *c;
        return a;
    }
    case Kind::EndSession:
    // Neither kind takes arguments, so any further word makes the line invalid.
    case Kind::Terminate: return w.size() == 1 ? std::optional<Action>(a) : std::nullopt;
    }
    return std::nullopt;
}

// splitmix64: a fixed generator, so that a sequence means the same actions with every library.
std::uint64_t ActionGenerator::NextBits()
{
    // The state grows by a fixed odd step and wraps modulo 2^64, which is well defined for
    // unsigned numbers. The lines below mix only the copy in `z`; the state itself stays unmixed.
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Gives 0 to n - 1 as a remainder, so `n` must be above zero. Each call uses up exactly one step
// of the generator.
int ActionGenerator::Below(int n) { return int(NextBits() % std::uint64_t(n)); }

// Walks the table and takes each weight off the roll until the rest falls within an entry. With
// weights 78, 17, 3, 1 and 1 a roll of 80 passes the first entry, leaves 2, and takes the second.
// The roll must be below TotalWeight of the same table; the last line covers a roll that is too
// large.
template <typename T, std::size_t N>
T PickWeighted(const std::pair<T, int> (&table)[N], int roll)
{
    for (const auto& [value, weight] : table) {
        if (roll < weight) return value;
        roll -= weight;
    }
    return table[N - 1].first;
}

// Summing the table at each use keeps the range of the roll in step with the weights, so a weight
// can be changed without adjusting a total elsewhere.
template <typename T, std::size_t N>
int TotalWeight(const std::pair<T, int> (&table)[N])
{
    int total = 0;
    for (const auto& entry : table) total += entry.second;
    return total;
}

Target ActionGenerator::PointerTarget()
{
    // The weights add up to 100, so each can be read as a percentage.
    constexpr std::pair<Target, int> kWeights[] = {
        {Target::Top, 45},  {Target::Main, 22},   {Target::Palette, 9}, {Target::About, 9},
        {Target::Popup, 7}, {Target::Message, 4}, {Target::Viewer, 2},  {Target::Screen, 2},
    };
    return PickWeighted(kWeights, Below(TotalWeight(kWeights)));
}

Point ActionGenerator::PointIn(Target target)
{
    Point point;
    const std::span<const Hotspot> spots = HotspotsOf(target);
    // With hotspots known, 65 in 100 points name one and the rest are plain coordinates. The
    // second draw happens only when there are hotspots, so the number of draws depends on the
    // target.
    if (!spots.empty() && Below(100) < 65) {
        // The palette gets a cell by number in 60 of 100 such cases, and otherwise any entry of
        // its hotspot list. The names run from "cell0" to one below kPaletteCellCount and must
        // match what the code that resolves hotspots expects.
        if (target == Target::Palette && Below(100) < 60)
            point.hotspot = "cell" + std::to_string(Below(kPaletteCellCount));
        else
            point.hotspot = spots[std::size_t(Below(int(spots.size())))].name;
        return point;
    }
    // Targets without hotspots get a place in 55 of 100 cases and coordinates in the others.
    if (spots.empty() && Below(100) < 55) {
        point.place = Below(kChoiceRange);
        return point;
    }
    point.x = Below(kChoiceRange);
    point.y = Below(kChoiceRange);
    return point;
}

// Each entry of kChords must be readable by ParseChord, or the line written for the action could
// not be read back.
std::string ActionGenerator::Chord() { return PickWeighted(kChords, Below(TotalWeight(kChords))); }

std::string ActionGenerator::PasteText()
{
    if (Below(100) < 30) return kPasteWholes[Below(int(std::size(kPasteWholes)))];
    // Nine in ten of the composed texts have 0 to 12 pieces, the others 13 to 60. The length
    // counts table entries, not bytes, so a text with characters such as "€" is longer in bytes.
    // An empty text is possible here too.
    const int length = Below(100) < 90 ? Below(13) : 13 + Below(48);
    std::string text;
    for (int i = 0; i < length; ++i) text += kPasteCharacters[Below(int(std::size(kPasteCharacters)))];
    return text;
}

Action ActionGenerator::Next()
{
    // The weights add up to 925, so a session end or a termination is rare and a run gets many
    // other actions in between. A roll of 460 uses up the first four entries exactly and lands on
    // Kind::Key.
    constexpr std::pair<Kind, int> kKinds[] = {
        {Kind::Click, 300},        {Kind::DoubleClick, 70}, {Kind::Drag, 60},     {Kind::Move, 30},
        {Kind::Key, 240},          {Kind::Paste, 60},       {Kind::Close, 12},    {Kind::Press, 110},
        {Kind::PressMenuItem, 40}, {Kind::EndSession, 2},   {Kind::Terminate, 1},
    };
    Action a;
    a.kind = PickWeighted(kKinds, Below(TotalWeight(kKinds)));
    switch (a.kind) {
    case Kind::Click: {
        constexpr std::pair<int, int> kButtons[] = {{1, 78}, {3, 17}, {2, 3}, {4, 1}, {5, 1}};
        a.target = PointerTarget();
        // The target has to be drawn first, because PointIn chooses among the hotspots of that
        // target.
        a.at = PointIn(a.target);
        a.button = PickWeighted(kButtons, Below(TotalWeight(kButtons)));
        break;
    }
    case Kind::DoubleClick:
        a.target = PointerTarget();
        a.at = PointIn(a.target);
        a.button = Below(10) < 9 ? 1 : 3;
        break;
    case Kind::Drag:
        a.target = PointerTarget();
        a.at = PointIn(a.target);
        // Six in ten drags stay in the window they began in. The others draw a new target, which
        // may turn out to be the same one.
        a.toTarget = Below(10) < 6 ? a.target : PointerTarget();
        a.to = PointIn(a.toTarget);
        // Button 1 in 85 of 100 drags, with the rest shared evenly between 2 and 3. The second
        // draw is made only when the first rules out button 1.
        a.button = Below(100) < 85 ? 1 : (Below(2) ? 3 : 2);
        break;
    case Kind::Move:
        a.target = PointerTarget();
        a.at = PointIn(a.target);
        break;
    case Kind::Key: a.chord = Chord(); break;
    case Kind::Paste:
        a.box = Below(4);
        a.selectAll = Below(10) < 6;
        a.text = PasteText();
        break;
    case Kind::Close: {
        // These weights also add up to 100. Viewer and Screen are left out, so no generated action
        // closes them.
        constexpr std::pair<Target, int> kWeights[] = {
            {Target::Main, 35}, {Target::Top, 40},    {Target::Palette, 8},
            {Target::About, 9}, {Target::Message, 5}, {Target::Popup, 3},
        };
        a.target = PickWeighted(kWeights, Below(TotalWeight(kWeights)));
        a.throughManager = Below(2) == 1;
        break;
    }
    case Kind::Press: {
        constexpr std::pair<Target, int> kWeights[] = {
            {Target::Main, 40}, {Target::Palette, 20}, {Target::About, 20}, {Target::Message, 8}, {Target::Top, 12},
        };
        a.target = PickWeighted(kWeights, Below(TotalWeight(kWeights)));
        // Both numbers are drawn before it is known whether a group will be picked; `subChoice`
        // has no effect when the chosen thing is not a group. The name stays unset, so generated
        // presses always go by number.
        a.choice = Below(kChoiceRange);
        a.subChoice = Below(kChoiceRange);
        break;
    }
    case Kind::PressMenuItem: a.choice = Below(kChoiceRange); break;
    case Kind::EndSession:
    case Kind::Terminate: break;
    }
    return a;
}

}  // namespace chromvis::chaos
