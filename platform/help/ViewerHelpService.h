#pragma once
// The help service of the real program: hands each request to the chromvis-help viewer,
// which shows topics and popups in its own process (so an open help window outlives
// Chromvis), and opens web pages in the desktop's default browser.
#include "platform/help/HelpProtocol.h"
#include "platform/help/HelpService.h"

#include <QPoint>
#include <QUrl>

#include <functional>

namespace chromvis {

class ViewerHelpService final : public HelpService {
public:
    // Everything the service reaches outside the program; tests replace single parts.
    struct Environment {
        std::function<QString()> helpFilePath;   // AppDirectory() + "chromvis.hlp"
        std::function<QString()> viewerProgram;  // chromvis-help beside the executable
        std::function<QString()> serverName;     // the running viewer's socket
        std::function<QPoint()> mousePosition;   // global, where the popup goes
        std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
        std::function<bool(const QUrl&)> openUrl;
    };
    static Environment RealEnvironment();

    // A running viewer answers within a millisecond or two; a hung one must not stall the
    // asking window for long. Past these, a new viewer is started, which retries patiently.
    static constexpr int kConnectTimeoutMs = 20;
    static constexpr int kReplyTimeoutMs = 50;

    ViewerHelpService();
    explicit ViewerHelpService(Environment environment);

    void ShowHelpTopic(QWidget* owner, int contextNumber) override;
    void ShowHelpPopup(QWidget* owner, int contextNumber) override;
    void OpenHelpFile(QWidget* owner) override;
    void OpenWebPage(const QString& address) override;

private:
    QString HelpFile() const;
    void Deliver(const HelpRequest& request);

    Environment environment_;
};

// Only absolute http and https addresses with a host; anything else would hand the desktop
// a file, a script or a program to run.
bool IsOpenableWebAddress(const QUrl& url);

}  // namespace chromvis
