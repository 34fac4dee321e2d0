#pragma once
// The small frame for a control's short help: borderless, at the mouse pointer; closes on a
// click, a key or when it loses focus. Screen readers hear it as a tool tip named after the
// control its text explains.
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
    void changeEvent(QEvent* event) override;

private:
    QTextBrowser* m_text;
    bool m_wasActive = false;
};

// What a popup is about: its first bold words (each popup begins with its control's
// caption in bold), without a closing colon; "Kurzhilfe" when there are none.
QString PopupTitle(const QTextDocument& document);

}  // namespace chromvis
