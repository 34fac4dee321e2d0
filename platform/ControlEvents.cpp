#include "platform/ControlEvents.h"

#include "platform/RepeatedClick.h"
#include "platform/Twips.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace chromvis {
namespace {

// Codes add up, so a move with left and right held gives 1 + 2 = 3.
int ButtonCode(Qt::MouseButtons buttons)
{
    int code = 0;
    if (buttons & Qt::LeftButton) code |= 1;
    if (buttons & Qt::RightButton) code |= 2;
    if (buttons & Qt::MiddleButton) code |= 4;
    return code;
}

int ShiftCode(Qt::KeyboardModifiers modifiers)
{
    int code = 0;
    if (modifiers & Qt::ShiftModifier) code |= 1;
    if (modifiers & Qt::ControlModifier) code |= 2;
    if (modifiers & Qt::AltModifier) code |= 4;
    return code;
}

// The buttons come from the caller because the event's own buttons() no longer holds the one just
// released.
MouseArgs ArgsOf(const QMouseEvent& event, Qt::MouseButtons buttons)
{
    const QPointF twips = PixelsToTwips(event.position());
    return {ButtonCode(buttons), ShiftCode(event.modifiers()), twips.x(), twips.y()};
}

// A release that closes its window (a pick in the palette) leaves the pointer over the window
// beneath; the second click of a double click must not land there (on "Beenden", say): the next
// press of the same button that repeats it, and what it brings up to its release, go nowhere.
class SecondClickGuard : public QObject {
public:
    static void Arm(QPointF globalPosition, Qt::MouseButton button)
    {
        static auto* guard = new SecondClickGuard(QCoreApplication::instance());
        guard->m_click.Arm(globalPosition, RepeatedClick::Within::DoubleClickInterval, button);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // At the window, before the toolkit picks a control for the event.
        return watched->isWindowType() && m_click.Take(*event, true);
    }

private:
    explicit SecondClickGuard(QObject* application) : QObject(application) { application->installEventFilter(this); }

    RepeatedClick m_click;
};

}  // namespace

void PrepareControl(QWidget* control)
{
    control->setAttribute(Qt::WA_NoMousePropagation);
    control->setMouseTracking(true);
}

ControlEvents::ControlEvents(QWidget* control) : QObject(control)
{
    setObjectName(QStringLiteral("ControlEvents"));
    PrepareControl(control);
    control->installEventFilter(this);
}

ControlEvents& ControlEvents::Of(QWidget* control)
{
    // The class has no meta-object of its own, so the name identifies it. It must equal the one
    // the constructor sets, or each call would add another filter with separate handlers.
    if (auto* existing = control->findChild<ControlEvents*>(QStringLiteral("ControlEvents"),
                                                            Qt::FindDirectChildrenOnly))
        return *existing;
    return *new ControlEvents(control);
}

// Reaches the widgets that exist at the time of the call, at any depth; one added later needs
// PrepareControl or Of itself.
void ControlEvents::PrepareWindow(QWidget* window)
{
    window->setMouseTracking(true);
    for (QWidget* control : window->findChildren<QWidget*>()) PrepareControl(control);
}

// Calls Click for buttons as well, unlike the event filter, because no real press reaches the
// button here to make it click.
void ControlEvents::RunLeftClick()
{
    const auto* control = static_cast<const QWidget*>(parent());
    // Through QRectF the centre keeps its half pixel: a width of 21 gives 10.5, where QRect would
    // give 10.
    const QPointF centre = PixelsToTwips(QRectF(control->rect()).center());
    const MouseArgs args{1, 0, centre.x(), centre.y()};
    if (MouseDown) MouseDown(args);
    if (MouseUp) MouseUp(args);
    if (Click) Click();
}

bool ControlEvents::eventFilter(QObject* watched, QEvent* event)
{
    auto* control = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // A second press in quick succession is a press all the same.
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        if (mouse.button() == Qt::LeftButton) m_leftPressed = true;
        if (MouseDown) MouseDown(ArgsOf(mouse, mouse.button()));
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        // Decided before the flag is cleared and before MouseUp runs. A release outside the
        // control still gets MouseUp, but no Click.
        const bool click = mouse.button() == Qt::LeftButton && m_leftPressed &&
                           control->rect().contains(mouse.position().toPoint());
        if (mouse.button() == Qt::LeftButton) m_leftPressed = false;
        if (MouseUp) MouseUp(ArgsOf(mouse, mouse.button()));
        if (click && Click && !qobject_cast<QAbstractButton*>(control)) Click();
        // Checked after the handlers, because they are what may have closed the window.
        if (!control->window()->isVisible()) SecondClickGuard::Arm(mouse.globalPosition(), mouse.button());
        break;
    }
    case QEvent::MouseMove: {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        // A move has no button of its own, so all the held ones are passed.
        if (MouseMove) MouseMove(ArgsOf(mouse, mouse.buttons()));
        break;
    }
    default: break;
    }
    // The control itself still sees every event: a button must still be pressable.
    return false;
}

}  // namespace chromvis
