#include "platform/DisplayConnection.h"

#include "platform/AnswerDeadline.h"
#include "platform/DisplayFailure.h"
#include "platform/HeldBackStandardError.h"
#include "platform/PlatformOrder.h"
#include "platform/x11/ConnectionWatch.h"
#include "platform/x11/ServerGoneWhileConnecting.h"
#include "platform/x11/X11Platform.h"

#include <QGuiApplication>

#include <csignal>

namespace chromvis {
namespace {

bool s_connecting = false;
QtMessageHandler s_toolkitHandler = nullptr;

void OnToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // A fatal message while the application is being made is the platform plugin giving up.
    if (s_connecting && type == QtFatalMsg) DisplayFailure::NoDisplay();
    // Qt reports a broken X connection with a warning and then calls exit().
    if (x11::ConnectionWatch::Broken()) DisplayFailure::Lost();
    s_toolkitHandler(type, context, message);
}

}  // namespace

std::unique_ptr<QApplication> ConnectToDisplay(int& argc, char** argv, const char* programName)
{
    DisplayFailure::SetProgram(programName);
    s_toolkitHandler = qInstallMessageHandler(OnToolkitMessage);
    // A write to a display that has gone must fail and be noticed, not end the program unasked.
    std::signal(SIGPIPE, SIG_IGN);

    PlatformOrder arguments(argc, argv);
    std::unique_ptr<QApplication> application;
    {
        const HeldBackStandardError held;
        const AnswerDeadline deadline;
        const x11::ServerGoneWhileConnecting serverGone(DisplayFailure::NoDisplay);
        s_connecting = true;
        application = std::make_unique<QApplication>(arguments.Argc(), arguments.Argv());
        s_connecting = false;
    }
    x11::ConnectionWatch::Start(*application, DisplayFailure::Lost);
    return application;
}

std::string DisplayIdentity()
{
    const std::string platform = QGuiApplication::platformName().toStdString();
    if (const std::string display = x11::DisplayName(); !display.empty()) return platform + ':' + display;
    // Qt 6.4 tells no Wayland display's name; the client library takes it from here.
    if (platform == "wayland")
        return platform + ':' + qEnvironmentVariable("WAYLAND_DISPLAY", "wayland-0").toStdString();
    return platform;
}

}  // namespace chromvis
