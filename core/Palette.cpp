#include "core/Palette.h"

#include <cmath>

namespace chromvis {
namespace {

// Far beyond any screen, yet small enough that the arithmetic below cannot overflow.
constexpr double kLargestCoordinate = 1e15;

// Rounds to the nearest whole number, halves to even; a result below 1 counts as 1.
std::int64_t RoundCoordinate(double v)
{
    if (!(v >= 1.0)) return 1;  // also NaN
    if (v > kLargestCoordinate) v = kLargestCoordinate;
    const double rounded = std::nearbyint(v);  // the default rounding mode: halves to even
    return rounded < 1.0 ? 1 : static_cast<std::int64_t>(rounded);
}

// The number of the step of size `step` that holds v (v ≥ 1): v rounded up to a multiple
// of the step, divided by it.
std::int64_t StepNumber(std::int64_t v, std::int64_t step) { return (v + step - 1) / step; }

}  // namespace

PaletteCell GetPaletteCell(int index)
{
    const int row = index / kPaletteColumns;
    const int column = index % kPaletteColumns;
    return PaletteCell{
        index,
        static_cast<std::int16_t>(kPaletteCellWidth * column),
        static_cast<std::int16_t>(kPaletteCellHeight * row),
        static_cast<std::int16_t>(kPaletteCellWidth * (column + 1)),
        static_cast<std::int16_t>(kPaletteCellHeight * (row + 1)),
        static_cast<std::uint8_t>(kPaletteComponentStep * (row % 6)),
        static_cast<std::uint8_t>(kPaletteComponentStep * (row / 6)),
        static_cast<std::uint8_t>(kPaletteComponentStep * column),
    };
}

PaletteColor GetPaletteColorAt(double x, double y)
{
    const std::int64_t px = RoundCoordinate(x);
    const std::int64_t py = RoundCoordinate(y);
    const std::int64_t column = StepNumber(px, kPaletteCellWidth);
    const std::int64_t block = StepNumber(py, kPaletteBlockHeight);
    const std::int64_t row = StepNumber(py, kPaletteCellHeight);
    std::int64_t rowInBlock = row % 6;
    if (rowInBlock == 0) rowInBlock = 6;
    return PaletteColor{
        (rowInBlock - 1) * kPaletteComponentStep,
        (block - 1) * kPaletteComponentStep,
        (column - 1) * kPaletteComponentStep,
    };
}

bool IsPaletteColor(const PaletteColor& color)
{
    const auto inRange = [](std::int64_t component) { return component >= 0 && component <= 255; };
    return inRange(color.Red) && inRange(color.Green) && inRange(color.Blue);
}

}  // namespace chromvis
