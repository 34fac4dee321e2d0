/*
 * Checks the palette in both directions, from a cell's index to its rectangle and color, and from
 * a point back to a color. Index order runs along a row of six cells: blue rises with the column,
 * red with the row inside a block of six rows, green with the block. GetPaletteCell is held
 * against literals and against a table built by stepping; its cells then supply the centre points
 * for GetPaletteColorAt, whose results in turn go into IsPaletteColor. The tests share no state,
 * so their order doesn't matter.
 */
#include "core/Palette.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>

namespace chromvis {
namespace {

// The cells worked out a second way, for comparison: one after the other, each edge and
// each component advanced by its step from the cell before, with no division anywhere.
std::array<PaletteCell, kPaletteCellCount> PaletteCellsStepByStep()
{
    std::array<PaletteCell, kPaletteCellCount> cells{};
    int left = 0, right = kPaletteCellWidth, top = 0, bottom = kPaletteCellHeight;
    // Kept as int because each component passes 255 before it wraps: 255 + 51 is 306, which a
    // std::uint8_t would turn into 50, so the test against 255 would never fire.
    int red = 0, green = 0, blue = 0;
    for (int counter = 0; counter < kPaletteCellCount; ++counter) {
        cells[counter] = PaletteCell{counter,
                                     static_cast<std::int16_t>(left),
                                     static_cast<std::int16_t>(top),
                                     static_cast<std::int16_t>(right),
                                     static_cast<std::int16_t>(bottom),
                                     static_cast<std::uint8_t>(red),
                                     static_cast<std::uint8_t>(green),
                                     static_cast<std::uint8_t>(blue)};
        // The old right edge must be taken over before it advances, otherwise neighbors would no
        // longer share an edge. The same holds for top and bottom below.
        left = right;
        right += kPaletteCellWidth;
        // After the sixth cell right goes from 3690 to 4305, past the grid, so the next cell
        // starts a new row at left 0.
        if (right > kPaletteGridWidth) {
            left = 0;
            right = kPaletteCellWidth;
            top = bottom;
            bottom += kPaletteCellHeight;
        }
        blue += kPaletteComponentStep;
        // Blue wraps after six cells, together with the column; red then moves on one step, and
        // green does so after 36 cells.
        if (blue > 255) {
            blue = 0;
            red += kPaletteComponentStep;
            if (red > 255) {
                red = 0;
                green += kPaletteComponentStep;
            }
        }
    }
    return cells;
}

TEST(PaletteCells, CoverTheGridWithEveryWebSafeColorOnce)
{
    std::set<std::tuple<int, int, int>> colors;
    for (int index = 0; index < kPaletteCellCount; ++index) {
        const PaletteCell cell = GetPaletteCell(index);
        EXPECT_EQ(cell.Index, index);
        // Sizes are literals here because the stepped table is built from the header's constants
        // and would follow a change to them.
        EXPECT_EQ(cell.Right - cell.Left, 615);
        EXPECT_EQ(cell.Bottom - cell.Top, 135);
        EXPECT_GE(cell.Left, 0);
        EXPECT_LE(cell.Right, 3690);
        EXPECT_LE(cell.Bottom, 4860);
        for (const int c : {cell.Red, cell.Green, cell.Blue}) EXPECT_EQ(c % 51, 0) << index;
        colors.insert({cell.Red, cell.Green, cell.Blue});
        // Index 215 leaves remainder 5, so index + 1 is always a valid cell in this branch.
        if (index % 6 != 5) {
            const PaletteCell next = GetPaletteCell(index + 1);
            EXPECT_EQ(next.Left, cell.Right) << "shared vertical edge after " << index;
            EXPECT_EQ(next.Top, cell.Top);
        } else if (index + 1 < kPaletteCellCount) {
            EXPECT_EQ(GetPaletteCell(index + 1).Top, cell.Bottom) << "shared horizontal edge after " << index;
            EXPECT_EQ(GetPaletteCell(index + 1).Left, 0);
        }
    }
    // Multiples of 51 up to 255 allow six values per component, 6 * 6 * 6 = 216 colors; as many
    // distinct ones from 216 cells means none is missing or repeated.
    EXPECT_EQ(colors.size(), 216u);
    EXPECT_EQ(GetPaletteCell(215), (PaletteCell{215, 3690 - 615, 4860 - 135, 3690, 4860, 255, 255, 255}));
}

TEST(PaletteCells, TellingCellsHaveTheirColors)
{
    struct Case {
        int index, red, green, blue;
    };
    // Mostly cells where a component wraps. Index 71 is row 11, column 5: block 1 gives green 51,
    // row 5 within it red 255, column 5 blue 255.
    const Case cases[] = {
        {0, 0, 0, 0},      {1, 0, 0, 51},    {5, 0, 0, 255},       {6, 51, 0, 0},
        {35, 255, 0, 255}, {36, 0, 51, 0},   {71, 255, 51, 255},   {107, 255, 102, 255},
        {108, 0, 153, 0},  {180, 0, 255, 0}, {215, 255, 255, 255},
    };
    for (const Case& c : cases) {
        const PaletteCell cell = GetPaletteCell(c.index);
        // Widened to int so that a failure prints numbers instead of characters.
        EXPECT_EQ(std::tuple(int{cell.Red}, int{cell.Green}, int{cell.Blue}), std::tuple(c.red, c.green, c.blue))
            << c.index;
    }
    EXPECT_EQ(GetPaletteCell(0), (PaletteCell{0, 0, 0, 615, 135, 0, 0, 0}));
}

TEST(PaletteCells, AgreeWithTheCellsWorkedOutStepByStep)
{
    const auto cells = PaletteCellsStepByStep();
    for (int index = 0; index < kPaletteCellCount; ++index) EXPECT_EQ(cells[index], GetPaletteCell(index)) << index;
}

TEST(GetPaletteColorAt, TheCentreOfEveryCellGivesItsColor)
{
    for (int index = 0; index < kPaletteCellCount; ++index) {
        const PaletteCell cell = GetPaletteCell(index);
        // Dividing by 2.0 keeps the half: the first centre is 307.5, 67.5, and rounding moves it
        // by no more than half a unit, far from any edge.
        const PaletteColor color = GetPaletteColorAt((cell.Left + cell.Right) / 2.0, (cell.Top + cell.Bottom) / 2.0);
        EXPECT_EQ(color, (PaletteColor{cell.Red, cell.Green, cell.Blue})) << index;
    }
}

TEST(GetPaletteColorAt, EdgesOutsideAndRounding)
{
    struct Case {
        double x, y;
        PaletteColor color;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The last entry is an ordinary inside point: 2000 lies between 1845 and 2460, column 3, blue
    // 153; 300 lies between 270 and 405, row 2, red 102.
    const Case cases[] = {
        {0, 0, {0, 0, 0}},
        {3690, 4860, {255, 255, 255}},
        // Edge lines belong to the cell left of or above them.
        {615, 10, {0, 0, 0}},
        {616, 10, {0, 0, 51}},
        {10, 135, {0, 0, 0}},
        {10, 136, {51, 0, 0}},
        {10, 810, {255, 0, 0}},
        {10, 811, {0, 51, 0}},
        // Halves to even.
        {614.5, 10, {0, 0, 0}},
        {615.5, 10, {0, 0, 51}},
        {0.5, 0.5, {0, 0, 0}},
        // Right of and below the grid the counting goes on.
        {3690 + 10, 100, {0, 0, 306}},
        {3690 + 615, 100, {0, 0, 306}},
        {3690 + 616, 100, {0, 0, 357}},
        {100, 4860 + 10, {0, 306, 0}},
        {100, 4860 + 810, {255, 306, 0}},
        // Left of and above the grid: the first column, row and block, however far.
        {-1, 100, {0, 0, 0}},
        {-614, 100, {0, 0, 0}},
        {-615, 100, {0, 0, 0}},
        {-100000, 100, {0, 0, 0}},
        {100, -1, {0, 0, 0}},
        {100, -134, {0, 0, 0}},
        {100, -135, {0, 0, 0}},
        {100, -810, {0, 0, 0}},
        {-1e300, -inf, {0, 0, 0}},
        {nan, nan, {0, 0, 0}},
        {2000, 300, {102, 0, 153}},
    };
    for (const Case& c : cases) EXPECT_EQ(GetPaletteColorAt(c.x, c.y), c.color) << c.x << "," << c.y;
}

TEST(GetPaletteColorAt, HugeCoordinatesStayDefinedAndNonNegative)
{
    for (const double v : {40000.0, 1e9, 1e18, 1e300, std::numeric_limits<double>::infinity()}) {
        const PaletteColor color = GetPaletteColorAt(v, v);
        EXPECT_GT(color.Blue, 255) << v;
        EXPECT_GT(color.Green, 255) << v;
        // Red repeats with every block of six rows, so it stays within 255 however far down the
        // point is, while blue and green keep counting.
        EXPECT_GE(color.Red, 0);
        EXPECT_LE(color.Red, 255);
    }
    // Integer division rounding up: 40614 / 615 is 66, the column counted from 1, so blue is 66 *
    // 51 - 51 = 3315.
    EXPECT_EQ(GetPaletteColorAt(40000, 100).Blue, (40000 + 614) / 615 * 51 - 51);
}

TEST(IsPaletteColor, OnlyPicksOnOrLeftOfOrAboveTheGrid)
{
    struct Case {
        double x, y;
        bool palette;
    };
    // 3690.5 rounds to the even 3690 and still hits the last column; 3691 is one column further,
    // where blue is 306 and no longer a palette color.
    const Case cases[] = {
        {3690, 4860, true}, {-500, -500, true},  {3690.5, 100, true}, {3691, 100, false},
        {100, 4861, false}, {1e300, 100, false}, {100, 1e300, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPaletteColor(GetPaletteColorAt(c.x, c.y)), c.palette) << c.x << "," << c.y;
}

}  // namespace
}  // namespace chromvis
