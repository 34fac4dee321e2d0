#pragma once
// The small frame for a control's short help: borderless, at the mouse pointer; closes on a
// click anywhere or a key. A tool tip window that takes the pointer and the keyboard while
// shown, rather than a Qt popup: the accessibility tree leaves popups out, and this one a
// screen reader is to hear as a tool tip named after the control it explains.
#include <QFrame>

class QAccessibleInterface;
class QTextBrowser;
class QTextDocument;

namespace chromvis {

class HelpPopup : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxTextWidth = 360;

    explicit HelpPopup(QWidget* parent = nullptr);
    void ShowAt(const QString& html, QPoint at);
    QTextBrowser* Text() const { return m_text; }

    // For QAccessible::installFactory: gives the popup the tool tip role.
    static QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTextBrowser* m_text;
    bool m_grabbed = false;
};

// What a popup is about: its first bold words (each popup begins with its control's
// caption in bold), without a closing colon; "Kurzhilfe" when there are none.
QString PopupTitle(const QTextDocument& document);

}  // namespace chromvis
