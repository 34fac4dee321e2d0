#pragma once
// The color logic never sees a window. It works on the main window through these few
// operations, which the window adapts to its toolkit and the tests adapt to a recorder:
//
//   ColorLogic ──SetBoxText/SetPreviewColor/SetFocus/ShowMessage/Beep──▶ WindowOps
//        ▲                                                                   │
//        └──────────── Change(box) when a box's text really changed ◀───────┘
//
// Texts are UTF-8. Color values pack red + 256 × green + 65536 × blue (0x00BBGGRR).
#include "core/Messages.h"

#include <cstdint>
#include <string>

namespace chromvis {

enum class Box { Red, Green, Blue, HtmlCode };

class WindowOps {
public:
    virtual ~WindowOps() = default;

    virtual std::string BoxText(Box box) const = 0;

    // Setting a text different from the box's current one runs that box's change rule
    // (ColorLogic::Change) before returning; setting the text it already holds runs nothing.
    // A text the program sets is kept whole, whatever the box's typing limit.
    virtual void SetBoxText(Box box, const std::string& text) = 0;

    virtual void SetPreviewColor(std::int32_t colorValue) = 0;
    virtual void SetFocus(Box box) = 0;

    // Modal: returns once the user has closed the message.
    virtual void ShowMessage(const std::string& prompt, MessageStyle style, const std::string& title) = 0;

    virtual void Beep() = 0;
};

}  // namespace chromvis
