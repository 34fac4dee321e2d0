// The platform order for each session a user of Debian 12 may start the program in.
#include "platform/PlatformOrder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using chromvis::PlatformsFor;
using chromvis::Session;

// Each session as {X display, Wayland session, XDG_CURRENT_DESKTOP, SWAYSOCK set}.
struct Case {
    const char* name;
    Session session;
    // Expected list in the order the platforms are to be tried, separated by semicolons; empty
    // where there is neither an X display nor a Wayland session.
    const char* platforms;
};

// Some rows differ in a single field, which shows what decides. The sway and Weston rows differ
// only in the last flag, and that alone turns "wayland;xcb" into "xcb;wayland". "ubuntu:GNOME"
// counts as GNOME through one entry of its list, while the empty entry after "Unity:" brings X no
// preference.
const Case kCases[] = {
    {"an X session", {true, false, "", false}, "xcb;wayland"},
    {"GNOME's X session", {true, false, "GNOME", false}, "xcb;wayland"},
    {"GNOME on Wayland", {true, true, "GNOME", false}, "xcb;wayland"},
    {"Ubuntu's GNOME on Wayland", {true, true, "ubuntu:GNOME", false}, "xcb;wayland"},
    {"KDE on Wayland", {true, true, "KDE", false}, "xcb;wayland"},
    {"a desktop named in lower case", {true, true, "kde", false}, "xcb;wayland"},
    {"sway with Xwayland", {true, true, "", true}, "xcb;wayland"},
    {"Weston with Xwayland", {true, true, "", false}, "wayland;xcb"},
    {"a desktop not known", {true, true, "LXQt", false}, "wayland;xcb"},
    {"a desktop list that ends in a colon", {true, true, "Unity:", false}, "wayland;xcb"},
    {"Wayland without X", {false, true, "GNOME", false}, "wayland"},
    {"no display at all", {false, false, "", false}, ""},
};

TEST(PlatformOrder, XFirstOnlyWhereTheXServerKnowsWhereTheWindowsAre)
{
    // EXPECT_EQ goes on after a failed row, so one run reports each wrong session by its name.
    for (const Case& c : kCases) EXPECT_EQ(std::string(PlatformsFor(c.session)), c.platforms) << c.name;
}

}  // namespace
