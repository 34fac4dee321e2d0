#include "platform/help/ViewerHelpService.h"

#include "platform/AppDirectory.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace chromvis {

ViewerHelpService::Environment ViewerHelpService::RealEnvironment()
{
    return {
        [] { return AppDirectory() + QStringLiteral("chromvis.hlp"); },
        [] { return QCoreApplication::applicationDirPath() + QStringLiteral("/chromvis-help"); },
        [] { return RuntimeHelpSocketPath(); },
        [] { return QCursor::pos(); },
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
    if (kind == HelpRequest::Kind::Popup) {
        const QPoint at = m_environment.mousePosition();
        request.x = at.x();
        request.y = at.y();
    }
    return request;
}

void ViewerHelpService::ShowHelpTopic(QWidget*, int contextNumber)
{
    Deliver(RequestFor(HelpRequest::Kind::Topic, contextNumber));
}

void ViewerHelpService::ShowHelpPopup(QWidget*, int contextNumber)
{
    Deliver(RequestFor(HelpRequest::Kind::Popup, contextNumber));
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

QString RuntimeHelpSocketPath()
{
    const QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QFile::decodeName(HelpSocketPath(QFile::encodeName(directory).toStdString()).c_str());
}

}  // namespace chromvis
