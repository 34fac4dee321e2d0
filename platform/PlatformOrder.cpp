/*
 * Works out a platform list from the environment and adds it to the program's arguments. The
 * constructor keeps the caller's arguments when the user has chosen already or PlatformsFor
 * returns nothing; otherwise it points its members at an extended copy in static storage.
 */
#include "platform/PlatformOrder.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace chromvis {
namespace {

bool UserChosePlatform(int argc, char** argv)
{
    // A variable that is set but empty counts as no choice.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
    return false;
}

// Just the entry is upper-cased, so `name` must be in capitals. "ubuntu:GNOME" is tried as
// "ubuntu", then as "GNOME", which matches.
bool NamesDesktop(std::string_view desktops, std::string_view name)
{
    while (!desktops.empty()) {
        const std::size_t end = std::min(desktops.find(':'), desktops.size());
        const std::string_view entry = desktops.substr(0, end);
        if (entry.size() == name.size() && std::equal(entry.begin(), entry.end(), name.begin(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) == b;
            }))
            return true;
        // The last entry has no colon behind it: for "KDE", end is 3, and min(4, 3) keeps
        // remove_prefix within the view.
        desktops.remove_prefix(std::min(end + 1, desktops.size()));
    }
    return false;
}

}  // namespace

std::string_view PlatformsFor(const Session& session)
{
    if (!session.xDisplay) return session.wayland ? "wayland" : "";
    if (!session.wayland) return "xcb;wayland";
    // Mutter and KWin (GNOME, KDE) configure each X window at the place they draw it; sway
    // (wlroots) too. Weston, and any compositor not known, may not: there Wayland, where at
    // least every menu and popup opens at its place.
    const bool xServerKnowsPlaces = NamesDesktop(session.desktops, "GNOME") || NamesDesktop(session.desktops, "KDE") ||
                                    session.sway;
    return xServerKnowsPlaces ? "xcb;wayland" : "wayland;xcb";
}

PlatformOrder::PlatformOrder(int& argc, char** argv) : m_argc(&argc), m_argv(argv)
{
    static char platformOption[] = "-platform";
    // Shared by all instances: a later construction that gets this far changes what an earlier one
    // points at.
    static std::string platforms;
    static std::vector<char*> arguments;
    static int argumentCount = 0;
    if (argc < 1 || UserChosePlatform(argc, argv)) return;
    const std::string desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString();
    const Session session{
        .xDisplay = !qEnvironmentVariableIsEmpty("DISPLAY"),
        .wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                   qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland"),
        .desktops = desktops,
        .sway = !qEnvironmentVariableIsEmpty("SWAYSOCK"),
    };
    platforms = PlatformsFor(session);
    if (platforms.empty()) return;
    arguments.assign(argv, argv + argc);
    // {"prog", "-x"} becomes {"prog", "-platform", "xcb;wayland", "-x"}; the count is 2 + 2 = 4,
    // without the closing null.
    arguments.insert(arguments.begin() + 1, {platformOption, platforms.data()});
    arguments.push_back(nullptr);
    argumentCount = argc + 2;
    m_argc = &argumentCount;
    m_argv = arguments.data();
}

}  // namespace chromvis
