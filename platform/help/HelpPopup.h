#pragma once
// The small frame for a control's short help, drawn by the program itself as a popup of the
// window whose control was clicked: borderless, at the mouse, closes on a click anywhere or a
// key. A tool tip window with that window as its transient parent (on Wayland, an xdg_popup of
// it) rather than a Qt popup: the accessibility tree leaves Qt popups out, and a screen reader
// is to find this one as a tool tip named after the control it explains.
#include "platform/RepeatedClick.h"

#include <QFrame>
#include <QPointer>

#include <memory>

class QAccessibleInterface;
class QTextBrowser;
class QTextDocument;

namespace chromvis {
namespace x11 {
class PointerGrab;
}

class HelpPopup : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxTextWidth = 360;

    // A popup of `owner`'s window, which owns it.
    explicit HelpPopup(QWidget* owner);
    ~HelpPopup() override;

    // Shows the HTML fragment with the frame's top-left corner at the global point `at`, moved
    // only as far as it takes to keep the frame on that screen.
    void ShowAt(const QString& html, QPoint at);
    QTextBrowser* Text() const { return m_text; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Grab();
    void Release();
    bool FilterMouse(QEvent* event);
    void ApplicationStateChanged(Qt::ApplicationState state);

    QTextBrowser* m_text;
    // Sees every mouse event of the application while the popup shows, and the closing click's release.
    QObject* m_mouseWatch;
    bool m_grabPending = false;
    bool m_keyboardGrabbed = false;
    std::unique_ptr<x11::PointerGrab> m_pointer;
    // Where keys arrive without a keyboard grab: the owner window and its focused control.
    QPointer<QWidget> m_keyTargets[2];
    // The button of a click the popup took, until its release, which is not the window's either.
    Qt::MouseButton m_heldButton = Qt::NoButton;
    // The click that opened it, to tell a repetition of it from a new click.
    RepeatedClick m_opening;
};

// What a popup is about: its first bold words (each popup begins with its control's
// caption in bold), without a closing colon; "Kurzhilfe" when there are none.
QString PopupTitle(const QTextDocument& document);

}  // namespace chromvis
