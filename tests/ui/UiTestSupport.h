#pragma once
// What the window tests share: controls found by name, mouse input, message boxes and
// beeps answered by the test, a watcher that answers the modal windows and popup menus
// a test opens, and a check that a test leaves no window open.
#include "platform/UserFeedback.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <string_view>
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

// A message of core/Messages.h as the window shows it.
inline QString Message(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Answers the popup menus and modal windows that open while it lives, each one once, from
// the event loop that the menu's or window's exec() runs, so that exec() can return. One
// that has no answer of its kind is closed and fails the test. Living in one test, it
// cannot answer a window of the next.
class WindowWatch {
public:
    WindowWatch()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible()) m_openBefore.push_back(top);
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { AnswerWhatIsOpen(); });
        m_poll.start();
    }
    ~WindowWatch()
    {
        if (!unanswered.isEmpty())
            QTest::qFail(qPrintable(QStringLiteral("closed without an answer: ") + unanswered.join(u' ')), __FILE__,
                         __LINE__);
    }
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    void OnPopup(std::function<void(QMenu*)> answer) { m_popup = std::move(answer); }

    // For the modal windows of this class.
    template <typename Window>
    void OnModal(std::function<void(Window*)> answer)
    {
        m_modals.push_back([answer = std::move(answer)](QWidget* modal) {
            auto* window = dynamic_cast<Window*>(modal);
            if (window) answer(window);
            return window != nullptr;
        });
    }

    int popupsAnswered = 0;
    int modalsAnswered = 0;
    QStringList unanswered;

private:
    void AnswerWhatIsOpen()
    {
        if (m_answered && !m_answered->isVisible()) m_answered = nullptr;
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()); IsNew(menu)) {
            m_answered = menu;
            if (!m_popup) return CloseUnanswered(menu);
            ++popupsAnswered;
            m_popup(menu);
        } else if (QWidget* modal = QApplication::activeModalWidget(); IsNew(modal)) {
            m_answered = modal;
            for (const auto& answer : m_modals)
                if (answer(modal)) {
                    ++modalsAnswered;
                    return;
                }
            CloseUnanswered(modal);
        }
    }
    bool IsNew(QWidget* window) const
    {
        if (!window || !window->isVisible() || window == m_answered) return false;
        return std::find(m_openBefore.begin(), m_openBefore.end(), window) == m_openBefore.end();
    }
    void CloseUnanswered(QWidget* window)
    {
        unanswered << (window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                      : window->objectName());
        window->close();
    }

    QTimer m_poll;
    std::vector<QPointer<QWidget>> m_openBefore;  // a window shown modal by the test itself is no answer's business
    QPointer<QWidget> m_answered;
    std::function<void(QMenu*)> m_popup;
    std::vector<std::function<bool(QWidget*)>> m_modals;
};

// For a test's cleanup(), once the test has let go of its windows: fails the test that left
// a window or menu open, and hides it so that the next test starts with none.
inline void FailIfAWindowIsLeftOpen()
{
    QStringList open;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        open << (top->objectName().isEmpty() ? QString::fromLatin1(top->metaObject()->className()) : top->objectName());
        top->hide();
    }
    if (!open.isEmpty()) QTest::qFail(qPrintable(QStringLiteral("left open: ") + open.join(u' ')), __FILE__, __LINE__);
}

}  // namespace chromvis::testing
