#pragma once
// Shows what each request asks for: rereads the help file, then fills the help window. Ends the
// process after a while with the window closed.
#include "platform/help/HelpFile.h"
#include "platform/help/HelpRequest.h"

#include <QIcon>
#include <QObject>
#include <QTimer>

namespace chromvis {

class HelpWindow;

class HelpViewer : public QObject {
    Q_OBJECT
public:
    // idleQuitMs: with no window shown for this long the viewer ends; 0 keeps it running.
    // windowIcon goes on the help window before it is first shown.
    explicit HelpViewer(int idleQuitMs, QIcon windowIcon = {}, QObject* parent = nullptr);
    ~HelpViewer() override;

    void Handle(const HelpRequest& request);

    HelpWindow* Window() const { return m_window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Load(const QString& path);
    void CheckIdle();
    void Trace(int number);

    QString m_path;
    HelpFileParse m_parse;
    HelpWindow* m_window;
    QIcon m_windowIcon;
    QTimer m_idleTimer;
    // Set by a request, written to CHROMVIS_HELP_TRACE on the window's next paint.
    bool m_pendingTrace = false;
    int m_pendingTraceNumber = 0;
    QString m_tracePath;
};

}  // namespace chromvis
