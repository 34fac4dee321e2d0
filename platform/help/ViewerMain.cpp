// chromvis-help: shows the program's help file. One viewer per user: a second start hands
// its request to the running one and ends, so every topic lands in the same window.
#include "platform/help/HelpProtocol.h"
#include "platform/help/HelpRequestServer.h"
#include "platform/help/HelpViewer.h"
#include "platform/ProgramTexts.h"

#include <QApplication>
#include <QFileInfo>
#include <QLockFile>

#include <cstdio>

namespace {

// After its last window closed the viewer stays this long, so the next popup opens at once.
constexpr int kIdleQuitMs = 10 * 60 * 1000;
// Here nobody waits on us, so a busy viewer gets more time than the program allows.
constexpr int kForwardConnectMs = 500;
constexpr int kForwardReplyMs = 2000;
constexpr int kStartLockMs = 3000;

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("chromvis-help"));
    QApplication::setDesktopFileName(QString::fromLatin1(chromvis::kDesktopFileName));
    QApplication::setQuitOnLastWindowClosed(false);
    chromvis::InstallGermanToolkitTexts(application);

    QStringList arguments = QApplication::arguments().mid(1);
    if (!arguments.isEmpty() && !arguments.last().startsWith(u'-')) {
        arguments.last() = QFileInfo(arguments.last()).absoluteFilePath();
    }
    const std::optional<chromvis::HelpRequest> request = chromvis::HelpRequestFromArguments(arguments);
    if (!request) {
        std::fputs("Aufruf: chromvis-help [--topic NR | --popup NR --at X,Y] HILFEDATEI\n", stderr);
        return 2;
    }

    // Two viewers starting at once would both find no one listening; the lock lets the
    // second find the first.
    const QString serverName = chromvis::HelpServerName();
    QLockFile startLock(chromvis::HelpLockFilePath());
    startLock.tryLock(kStartLockMs);
    if (chromvis::SendToRunningViewer(serverName, *request, kForwardConnectMs, kForwardReplyMs)) return 0;

    chromvis::HelpViewer viewer(kIdleQuitMs);
    chromvis::HelpRequestServer server([&viewer](const chromvis::HelpRequest& next) { viewer.Handle(next); });
    if (!server.Listen(serverName)) {
        std::fprintf(stderr, "chromvis-help: %s ist belegt; dieses Fenster erhält keine weiteren Anfragen.\n",
                     qPrintable(serverName));
    }
    startLock.unlock();

    viewer.Handle(*request);
    return QApplication::exec();
}
