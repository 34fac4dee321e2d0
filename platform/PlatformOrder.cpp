#include "platform/PlatformOrder.h"

#include <QtGlobal>

#include <cstring>
#include <vector>

namespace chromvis {
namespace {

bool UserChosePlatform(int argc, char** argv)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
    return false;
}

}  // namespace

PlatformOrder::PlatformOrder(int& argc, char** argv) : m_argc(&argc), m_argv(argv)
{
    static char platformOption[] = "-platform";
    static char platforms[] = "xcb;wayland";
    static std::vector<char*> arguments;
    static int argumentCount = 0;
    if (argc >= 1 && !UserChosePlatform(argc, argv) && !qEnvironmentVariableIsEmpty("DISPLAY")) {
        arguments.assign(argv, argv + argc);
        arguments.insert(arguments.begin() + 1, {platformOption, platforms});
        arguments.push_back(nullptr);
        argumentCount = argc + 2;
        m_argc = &argumentCount;
        m_argv = arguments.data();
    }
}

}  // namespace chromvis
