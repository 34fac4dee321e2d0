#pragma once
// A window double that keeps the WindowOps contract (a changed text runs the box's change
// rule before SetBoxText returns) and records every operation in order, as one line each.
#include "core/ColorLogic.h"
#include "core/WindowOps.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace chromvis::testing {

inline std::string BoxName(Box box)
{
    switch (box) {
    case Box::Red: return "txtRed";
    case Box::Green: return "txtGreen";
    case Box::Blue: return "txtBlue";
    default: return "txtHTML_Code";
    }
}

class RecordingWindow : public WindowOps {
public:
    RecordingWindow() : logic(*this) {}

    std::string BoxText(Box box) const override { return texts.at(box); }

    void SetBoxText(Box box, const std::string& text) override
    {
        log.push_back("text " + BoxName(box) + " " + text);
        if (texts[box] == text) return;
        texts[box] = text;
        logic.Change(box);
    }

    void SetPreviewColor(std::int32_t colorValue) override
    {
        preview = colorValue;
        log.push_back("preview " + std::to_string(colorValue));
    }

    void SetFocus(Box box) override { log.push_back("focus " + BoxName(box)); }

    void ShowMessage(const std::string& prompt, MessageStyle style, const std::string& title) override
    {
        log.push_back("message " + std::to_string(static_cast<int>(style)) + " " + title + " " + prompt);
        if (onMessage) onMessage();
    }

    void Beep() override { log.push_back("beep"); }

    // What the user does: the box's text changes as if typed or pasted, and its change
    // rule runs, as the toolkit would run it.
    void UserSetsText(Box box, const std::string& text)
    {
        if (texts[box] == text) return;
        texts[box] = text;
        logic.Change(box);
    }

    // A typed character: the key filter first; what it lets through is appended.
    void UserTypes(Box box, const std::string& keys)
    {
        for (const char key : keys) {
            std::int16_t code = static_cast<unsigned char>(key);
            logic.KeyPress(box, code);
            if (code == 0) continue;
            std::string text = texts[box];
            if (code == 8) {
                if (!text.empty()) text.pop_back();
            } else {
                text.push_back(static_cast<char>(code));
            }
            UserSetsText(box, text);
        }
    }

    std::map<Box, std::string> texts{{Box::Red, "0"}, {Box::Green, "0"}, {Box::Blue, "0"}, {Box::HtmlCode, "#000000"}};
    std::int32_t preview = 0;
    std::vector<std::string> log;
    std::function<void()> onMessage;
    ColorLogic logic;
};

}  // namespace chromvis::testing
