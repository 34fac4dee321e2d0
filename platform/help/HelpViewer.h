#pragma once
// The help viewer's windows: one main window for topics (reused by every request) and one
// popup frame for the short texts of controls. Rendering is Qt's rich-text browser; the
// pages come only from the help file, never from disk or the network.
#include "platform/help/HelpFile.h"
#include "platform/help/HelpProtocol.h"

#include <QFrame>
#include <QMainWindow>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <functional>

class QAction;

namespace chromvis {

// Links inside the help: "topic:4" and "contents:"; http and https go to the browser.
QUrl HelpContentsUrl();
QUrl HelpTopicUrl(int number);

// The HTML shown for a page or popup; a German notice when the file or the entry is missing.
QString HelpPageHtml(const HelpFileParse& parse, const QString& path, const QUrl& url);
QString HelpPopupHtml(const HelpFileParse& parse, const QString& path, int number);

class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    using PageSource = std::function<QString(const QUrl&)>;
    explicit HelpBrowser(PageSource source, QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

private:
    PageSource source_;
};

class HelpWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HelpWindow(HelpBrowser::PageSource source, QWidget* parent = nullptr);

    // Shows the page, reloading it when it is the one already shown (the file may have changed).
    void ShowPage(const QUrl& url);
    HelpBrowser* Browser() const { return browser_; }

private:
    HelpBrowser* browser_;
    QAction* back_;
    QAction* forward_;
};

// Borderless, at the mouse pointer; closes on a click, a key or when it loses focus.
class HelpPopup : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxTextWidth = 360;

    explicit HelpPopup(QWidget* parent = nullptr);
    void ShowAt(const QString& html, QPoint at);
    QTextBrowser* Text() const { return text_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QTextBrowser* text_;
    bool wasActive_ = false;
};

class HelpViewer : public QObject {
    Q_OBJECT
public:
    // idleQuitMs: with no window shown for this long the viewer ends; 0 keeps it running.
    explicit HelpViewer(int idleQuitMs, QObject* parent = nullptr);
    ~HelpViewer() override;

    // Rereads the help file each time, then shows what was asked for.
    void Handle(const HelpRequest& request);

    HelpWindow* Window() const { return window_; }
    HelpPopup* Popup() const { return popup_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Load(const QString& path);
    void CheckIdle();
    void Trace(const char* what, int number);

    QString path_;
    HelpFileParse parse_;
    HelpWindow* window_;
    HelpPopup* popup_;
    QTimer idleTimer_;
    // Set by a request, written to CHROMVIS_HELP_TRACE on the next paint of what it showed.
    const char* pendingTrace_ = nullptr;
    int pendingTraceNumber_ = 0;
    QString tracePath_;
};

}  // namespace chromvis
