#pragma once
// Automatic drag: a control that starts dragging by itself once the left button is pressed on
// it and the pointer moves past the drag distance, showing its drag icon under the pointer.
// What it drags is of a format no program knows, so a drop anywhere does nothing.
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <functional>

class QDrag;
class QWidget;

namespace chromvis {

class AutomaticDrag : public QObject {
public:
    AutomaticDrag(QWidget* control, QPixmap dragIcon);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartDrag();

    QWidget* m_control;
    QPixmap m_dragIcon;
    QPoint m_pressedAt;
    bool m_armed = false;
};

// While a hook is set, a drag that would start is handed to it instead of being run: running
// one blocks until the button is let go, which a test cannot do from inside.
void SetAutomaticDragHook(std::function<void(QDrag&)> hook);

}  // namespace chromvis
