#pragma once
// The pointer grab through which a window that is not one of Qt's popups sees every click on the
// screen, also one outside the program, which then goes nowhere else.
#include <QTimer>

class QWidget;

namespace chromvis::x11 {

class PointerGrab {
public:
    // How often a refused grab is asked for again.
    static constexpr int kRetryMs = 20;

    // For `window`, which must outlive the grab.
    explicit PointerGrab(QWidget* window);
    ~PointerGrab();
    PointerGrab(const PointerGrab&) = delete;
    PointerGrab& operator=(const PointerGrab&) = delete;

    // Grabs the pointer now if the server grants it, else every kRetryMs while the window shows,
    // until it does or Release() is called.
    void Take();
    void Release();
    // Whether the grab holds: clicks anywhere reach the window.
    bool Held() const { return m_held; }

private:
    bool TryOnce();

    QWidget* m_window;
    QTimer m_retry;
    bool m_held = false;
};

}  // namespace chromvis::x11
