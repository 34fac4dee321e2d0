#include "platform/help/ViewerHelpService.h"

#include "platform/AppDirectory.h"
#include "platform/help/HelpFile.h"
#include "platform/help/HelpPopup.h"
#include "platform/help/HelpSocket.h"
#include "platform/help/WebAddress.h"
#include "platform/x11/ScreenPosition.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QWidget>

namespace chromvis {

ViewerHelpService::Environment ViewerHelpService::RealEnvironment()
{
    return {
        [] { return AppDirectory() + QStringLiteral("chromvis.hlp"); },
        [] { return QCoreApplication::applicationDirPath() + QStringLiteral("/chromvis-help"); },
        [] { return RuntimeHelpSocketPath(); },
        [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        },
        [](const QUrl& url) { return QDesktopServices::openUrl(url); },
    };
}

ViewerHelpService::ViewerHelpService() : ViewerHelpService(RealEnvironment()) {}

ViewerHelpService::ViewerHelpService(Environment environment) : m_environment(std::move(environment)) {}

// The path is built anew at every call: the program's directory may be set after the service
// was made.
HelpRequest ViewerHelpService::RequestFor(HelpRequest::Kind kind, int contextNumber) const
{
    HelpRequest request;
    request.kind = kind;
    request.file = QFileInfo(m_environment.helpFilePath()).absoluteFilePath().toStdString();
    request.number = contextNumber;
    return request;
}

void ViewerHelpService::ShowHelpTopic(QWidget*, int contextNumber)
{
    Deliver(RequestFor(HelpRequest::Kind::Topic, contextNumber));
}

// The file is read anew for every popup, so an edited file shows at the next right click; the
// read is a small part of a popup's time (bench/README.md). What the file does not hold, because
// it is missing, no regular file, damaged or lacks that number, shows nothing: the program has no
// message of its own about its help.
void ViewerHelpService::ShowHelpPopup(QWidget* control, QPointF at, int contextNumber)
{
    if (!control || contextNumber < 1 || contextNumber > kMaxContextNumber) return;
    const QString path = QFileInfo(m_environment.helpFilePath()).absoluteFilePath();
    const HelpFileParse parse = ReadHelpFile(std::filesystem::path(QFile::encodeName(path).toStdString()));
    const HelpEntry* entry = parse.usable ? parse.file.Popup(contextNumber) : nullptr;
    if (!entry) return;
    QWidget* window = control->window();
    if (m_popup && m_popup->parentWidget() != window) delete m_popup;
    if (!m_popup) m_popup = new HelpPopup(window);
    m_popup->ShowAt(QString::fromStdString(entry->body), x11::MapToScreen(control, at));
}

void ViewerHelpService::OpenHelpFile(QWidget*) { Deliver(RequestFor(HelpRequest::Kind::Contents)); }

void ViewerHelpService::OpenWebPage(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (IsOpenableWebAddress(url)) m_environment.openUrl(url);
}

// Whether the file or the viewer exists is not checked here: the viewer says so in its own
// window, and a missing viewer simply shows nothing.
void ViewerHelpService::Deliver(const HelpRequest& request)
{
    const std::vector<std::string> arguments = HelpRequestArguments(request);
    if (!ParseHelpRequest(arguments)) return;
    const std::string socketPath = QFile::encodeName(m_environment.socketPath()).toStdString();
    if (SendHelpRequest(socketPath, request, kConnectTimeoutMs, kReplyTimeoutMs)) return;
    QStringList viewerArguments;
    for (const std::string& argument : arguments) viewerArguments << QString::fromStdString(argument);
    m_environment.startDetached(m_environment.viewerProgram(), viewerArguments);
}

bool IsOpenableWebAddress(const QUrl& url)
{
    return url.isValid() && !url.isRelative() && IsWebAddress(url.scheme().toStdString(), url.host().toStdString());
}

}  // namespace chromvis
