#pragma once
// The help service of the real program: hands each request for a topic or the contents to the
// chromvis-help viewer, which shows them in its own process (so an open help window outlives
// Chromvis), draws the popups itself from the same help file, and opens web pages in the
// desktop's default browser.
#include "platform/help/HelpPopup.h"
#include "platform/help/HelpRequest.h"
#include "platform/help/HelpService.h"

#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace chromvis {

class ViewerHelpService final : public HelpService {
public:
    // Everything the service reaches outside the program; tests replace single parts.
    struct Environment {
        std::function<QString()> helpFilePath;   // AppDirectory() + "chromvis.hlp"
        std::function<QString()> viewerProgram;  // chromvis-help beside the executable
        std::function<QString()> socketPath;     // the running viewer's; empty: none can run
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
    void ShowHelpPopup(QWidget* control, QPointF at, int contextNumber) override;
    void OpenHelpFile(QWidget* owner) override;
    void OpenWebPage(const QString& address) override;

    // The popup last shown, while its window lives; for tests and the benchmark.
    HelpPopup* Popup() const { return m_popup; }

private:
    HelpRequest RequestFor(HelpRequest::Kind kind, int contextNumber = 0) const;
    void Deliver(const HelpRequest& request);

    Environment m_environment;
    QPointer<HelpPopup> m_popup;
};

// An absolute URL that IsWebAddress accepts.
bool IsOpenableWebAddress(const QUrl& url);

}  // namespace chromvis
