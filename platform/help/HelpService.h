#pragma once
// What the windows ask of the help: a topic, a popup for a control, the whole file, or a web
// page. The windows get one injected, so their tests can pass a recording double.
//
// Every operation returns at once and reports nothing to the user, ever: a missing help
// file, viewer or browser is the viewer's or the desktop's business, not the caller's.
#include <QPointF>
#include <QString>

class QWidget;

namespace chromvis {

class HelpService {
public:
    virtual ~HelpService() = default;

    // The topic with this context number, in the help viewer's own window.
    virtual void ShowHelpTopic(QWidget* owner, int contextNumber) = 0;
    // The popup text with this context number, in a small frame at `at`, the point in
    // `control`'s own pixels where the click was, as a popup of the control's window.
    virtual void ShowHelpPopup(QWidget* control, QPointF at, int contextNumber) = 0;
    // The whole help file: the viewer opens on its contents page.
    virtual void OpenHelpFile(QWidget* owner) = 0;
    // The default browser; only http and https addresses are opened.
    virtual void OpenWebPage(const QString& address) = 0;
};

}  // namespace chromvis
