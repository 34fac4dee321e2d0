#pragma once
// Shows what each request asks for: rereads the help file, then fills the help window or the
// popup. Ends the process after a while with no window shown.
#include "helpviewer/HelpFile.h"
#include "platform/help/HelpRequest.h"

#include <QIcon>
#include <QObject>
#include <QTimer>

namespace chromvis {

class HelpPopup;
class HelpWindow;

class HelpViewer : public QObject {
    Q_OBJECT
public:
    // idleQuitMs: with no window shown for this long the viewer ends; 0 keeps it running.
    // windowIcon goes on the help window before it is first shown (the popup has no frame).
    explicit HelpViewer(int idleQuitMs, QIcon windowIcon = {}, QObject* parent = nullptr);
    ~HelpViewer() override;

    void Handle(const HelpRequest& request);

    HelpWindow* Window() const { return m_window; }
    HelpPopup* Popup() const { return m_popup; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Load(const QString& path);
    void CheckIdle();
    void Trace(const char* what, int number);

    QString m_path;
    HelpFileParse m_parse;
    HelpWindow* m_window;
    HelpPopup* m_popup;
    QIcon m_windowIcon;
    QTimer m_idleTimer;
    // Set by a request, written to CHROMVIS_HELP_TRACE on the next paint of what it showed.
    const char* m_pendingTrace = nullptr;
    int m_pendingTraceNumber = 0;
    QString m_tracePath;
};

}  // namespace chromvis
