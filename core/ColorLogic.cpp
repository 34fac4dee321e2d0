/*
 * Turns box edits, key presses, button clicks and palette picks into writes through WindowOps,
 * with m_state holding the color between calls. Control is re-entrant: a SetBoxText that alters a
 * component box runs Change and CheckComponent before it returns, and that nested check stores the
 * component and redraws the preview. Component edits leave the HTML box alone; GetHtmlCode carries
 * them over, and cmdGetRGB_Click goes the other way.
 */
#include "core/ColorLogic.h"

#include "core/ColorCodes.h"
#include "core/InputRules.h"
#include "core/Messages.h"
#include "core/Palette.h"

namespace chromvis {
namespace {

const std::string kTitle(messages::kTitle);

std::string_view OutOfRangeMessage(Box box)
{
    switch (box) {
    case Box::Red: return messages::kRedOutOfRange;
    case Box::Green: return messages::kGreenOutOfRange;
    default: return messages::kBlueOutOfRange;
    }
}

}  // namespace

void ColorLogic::LoadMainWindow()
{
    // The state comes first because a box write can run Change, which draws the preview from all
    // three components.
    m_state.Red = 0;
    m_state.Green = 0;
    m_state.Blue = 0;
    m_state.ColorValue = ColorValueOf(m_state.Red, m_state.Green, m_state.Blue);
    m_state.HtmlCode = HtmlCodeOf(m_state.Red, m_state.Green, m_state.Blue);
    m_window.SetBoxText(Box::Red, std::to_string(m_state.Red));
    m_window.SetBoxText(Box::Green, std::to_string(m_state.Green));
    m_window.SetBoxText(Box::Blue, std::to_string(m_state.Blue));
    m_window.SetBoxText(Box::HtmlCode, m_state.HtmlCode);
    m_window.SetPreviewColor(m_state.ColorValue);
}

void ColorLogic::GetHtmlCode()
{
    m_state.ColorValue = ColorValueOf(m_state.Red, m_state.Green, m_state.Blue);
    m_state.HtmlCode = HtmlCodeOf(m_state.Red, m_state.Green, m_state.Blue);
    m_window.SetBoxText(Box::HtmlCode, m_state.HtmlCode);
    m_window.SetPreviewColor(m_state.ColorValue);
}

bool ColorLogic::cmdGetRGB_Click()
{
    const std::string text = m_window.BoxText(Box::HtmlCode);
    if (text.empty() || text.front() != '#') {
        m_window.ShowMessage(std::string(messages::kInvalidHtmlCode), MessageStyle::Exclamation, kTitle);
        // "12AB" becomes "#12AB" but is not converted; that takes another call. The nested Change
        // finds the "#" and writes nothing.
        m_window.SetBoxText(Box::HtmlCode, "#" + text);
        return false;
    }
    // Pasted text or a "#" typed further on can bring other characters than hexadecimal
    // digits; such a code is refused like one of the wrong length.
    if (CharacterCount(text) != 7 || !IsHexDigits(std::string_view(text).substr(1))) {
        m_window.ShowMessage(std::string(messages::kInvalidHtmlCode), MessageStyle::Exclamation, kTitle);
        return false;
    }
    m_state.HtmlCode = text;
    GetRgbValues();
    return true;
}

// Relies on the caller's check: "#" and six hexadecimal digits are seven bytes, so byte offsets 1,
// 3 and 5 start the pairs. "#3366CC" gives 51, 102 and 204.
void ColorLogic::GetRgbValues()
{
    const std::string_view code = m_state.HtmlCode;
    m_state.Red = static_cast<std::uint8_t>(HexToDec(code.substr(1, 2), m_window));
    m_state.Green = static_cast<std::uint8_t>(HexToDec(code.substr(3, 2), m_window));
    m_state.Blue = static_cast<std::uint8_t>(HexToDec(code.substr(code.size() - 2), m_window));
    // All three components are stored by now, so a nested Change never previews a mix of old and
    // new ones.
    m_window.SetBoxText(Box::Red, std::to_string(m_state.Red));
    m_window.SetBoxText(Box::Green, std::to_string(m_state.Green));
    m_window.SetBoxText(Box::Blue, std::to_string(m_state.Blue));
    m_window.SetPreviewColor(ColorValueOf(m_state.Red, m_state.Green, m_state.Blue));
}

void ColorLogic::KeyPress(Box box, std::int16_t& keyAscii)
{
    keyAscii = box == Box::HtmlCode ? HtmlKeyFilter(keyAscii) : ComponentKeyFilter(keyAscii);
    if (keyAscii == kRefused) m_window.Beep();
}

void ColorLogic::Change(Box box)
{
    if (box == Box::HtmlCode)
        ApplyHtmlPrefixRule();
    else
        CheckComponent(box);
}

void ColorLogic::ApplyHtmlPrefixRule()
{
    const std::string text = m_window.BoxText(Box::HtmlCode);
    // The write runs this rule once more; the text then starts with "#", which ends the recursion.
    // An emptied box becomes "#".
    if (text.empty() || text.front() != '#') m_window.SetBoxText(Box::HtmlCode, "#" + text);
}

void ColorLogic::CheckComponent(Box box)
{
    using Kind = ComponentVerdict::Kind;
    const ComponentVerdict verdict = JudgeComponentText(m_window.BoxText(box));
    if (verdict.kind == Kind::Accepted) {
        Component(box) = verdict.value;
        ColorPreviewFromComponents();
        return;
    }
    m_window.ShowMessage(std::string(OutOfRangeMessage(box)), MessageStyle::Information, kTitle);
    m_window.SetFocus(box);
    // Comes last because this write re-enters CheckComponent, which accepts the replacement and
    // stores it: "300" ends as 255, "1a" or an empty box as 0. Until then the component keeps its
    // former value.
    m_window.SetBoxText(box, verdict.kind == Kind::AboveRange ? "255" : "0");
}

void ColorLogic::ColorPreviewFromComponents()
{
    m_window.SetPreviewColor(ColorValueOf(m_state.Red, m_state.Green, m_state.Blue));
}

std::uint8_t& ColorLogic::Component(Box box)
{
    switch (box) {
    case Box::Red: return m_state.Red;
    case Box::Green: return m_state.Green;
    default: return m_state.Blue;
    }
}

void ColorLogic::PickPaletteColor(double x, double y)
{
    // The components are stored by the nested Change, not here. Just right of the grid, x = 3691
    // gives blue 306; the check corrects it to 255 before GetHtmlCode reads the state.
    const PaletteColor color = GetPaletteColorAt(x, y);
    m_window.SetBoxText(Box::Red, std::to_string(color.Red));
    m_window.SetBoxText(Box::Green, std::to_string(color.Green));
    m_window.SetBoxText(Box::Blue, std::to_string(color.Blue));
    GetHtmlCode();
}

}  // namespace chromvis
