#include "platform/WhenActive.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace chromvis {
namespace {

// Longer than a window manager takes to hand the activation back, short enough to be taken for
// the result of the key or click.
constexpr int kActivationWaitMs = 500;

}  // namespace

WhenActive::WhenActive(QWidget* window) : QObject(window), m_window(window), m_noActivation(new QTimer(this))
{
    m_noActivation->setSingleShot(true);
    m_noActivation->setInterval(kActivationWaitMs);
    connect(m_noActivation, &QTimer::timeout, this, &WhenActive::RunWaiting);
    window->installEventFilter(this);
}

void WhenActive::Run(std::function<void()> action)
{
    m_waiting = std::move(action);
    if (m_window->isActiveWindow()) {
        m_noActivation->stop();
        // After the events of the key or click that asked for it, so that it follows them.
        QTimer::singleShot(0, this, &WhenActive::RunWaiting);
        return;
    }
    m_noActivation->start();
}

void WhenActive::Cancel()
{
    m_waiting = nullptr;
    m_noActivation->stop();
}

bool WhenActive::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::WindowActivate && m_waiting) {
        m_noActivation->stop();
        // The toolkit moves the focus back right after the activation; the action comes after it.
        QTimer::singleShot(0, this, &WhenActive::RunWaiting);
    }
    return QObject::eventFilter(watched, event);
}

void WhenActive::RunWaiting()
{
    m_noActivation->stop();
    // Taken out first: the action may ask for the next one.
    const std::function<void()> action = std::exchange(m_waiting, nullptr);
    if (action) action();
}

}  // namespace chromvis
