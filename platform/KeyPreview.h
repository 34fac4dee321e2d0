#pragma once
// A window that sees every key pressed in it before the focused control does.
#include <QObject>
#include <functional>

class QWidget;

namespace chromvis {

inline constexpr int kKeyF1 = 112;

class KeyPreview : public QObject {
public:
    // keyCode: F1 is 112, F2 113, ...; letters and digits their upper-case character; other keys 0.
    // shift: 1 Shift, 2 Ctrl, 4 Alt.
    using KeyDownHandler = std::function<void(int keyCode, int shift)>;

    KeyPreview(QWidget* window, KeyDownHandler keyDown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    KeyDownHandler m_keyDown;
};

}  // namespace chromvis
