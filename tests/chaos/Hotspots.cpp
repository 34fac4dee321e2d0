/*
 * Translates names of places in the program's windows into points in twips, from one fixed table
 * for each window. HotspotTwips works out a palette cell from its number and looks other names up
 * in the table that HotspotsOf picks. The positions are plain numbers here, so they must be kept
 * in step with the windows' layout.
 */
#include "Hotspots.h"

#include "core/Palette.h"

#include <cstdlib>
#include <iterator>

namespace chromvis::chaos {
namespace {

// The main window's side bar starts at (120, 120); its labels are 795 twips wide.
constexpr Hotspot kMain[] = {
    {"lblChooseColor", 517, 1387}, {"lblHelp", 517, 2490},  {"lblInfo", 517, 2685},       {"txtRed", 1447, 1597},
    {"txtGreen", 2407, 1597},      {"txtBlue", 3367, 1597}, {"txtHTML_Code", 2407, 2797}, {"cmdGetHTML", 1687, 3655},
    {"cmdGetRGB", 3127, 3655},     {"cmdExit", 1687, 4765}, {"lblRGB_Wert", 1567, 1327},  {"lblRed", 1447, 1927},
    {"lblGreen", 2407, 1927},      {"lblBlue", 3367, 1927}, {"lblHTML_Code", 1627, 2527}, {"picColor", 5452, 3007},
    {"lblCalculate", 1567, 3367},  {"imgInfo", 525, 2107},
};
constexpr Hotspot kPalette[] = {
    {"lblCancel", 517, 1290},
    {"lblNote", 3187, 967},
    {"imgRobots", 525, 840},
    {"picLeiste", 547, 4000},
};
constexpr Hotspot kAbout[] = {
    {"cmdOK", 3892, 3625}, {"cmdMehrInfo", 2572, 3625}, {"lblProduktion", 2437, 1327}, {"lblAuftrag", 2280, 1537},
    {"imgIcon", 440, 440}, {"lblUser", 1552, 1897},     {"lblTitel", 1695, 345},
};
// The palette's grid lies at (1320, 1200) of its window.
constexpr int kGridLeft = 1320, kGridTop = 1200;

}  // namespace

std::span<const Hotspot> HotspotsOf(Target target)
{
    switch (target) {
    case Target::Main: return kMain;
    case Target::Palette: return kPalette;
    case Target::About: return kAbout;
    // Other targets get an empty span, so a lookup of a name there ends in nullopt.
    default: return {};
    }
}

std::optional<std::pair<int, int>> HotspotTwips(Target target, const std::string& name)
{
    if (target == Target::Palette && name.rfind("cell", 0) == 0) {
        char* end = nullptr;
        const long index = std::strtol(name.c_str() + 4, &end, 10);
        // "cell" without digits leaves end at the start, "cell7x" leaves a rest, and a number too
        // big for long comes back as LONG_MAX: all are refused.
        if (*end != '\0' || end == name.c_str() + 4 || index < 0 || index >= kPaletteCellCount) return std::nullopt;
        // Row by row, six to a row, from the top-left corner.
        const int column = int(index) % kPaletteColumns, row = int(index) / kPaletteColumns;
        // Half a cell is added to aim at the middle: "cell7" is column 1, row 1, so x is kGridLeft
        // plus one and a half cell widths.
        return std::pair{kGridLeft + column * kPaletteCellWidth + kPaletteCellWidth / 2,
                         kGridTop + row * kPaletteCellHeight + kPaletteCellHeight / 2};
    }
    for (const Hotspot& spot : HotspotsOf(target))
        if (name == spot.name) return std::pair{spot.x, spot.y};
    return std::nullopt;
}

// The right and bottom edges no longer belong to the button. Its middle, (1080 + 607, 4590 + 175),
// is the place of cmdExit in kMain.
bool OnExitButton(int x, int y) { return x >= 1080 && x < 1080 + 1215 && y >= 4590 && y < 4590 + 350; }

const char* TextBoxName(int box)
{
    constexpr const char* kBoxes[] = {"txtRed", "txtGreen", "txtBlue", "txtHTML_Code"};
    return box >= 0 && box < int(std::size(kBoxes)) ? kBoxes[box] : kBoxes[0];
}

}  // namespace chromvis::chaos
