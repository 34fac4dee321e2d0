#pragma once
// The main window's color logic: it owns the current color and runs every rule of the
// four boxes and the two conversion buttons, writing its results through WindowOps.
//
// The window calls in from its handlers:
//   Load                → LoadMainWindow()
//   KeyPress of a box   → KeyPress(box, keyAscii)     (may replace or refuse the key)
//   Change of a box     → Change(box)                 (component check or "#" prefix rule)
//   "HTML-Code"         → GetHtmlCode()
//   "RGB-Wert"          → cmdGetRGB_Click()          (whether it has a result)
//   palette release     → PickPaletteColor(x, y)      (twips relative to the grid)
// The order of the writes inside each operation is part of its behaviour: a write that
// changes a box's text runs that box's Change before the next write.
#include "core/ColorState.h"
#include "core/WindowOps.h"

#include <cstdint>
#include <string>

namespace chromvis {

class ColorLogic {
public:
    explicit ColorLogic(WindowOps& window) : m_window(window) {}

    const ColorState& State() const { return m_state; }

    // Black, "#000000": the state and then the boxes and the preview, in this order.
    void LoadMainWindow();

    // Builds ColorValue and HtmlCode from the stored components (never the boxes' texts),
    // then writes the HTML box and the preview.
    void GetHtmlCode();

    // The code check of "RGB-Wert"; converts only a "#" and six hexadecimal digits. Returns
    // whether it converted: a code it refuses with a message has no result.
    bool cmdGetRGB_Click();

    // The key filter of `box`: leaves keyAscii, replaces it ("a" → "A"), or refuses it
    // with a beep by setting it to 0.
    void KeyPress(Box box, std::int16_t& keyAscii);

    // The change rule of `box`: the component check, or the "#" prefix rule.
    void Change(Box box);

    // Writes the palette color under (x, y) into the three component boxes, in the order
    // red, green, blue, then builds the HTML code from the stored components.
    void PickPaletteColor(double x, double y);

private:
    void GetRgbValues();
    void CheckComponent(Box box);
    void ApplyHtmlPrefixRule();
    void ColorPreviewFromComponents();
    std::uint8_t& Component(Box box);

    WindowOps& m_window;
    ColorState m_state;
};

}  // namespace chromvis
