/*
 * Exposes the latest result as the window's one accessible part and announces it. Tell stores the
 * text and WhenActive picks the moment; the part's name is read from the stored text when asked
 * for.
 */
#include "platform/accessibility/SpokenResult.h"

#include "platform/accessibility/AccessibleInterfaces.h"
#include "platform/accessibility/AccessibleTraits.h"
#include "platform/WhenActive.h"

#include <QAccessible>
#include <QWidget>

namespace chromvis {

SpokenResult::SpokenResult(QWidget* window) : QObject(window), m_window(window), m_whenActive(new WhenActive(window))
{
    // This sets all of the window's parts, so other parts exposed on the same window would replace
    // the notification.
    AccessibleTraits::Parts notification;
    notification.count = 1;
    notification.role = QAccessible::Notification;
    notification.name = [this](int) { return m_text; };
    notification.rect = [](int) { return QRect(); };
    ExposeParts(window, std::move(notification));
}

void SpokenResult::Tell(const QString& text)
{
    m_text = text;
    m_whenActive->Run([this] { ShowNotification(); });
}

void SpokenResult::ShowNotification()
{
    if (!QAccessible::isActive()) return;
    if (QAccessibleInterface* notification = AccessiblePart(m_window, 0)) {
        QAccessibleEvent shown(notification, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
}

}  // namespace chromvis
