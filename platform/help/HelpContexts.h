#pragma once
// The context numbers: what a window asks the help for, and how the help file keys its topics
// and popups.
namespace chromvis {

// The context numbers the program asks for, and no others.
inline constexpr int kHelpTopicAboutProgram = 1;  // "Über Chromvis", About window's "Mehr"
inline constexpr int kHelpTopicCopyright = 2;     // "Copyright", About window's "Mehr"
inline constexpr int kHelpTopicFaq = 4;           // "FAQ" in the main window's help menu
inline constexpr int kHelpPopupRgbValue = 6;      // label "RBG - Wert:"
inline constexpr int kHelpPopupRed = 7;           // label "Rotwert"
inline constexpr int kHelpPopupGreen = 8;         // label "Grünwert"
inline constexpr int kHelpPopupBlue = 9;          // label "Blauwert"
inline constexpr int kHelpPopupHtmlCode = 10;     // label "HTML - Code:"
inline constexpr int kHelpPopupPreview = 11;      // the preview "Gewählte Farbe"
inline constexpr int kHelpPopupGetHtml = 12;      // button "HTML-Code"
inline constexpr int kHelpPopupGetRgb = 13;       // button "RGB-Wert"
inline constexpr int kHelpPopupExit = 14;         // button "Beenden"

// Numbers the help file and a request may use at all; the program uses only those above.
inline constexpr int kMaxContextNumber = 65535;

}  // namespace chromvis
