#pragma once
// A menu that is never shown in a menu bar, only popped up at a point of its window.
#include <QString>
#include <QKeySequence>
#include <functional>
#include <vector>

class QWidget;
class QMenu;

namespace chromvis {

class PopupMenu {
public:
    struct Item {
        QString name;     // the item's objectName
        QString caption;  // "&" marks the access key; "-" is a separator line
        std::function<void()> click;
        QKeySequence shortcut = {};  // shown beside the caption
        bool isDefault = false;      // drawn bold
    };

    // `title` is what a screen reader calls the menu; nothing shows it.
    PopupMenu(QString name, QString title, std::vector<Item> items)
        : m_name(std::move(name)), m_title(std::move(title)), m_items(std::move(items))
    {}

    // Pops the menu up with its left edge at `twips` (client twips of `window`) and waits until
    // it closes. When an item was chosen, its click runs before Show returns.
    void Show(QWidget* window, int xTwips, int yTwips) const;

private:
    QString m_name;
    QString m_title;
    std::vector<Item> m_items;
};

}  // namespace chromvis
