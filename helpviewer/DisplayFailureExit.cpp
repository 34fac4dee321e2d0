#include "helpviewer/DisplayFailureExit.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace chromvis {
namespace {

QtMessageHandler g_previous = nullptr;
bool g_starting = true;
bool g_displayRefused = false;
QStringList g_held;

// Qt 6.4's own words for these cases, in the xcb and the Wayland plugin.
bool SaysDisplayRefused(const QString& message)
{
    return message.startsWith(QLatin1String("could not connect to display")) ||
           message.startsWith(QLatin1String("Failed to create wl_display"));
}

bool SaysDisplayLost(const QString& message)
{
    return message.startsWith(QLatin1String("The X11 connection broke")) ||
           message.startsWith(QLatin1String("The Wayland connection"));
}

[[noreturn]] void ExitWith(const char* line)
{
    std::fputs(line, stderr);
    std::fflush(stderr);
    std::_Exit(1);  // no destructors: nothing is left to tidy that the system does not
}

void Forward(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_previous) {
        g_previous(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

// A display that takes the connection and never answers holds the toolkit's start for ever.
void OnNoAnswer(int)
{
    const ssize_t written = ::write(STDERR_FILENO, kNoDisplayLine, std::strlen(kNoDisplayLine));
    static_cast<void>(written);
    ::_exit(1);
}

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (SaysDisplayLost(message)) ExitWith(kDisplayLostLine);
    if (!g_starting) {
        Forward(type, context, message);
        return;
    }
    if (SaysDisplayRefused(message)) g_displayRefused = true;
    if (type != QtFatalMsg) {
        g_held << qFormatLogMessage(type, context, message);
        return;
    }
    if (g_displayRefused) ExitWith(kNoDisplayLine);
    DisplayReached();  // some other failure: Qt's own words, and its abort
    Forward(type, context, message);
}

}  // namespace

void InstallDisplayFailureExit()
{
    g_previous = qInstallMessageHandler(OnMessage);
    std::signal(SIGALRM, OnNoAnswer);
    ::alarm(kDisplayAnswerSeconds);
}

void DisplayReached()
{
    ::alarm(0);
    std::signal(SIGALRM, SIG_DFL);
    g_starting = false;
    for (const QString& line : std::as_const(g_held)) std::fprintf(stderr, "%s\n", qPrintable(line));
    g_held.clear();
}

}  // namespace chromvis
