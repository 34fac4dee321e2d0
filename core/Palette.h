#pragma once
// The 216 web-safe colors as a grid of 6 columns and 36 rows, in twips relative to the
// grid's top-left corner. Blue grows to the right; green from block to block of six rows
// downward; red within each block from its first row to its sixth.
#include <cstdint>

namespace chromvis {

inline constexpr int kPaletteColumns = 6;
inline constexpr int kPaletteRows = 36;
inline constexpr int kPaletteCellCount = kPaletteColumns * kPaletteRows;
inline constexpr int kPaletteCellWidth = 615;
inline constexpr int kPaletteCellHeight = 135;
inline constexpr int kPaletteGridWidth = kPaletteColumns * kPaletteCellWidth;  // 3690
inline constexpr int kPaletteGridHeight = kPaletteRows * kPaletteCellHeight;   // 4860
inline constexpr int kPaletteBlockHeight = 6 * kPaletteCellHeight;             // 810
inline constexpr int kPaletteComponentStep = 51;

struct PaletteCell {
    int Index;
    std::int16_t Left, Top, Right, Bottom;
    std::uint8_t Red, Green, Blue;

    friend bool operator==(const PaletteCell&, const PaletteCell&) = default;
};

// The cell at `index` (0..215) in drawing order.
PaletteCell GetPaletteCell(int index);

// What a release at (x, y) picks. Inside the grid these are the components of the cell
// under the point, an inner edge line counting for the cell left of or above it. Left of
// or above the grid counts as the first column, or the first row and block. Right of the
// grid blue, below it green go on counting past 255 by 51 a column or block; red stays in
// 0..255. Coordinates of any size, NaN included, give a defined, non-negative result.
struct PaletteColor {
    std::int64_t Red, Green, Blue;

    friend bool operator==(const PaletteColor&, const PaletteColor&) = default;
};

PaletteColor GetPaletteColorAt(double x, double y);

// Whether a pick is one of the 216 colors, which the boxes take as they are; a pick beyond the
// grid's right or bottom edge is not, and the boxes correct it with their messages.
bool IsPaletteColor(const PaletteColor& color);

}  // namespace chromvis
