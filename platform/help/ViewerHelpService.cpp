#include "platform/help/ViewerHelpService.h"

#include "platform/AppDirectory.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

namespace chromvis {

ViewerHelpService::Environment ViewerHelpService::RealEnvironment()
{
    return {
        [] { return AppDirectory() + QStringLiteral("chromvis.hlp"); },
        [] { return QCoreApplication::applicationDirPath() + QStringLiteral("/chromvis-help"); },
        [] { return HelpServerName(); },
        [] { return QCursor::pos(); },
        [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        },
        [](const QUrl& url) { return QDesktopServices::openUrl(url); },
    };
}

ViewerHelpService::ViewerHelpService() : ViewerHelpService(RealEnvironment()) {}

ViewerHelpService::ViewerHelpService(Environment environment) : environment_(std::move(environment)) {}

// Built anew at every call: the program's directory may be set after the service was made.
QString ViewerHelpService::HelpFile() const
{
    return QFileInfo(environment_.helpFilePath()).absoluteFilePath();
}

void ViewerHelpService::ShowHelpTopic(QWidget*, int contextNumber)
{
    Deliver(HelpRequest::Topic(HelpFile(), contextNumber));
}

void ViewerHelpService::ShowHelpPopup(QWidget*, int contextNumber)
{
    Deliver(HelpRequest::Popup(HelpFile(), contextNumber, environment_.mousePosition()));
}

void ViewerHelpService::OpenHelpFile(QWidget*) { Deliver(HelpRequest::Contents(HelpFile())); }

void ViewerHelpService::OpenWebPage(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (IsOpenableWebAddress(url)) environment_.openUrl(url);
}

// Whether the file or the viewer exists is not checked here: the viewer says so in its own
// window, and a missing viewer simply shows nothing.
void ViewerHelpService::Deliver(const HelpRequest& request)
{
    if (!IsValidHelpRequest(request)) return;
    if (SendToRunningViewer(environment_.serverName(), request, kConnectTimeoutMs, kReplyTimeoutMs)) return;
    environment_.startDetached(environment_.viewerProgram(), HelpViewerArguments(request));
}

bool IsOpenableWebAddress(const QUrl& url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme();
    return scheme == u"http" || scheme == u"https";
}

}  // namespace chromvis
