#pragma once
// Mouse events as the windows expect them: delivered to the control under the pointer
// alone (never passed on to its container), moves reported without a pressed button too,
// and the control that got a press getting the moves and the release until the button
// is let go, wherever the pointer is. Coordinates are twips relative to the control.
#include <QObject>
#include <functional>

class QWidget;

namespace chromvis {

struct MouseArgs {
    int button;  // 1 left, 2 right, 4 middle; for a move, the buttons held
    int shift;   // 1 Shift, 2 Ctrl, 4 Alt
    double x;
    double y;
};

class ControlEvents : public QObject {
public:
    using MouseHandler = std::function<void(const MouseArgs&)>;

    // The events of `control`, created on first use. Preparing a control makes it keep its
    // mouse events to itself and see moves without a button held.
    static ControlEvents& Of(QWidget* control);

    // Prepares `window` and every control inside it, whether or not it has handlers.
    static void PrepareWindow(QWidget* window);

    MouseHandler MouseDown;
    MouseHandler MouseUp;
    MouseHandler MouseMove;
    // A left press and release on the control; a button's click comes from the button itself.
    std::function<void()> Click;

    // Runs what a left click at the control's centre runs: MouseDown, MouseUp, then Click.
    // For those who press the control without a mouse, such as a screen reader's user.
    void RunLeftClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ControlEvents(QWidget* control);
    bool m_leftPressed = false;
};

// Makes a control deliver mouse events the way ControlEvents describes.
void PrepareControl(QWidget* control);

}  // namespace chromvis
