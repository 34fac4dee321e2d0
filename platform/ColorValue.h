#pragma once
// Color values pack red + 256 × green + 65536 × blue; with the top bit set they name a
// system color instead.
#include <QColor>
#include <cstdint>

namespace chromvis {

inline constexpr std::uint32_t kButtonTextColor = 0x80000012;

QColor ToQColor(std::uint32_t colorValue);

}  // namespace chromvis
