#pragma once
#include <cstdint>
#include <string>

namespace chromvis {

// The current color of the main window; one instance for the whole run, nothing saved.
// HtmlCode and ColorValue follow the components only when the HTML code is built.
struct ColorState {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
    std::string HtmlCode = "#000000";
    std::int32_t ColorValue = 0;
};

}  // namespace chromvis
