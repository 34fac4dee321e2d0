#include "platform/PopupMenu.h"

#include "platform/RepeatedClick.h"
#include "platform/Twips.h"

#include <QAccessible>
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

namespace chromvis {
namespace {

// The press that repeats the click which opened the menu, outside the menu, would close it, and
// its release open the menu anew: such a press and its release go nowhere.
class RepeatedClickGuard final : public QObject {
public:
    explicit RepeatedClickGuard(QMenu* menu) : QObject(menu), m_menu(menu) { menu->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show: m_click.Arm(QCursor::pos(), RepeatedClick::Within::DoubleClickInterval); return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (m_menu->geometry().contains(static_cast<const QMouseEvent&>(*event).globalPosition().toPoint())) {
                m_click.Disarm();
                return false;
            }
            return m_click.Take(*event, false);
        default: return m_click.Take(*event, false);
        }
    }

private:
    QMenu* m_menu;
    RepeatedClick m_click;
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
