#pragma once
// What the window tests share: message boxes and beeps answered by the test, and a look
// at the active popup menu while it is open.
#include "platform/UserFeedback.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

namespace chromvis::testing {

// The control of that objectName in `window`; a test asking for one the window lacks stops there.
template <typename T = QWidget>
T* FindControl(const QWidget* window, const char* name)
{
    T* control = window->findChild<T*>(QString::fromLatin1(name));
    if (!control) qFatal("no control %s", name);
    return control;
}

// The centre of a control, in its own coordinates.
inline QPoint Centre(const QWidget* w) { return w->rect().center(); }

// Mouse input goes through the window, as the window system delivers it, so that the
// toolkit picks the control under the pointer.
inline void MoveTo(QWidget* control, QPoint local)
{
    QTest::mouseMove(control->window()->windowHandle(), control->mapTo(control->window(), local));
}
inline void MoveTo(QWidget* control) { MoveTo(control, Centre(control)); }
inline void Press(QWidget* control, Qt::MouseButton button, QPoint local)
{
    QTest::mousePress(control->window()->windowHandle(), button, {}, control->mapTo(control->window(), local));
}
inline void Release(QWidget* control, Qt::MouseButton button, QPoint local)
{
    QTest::mouseRelease(control->window()->windowHandle(), button, {}, control->mapTo(control->window(), local));
}
inline void Click(QWidget* control, Qt::MouseButton button = Qt::LeftButton)
{
    Press(control, button, Centre(control));
    Release(control, button, Centre(control));
}

// Records every message box and beep for the lifetime of the object; each message can run
// a check while it is "open".
class AnsweredFeedback {
public:
    AnsweredFeedback()
    {
        SetMessageBoxHook([this](const ShownMessage& message) {
            messages.push_back(message);
            if (whileOpen) whileOpen(message);
        });
        SetBeepHook([this] { ++beeps; });
    }
    ~AnsweredFeedback()
    {
        SetMessageBoxHook({});
        SetBeepHook({});
    }
    QStringList Prompts() const
    {
        QStringList prompts;
        for (const ShownMessage& m : messages) prompts << m.prompt;
        return prompts;
    }

    std::vector<ShownMessage> messages;
    int beeps = 0;
    std::function<void(const ShownMessage&)> whileOpen;
};

// Runs `act` on the popup menu once it is open (from the event loop the menu runs).
inline void WhenPopupOpens(std::function<void(QMenu*)> act)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        act(menu);
    });
    poll->start();
}

}  // namespace chromvis::testing
