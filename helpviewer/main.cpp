// chromvis-help: shows the program's help file. One viewer per user and display: a second start
// there hands its request to the running one and ends, so every topic lands in the same window.
#include "helpviewer/HelpRequestServer.h"
#include "helpviewer/HelpViewer.h"
#include "platform/DisplayConnection.h"
#include "platform/ProgramIdentity.h"
#include "platform/help/HelpRequest.h"
#include "platform/help/HelpSocket.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLockFile>
#include <QTranslator>

#include <cstdio>

namespace {

// After its window closed the viewer stays this long, so the next topic opens at once.
constexpr int kIdleQuitMs = 10 * 60 * 1000;
// Here nobody waits on us, so a busy viewer gets more time than the program allows.
constexpr int kForwardConnectMs = 500;
constexpr int kForwardReplyMs = 2000;
constexpr int kStartLockMs = 3000;

// The program's icon in the sizes of its hicolor set; read only when a window shows it.
QIcon ProgramIcon()
{
    QIcon icon;
    for (const char* file : {"palette-icon.png", "palette-icon-48.png", "palette-icon-128.png", "palette-icon-256.png"})
        icon.addFile(QStringLiteral(":/pictures/") + QLatin1String(file));
    return icon;
}

// The toolkit's own texts (the page's context menu) in German, as the program speaks.
void InstallGermanToolkitTexts(QApplication& application)
{
    auto* texts = new QTranslator(&application);
    if (texts->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(texts);
}

// The command line as the request parser reads it, with a relative help file made absolute.
std::vector<std::string> RequestArguments(const QStringList& arguments)
{
    std::vector<std::string> list;
    for (const QString& argument : arguments) list.push_back(argument.toStdString());
    if (!list.empty() && !arguments.last().startsWith(u'-'))
        list.back() = QFileInfo(arguments.last()).absoluteFilePath().toStdString();
    return list;
}

}  // namespace

int main(int argc, char* argv[])
{
    const auto application = chromvis::ConnectToDisplay(argc, argv, "chromvis-help");
    // The program's window class and desktop id, so that a task bar groups both as one.
    QApplication::setApplicationName(QString::fromLatin1(chromvis::kApplicationName));
    QApplication::setDesktopFileName(QString::fromLatin1(chromvis::kDesktopFileName));
    QApplication::setQuitOnLastWindowClosed(false);
    InstallGermanToolkitTexts(*application);

    const std::optional<chromvis::HelpRequest> request = chromvis::ParseHelpRequest(
        RequestArguments(QApplication::arguments().mid(1)));
    if (!request) {
        std::fputs("Aufruf: chromvis-help [--topic NR] HILFEDATEI\n", stderr);
        return 2;
    }

    // Two viewers starting at once would both find no one listening; the lock lets the
    // second find the first. Without a runtime directory this viewer serves only itself.
    const std::string socketPath = QFile::encodeName(chromvis::RuntimeHelpSocketPath()).toStdString();
    std::optional<QLockFile> startLock;
    if (!socketPath.empty()) {
        startLock.emplace(QFile::decodeName(chromvis::HelpLockFilePath(socketPath).c_str()));
        startLock->tryLock(kStartLockMs);
        if (chromvis::SendHelpRequest(socketPath, *request, kForwardConnectMs, kForwardReplyMs)) return 0;
    }

    chromvis::HelpViewer viewer(kIdleQuitMs, ProgramIcon());
    chromvis::HelpRequestServer server([&viewer](const chromvis::HelpRequest& next) { viewer.Handle(next); });
    if (!socketPath.empty() && !server.Listen(QFile::decodeName(socketPath.c_str()))) {
        std::fprintf(stderr, "chromvis-help: %s ist belegt; dieses Fenster erhält keine weiteren Anfragen.\n",
                     socketPath.c_str());
    }
    if (startLock) startLock->unlock();

    viewer.Handle(*request);
    return QApplication::exec();
}
