// Named places in the program's windows where the chaos test aims its clicks most of the
// time: the controls, by their names, in twips of the window's inside (15 twips a pixel).
#pragma once

#include "Action.h"

#include <optional>
#include <span>
#include <string>
#include <utility>

namespace chromvis::chaos {

inline constexpr int kTwipsPerPixel = 15;

struct Hotspot {
    const char* name;
    int x, y;  // the control's centre
};

// The named places of a window, without the palette's cells: "cell0" to "cell215", six to a
// row from the top-left one.
std::span<const Hotspot> HotspotsOf(Target target);
// Where @NAME lies in a window of that part, in twips.
std::optional<std::pair<int, int>> HotspotTwips(Target target, const std::string& name);
// Whether (x, y), in twips of the main window, lies on "Beenden".
bool OnExitButton(int x, int y);
// The main window's four text boxes, as a paste's BOX numbers them.
const char* TextBoxName(int box);

}  // namespace chromvis::chaos
