#pragma once
// What the window tests share: message boxes and beeps answered by the test, and a look
// at the active popup menu while it is open.
#include "platform/UserFeedback.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

namespace chromvis::testing {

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
