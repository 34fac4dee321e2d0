#include "platform/PopupMenu.h"

#include "platform/Twips.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace chromvis {

void PopupMenu::Show(QWidget* window, int xTwips, int yTwips) const
{
    QMenu menu(window);
    menu.setObjectName(m_name);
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
    const QAction* chosen = menu.exec(window->mapToGlobal(TwipsPoint(xTwips, yTwips)));
    if (!chosen) chosen = triggered;
    for (const auto& [action, item] : actions)
        if (action == chosen && item->click) item->click();
}

}  // namespace chromvis
