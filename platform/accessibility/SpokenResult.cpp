#include "platform/accessibility/SpokenResult.h"

#include "platform/accessibility/AccessibleInterfaces.h"
#include "platform/accessibility/AccessibleTraits.h"

#include <QAccessible>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace chromvis {
namespace {

// Longer than a window manager takes to hand the activation back, short enough to be heard
// as the result of the key.
constexpr int kActivationWaitMs = 500;

}  // namespace

SpokenResult::SpokenResult(QWidget* window) : QObject(window), m_window(window), m_noActivation(new QTimer(this))
{
    m_noActivation->setSingleShot(true);
    m_noActivation->setInterval(kActivationWaitMs);
    connect(m_noActivation, &QTimer::timeout, this, &SpokenResult::ShowNotification);
    AccessibleTraits::Parts notification;
    notification.count = 1;
    notification.role = QAccessible::Notification;
    notification.name = [this](int) { return m_text; };
    notification.rect = [](int) { return QRect(); };
    ExposeParts(window, std::move(notification));
    window->installEventFilter(this);
}

void SpokenResult::Tell(const QString& text)
{
    m_text = text;
    m_waiting = true;
    if (m_window->isActiveWindow()) {
        // After the events of the key or click that asked for it, so that it follows them.
        QTimer::singleShot(0, this, &SpokenResult::ShowNotification);
        return;
    }
    m_noActivation->start();
}

bool SpokenResult::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::WindowActivate && m_waiting) {
        m_noActivation->stop();
        // The toolkit tells the new focus right after the activation; the result comes after it.
        QTimer::singleShot(0, this, &SpokenResult::ShowNotification);
    }
    return QObject::eventFilter(watched, event);
}

void SpokenResult::ShowNotification()
{
    if (!m_waiting) return;
    m_waiting = false;
    m_noActivation->stop();
    if (!QAccessible::isActive()) return;
    if (QAccessibleInterface* notification = AccessiblePart(m_window, 0)) {
        QAccessibleEvent shown(notification, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
}

}  // namespace chromvis
