#pragma once
// The one window for topics and the contents page, reused by every request, with "Inhalt",
// "Zurück" and "Vorwärts".
#include "helpviewer/HelpBrowser.h"

#include <QMainWindow>

class QAction;

namespace chromvis {

class HelpWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HelpWindow(HelpBrowser::PageSource source, QWidget* parent = nullptr);

    // Shows the page, reloading it when it is the one already shown (the file may have changed).
    void ShowPage(const QUrl& url);
    HelpBrowser* Browser() const { return m_browser; }

private:
    HelpBrowser* m_browser;
    QAction* m_back;
    QAction* m_forward;
};

}  // namespace chromvis
