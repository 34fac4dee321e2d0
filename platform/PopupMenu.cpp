#include "platform/PopupMenu.h"

#include "platform/Twips.h"

#include <QAccessible>
#include <QAction>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>

namespace chromvis {
namespace {

// Orca 43's click is often two at once: it finds at once that the pointer has not moved (the
// registry that moves it waits for Orca's answer to the very key) and clicks again a pixel
// beside. The second press, outside the menu the first one opened, would close it, and its
// release open the menu anew. As the second half of a double click on the control, within the
// toolkit's double-click interval and distance of the menu's showing, such a press and its
// release go nowhere.
class RepeatedClickGuard final : public QObject {
public:
    explicit RepeatedClickGuard(QMenu* menu) : QObject(menu), m_menu(menu) { menu->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            m_opener = QCursor::pos();
            m_shown.start();
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto& mouse = static_cast<const QMouseEvent&>(*event);
            const QPoint at = mouse.globalPosition().toPoint();
            const QStyleHints* hints = QGuiApplication::styleHints();
            const bool repeated = m_shown.isValid() && m_shown.elapsed() < hints->mouseDoubleClickInterval() &&
                                  !m_menu->geometry().contains(at) &&
                                  qAbs(at.x() - m_opener.x()) <= hints->mouseDoubleClickDistance() &&
                                  qAbs(at.y() - m_opener.y()) <= hints->mouseDoubleClickDistance();
            m_shown.invalidate();
            if (repeated) m_swallowing = mouse.button();
            return repeated;
        }
        case QEvent::MouseButtonRelease: {
            const bool swallowed = static_cast<const QMouseEvent&>(*event).button() == m_swallowing;
            if (swallowed) m_swallowing = Qt::NoButton;
            return swallowed;
        }
        default: return false;
        }
    }

private:
    QMenu* m_menu;
    QPoint m_opener;
    QElapsedTimer m_shown;
    Qt::MouseButton m_swallowing = Qt::NoButton;
};

}  // namespace

void PopupMenu::Show(QWidget* window, int xTwips, int yTwips) const
{
    QMenu menu(window);
    menu.setObjectName(m_name);
    menu.setAccessibleName(m_title);
    new RepeatedClickGuard(&menu);
    std::vector<std::pair<QAction*, const Item*>> actions;
    for (const Item& item : m_items) {
        if (item.caption == QLatin1String("-")) {
            menu.addSeparator()->setObjectName(item.name);
            continue;
        }
        QAction* action = menu.addAction(item.caption);
        action->setObjectName(item.name);
        // Only shown: the window answers the key itself, so the menu must not answer it too.
        action->setShortcut(item.shortcut);
        action->setShortcutContext(Qt::WidgetShortcut);
        if (item.isDefault) {
            menu.setDefaultAction(action);
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
        }
        actions.emplace_back(action, &item);
    }
    // A screen reader chooses an item by triggering its action, which leaves the menu open
    // and makes no choice of exec's; such a trigger counts as the choice and closes the menu.
    const QAction* triggered = nullptr;
    QObject::connect(&menu, &QMenu::triggered, &menu, [&menu, &triggered](QAction* action) {
        triggered = action;
        menu.close();
    });
    // The toolkit tells a screen reader nothing when a menu opens, only when an item is
    // highlighted; so the open menu is announced as the focus, as a keyboard's menu is.
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu] {
        QTimer::singleShot(0, &menu, [&menu] {
            if (!menu.isVisible() || menu.activeAction()) return;
            QAccessibleEvent opened(&menu, QAccessible::Focus);
            QAccessible::updateAccessibility(&opened);
        });
    });
    const QAction* chosen = menu.exec(window->mapToGlobal(TwipsPoint(xTwips, yTwips)));
    if (!chosen) chosen = triggered;
    for (const auto& [action, item] : actions)
        if (action == chosen && item->click) item->click();
}

}  // namespace chromvis
