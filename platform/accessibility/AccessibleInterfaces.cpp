/*
 * Gives assistive technology a view of controls built from the AccessibleTraits attached to them,
 * and one of the application that includes its open menus. A control's interface answers for its
 * role, press action and children; parts drawn inside it have no widget and get interfaces of
 * their own, made on first request and kept by id until the control's interface goes. Parts look
 * up the control's traits at each question instead of copying them. Presses pass through one
 * deferred step that asks again whether the control takes input. Traits have to be attached before
 * a control gets its interface.
 */
#include "platform/accessibility/AccessibleInterfaces.h"

#include "platform/accessibility/AccessibleTraits.h"
#include "platform/Modality.h"

#include <QAbstractButton>
#include <QAccessibleObject>
#include <QApplication>
#include <QAccessibleWidget>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace chromvis {
namespace {

// Runs `press` once the accessibility request that asked for it has been answered, unless a
// modal window or a popup menu has opened over the control meanwhile (a second press that was
// already under way when the first one opened the About window, say).
void PressLater(QWidget* control, std::function<void()> press)
{
    // The control is the timer's context object: if it is destroyed before the event loop gets
    // here, the call is dropped and the captured pointer is never touched.
    QTimer::singleShot(0, control, [control, press = std::move(press)] {
        if (TakesInput(control)) press();
    });
}

QAccessible::Role RoleOf(QWidget* widget, const AccessibleTraits& traits)
{
    // A role set in the traits wins over the widget's class. The window test comes before the
    // class tests, so a label shown as a window of its own is a Window, not StaticText.
    if (traits.role != QAccessible::NoRole) return traits.role;
    if (widget->isWindow()) return qobject_cast<QDialog*>(widget) ? QAccessible::Dialog : QAccessible::Window;
    if (qobject_cast<QAbstractButton*>(widget)) return QAccessible::Button;
    if (qobject_cast<QLabel*>(widget)) return QAccessible::StaticText;
    return QAccessible::Grouping;
}

// One part drawn inside a control, such as a cell of a picture: a child without a widget.
class PartAccessible final : public QAccessibleInterface,
                             public QAccessibleActionInterface,
                             public QAccessibleTableCellInterface {
public:
    PartAccessible(QWidget* control, int index) : m_control(control), m_index(index) {}

    // The methods below that read the traits ask this first; it tests the control before the
    // lookup, so a part outliving its control answers with empty values.
    bool isValid() const override { return m_control && Traits(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_control ? m_control->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_control.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? Traits()->parts.name(m_index) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid()) return {};
        const QRect local = Traits()->parts.rect(m_index);
        // A part without an area gives a null rectangle, which contains no point, so childAt
        // passes over it. Otherwise only the corner is moved to the screen: a 30 by 15 part at
        // (10, 20) in a control at (100, 200) lies at (110, 220), still 30 by 15.
        if (local.isEmpty()) return {};
        return QRect(m_control->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return isValid() ? Traits()->parts.role : QAccessible::NoRole; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !isValid() || !m_control->isVisible();
        state.offscreen = state.invisible;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        // Offered only with columns above 0, which keeps the division in columnIndex and rowIndex
        // from meeting a zero; those two check validity alone.
        if (type == QAccessible::TableCellInterface && isValid() && Traits()->parts.columns > 0)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    // Like the mouse, a screen reader cannot press a part beneath a modal window or a popup.
    QStringList actionNames() const override
    {
        return isValid() && Traits()->parts.press && TakesInput(m_control) ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        // Asks the list of actions itself, so a press is accepted under exactly the conditions
        // under which it is offered.
        if (name != pressAction() || actionNames().isEmpty()) return;
        // Captures the guarded pointer and the index, not this part, which may be deleted before
        // the press runs. The traits are looked up again then, since they may have changed or
        // gone.
        PressLater(m_control, [control = m_control, index = m_index] {
            if (AccessibleTraits* traits = control ? AccessibleTraits::Find(control) : nullptr)
                if (traits->parts.press) traits->parts.press(index);
        });
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // A cell of a table: where it stands, one row and one column wide, never selected.
    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    // Parts fill the table row by row, the inverse of cellAt: with 4 columns, index 6 stands in
    // column 2 of row 1, both counted from 0.
    int columnIndex() const override { return isValid() ? m_index % Traits()->parts.columns : -1; }
    int rowIndex() const override { return isValid() ? m_index / Traits()->parts.columns : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    AccessibleTraits* Traits() const { return AccessibleTraits::Find(m_control); }

    // Becomes null when the widget is destroyed, as a screen reader may still hold the part's id
    // at that time.
    QPointer<QWidget> m_control;
    int m_index;
};

// A control with traits: its role and press action, its children without the decorative
// ones, and the parts drawn inside it after them.
class TraitsAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    // Dereferences the traits at once, so they must exist by now. The role handed to the base is
    // the one of this moment; role() works it out anew.
    explicit TraitsAccessible(QWidget* widget)
        : QAccessibleWidget(widget, RoleOf(widget, *AccessibleTraits::Find(widget)))
    {}

    ~TraitsAccessible() override
    {
        // The parts are registered with the toolkit, which owns them; without this they would stay
        // registered after the control's interface is gone.
        for (const QAccessible::Id id : m_partIds) QAccessible::deleteAccessibleInterface(id);
    }

    QAccessible::Role role() const override { return RoleOf(widget(), Traits()); }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // The general widget state knows nothing of buttons, so what is particular to a push
        // button is added here.
        if (const auto* button = qobject_cast<const QPushButton*>(widget())) {
            state.pressed = button->isDown();
            state.defaultButton = button->isDefault();
        }
        return state;
    }

    int childCount() const override { return int(ListedChildren().size()) + Traits().parts.count; }

    QAccessibleInterface* child(int index) const override
    {
        const std::vector<QWidget*> children = ListedChildren();
        if (index < 0) return nullptr;
        if (index < int(children.size())) return QAccessible::queryAccessibleInterface(children[index]);
        // Parts are numbered on from the widgets: with 3 listed widgets and 8 parts, child 3 is
        // part 0 and child 10 is part 7. Beyond that, Part returns null.
        return Part(index - int(children.size()));
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const std::vector<QWidget*> children = ListedChildren();
        // Widgets are recognised by their object. Parts have none, so the second loop compares the
        // registered interfaces; a slot still 0 was never handed out and cannot be the one asked
        // for.
        for (int i = 0; i < int(children.size()); ++i)
            if (child && child->object() == children[i]) return i;
        for (int i = 0; i < int(m_partIds.size()); ++i)
            if (m_partIds[i] && QAccessible::accessibleInterface(m_partIds[i]) == child)
                return int(children.size()) + i;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Looks at direct children in the order of child(), so where rectangles overlap a widget
        // is found before a part.
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* each = child(i);
            if (each && each->rect().contains(x, y)) return each;
        }
        return nullptr;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface && Traits().parts.columns > 0)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // A table of parts: its size and its cells; nothing in it is selected or has headers.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        const int columns = Traits().parts.columns;
        // The column needs its own check, or column 4 of row 0 in a table of 4 would give the
        // first cell of row 1. A gap in an unfilled last row passes here and gets null from Part.
        if (row < 0 || column < 0 || column >= columns || row >= rowCount()) return nullptr;
        return Part(row * columns + column);
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return Traits().parts.columns; }
    int rowCount() const override
    {
        const AccessibleTraits::Parts& parts = Traits().parts;
        // Rounded up so that an unfilled last row counts: 10 parts in 4 columns give 13 / 4 = 3
        // rows.
        return parts.columns > 0 ? (parts.count + parts.columns - 1) / parts.columns : 0;
    }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    // A control beneath a modal window or a popup offers nothing, as a disabled one does: so a
    // screen reader's press is refused there, as a click is.
    QStringList actionNames() const override
    {
        if (!TakesInput(widget())) return {};
        QStringList names = QAccessibleWidget::actionNames();
        if (Traits().press) names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& name) override
    {
        // Checked here too, because a client can ask for an action without having listed the
        // names. The check also covers the actions left to the base class, which do not go through
        // PressLater.
        if (!TakesInput(widget())) return;
        if (name == pressAction() && Traits().press) {
            // Passes a copy of the function, so the pending press does not depend on the traits
            // staying as they are.
            PressLater(widget(), Traits().press);
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    QAccessibleInterface* Part(int index) const
    {
        if (index < 0 || index >= Traits().parts.count) return nullptr;
        // Grows when the count has grown and never shrinks, so parts already made keep their slots
        // and ids.
        if (int(m_partIds.size()) < Traits().parts.count) m_partIds.resize(Traits().parts.count, 0);
        // Made once for each index: repeated questions get the same interface, which the
        // comparison in indexOfChild relies on.
        if (!m_partIds[index])
            m_partIds[index] = QAccessible::registerAccessibleInterface(new PartAccessible(widget(), index));
        return QAccessible::accessibleInterface(m_partIds[index]);
    }

private:
    // Dereferenced without a test: the traits must stay attached to the control for as long as
    // this interface answers.
    const AccessibleTraits& Traits() const { return *AccessibleTraits::Find(widget()); }

    std::vector<QWidget*> ListedChildren() const
    {
        std::vector<QWidget*> listed;
        for (QObject* object : widget()->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            // Child windows and menus are no contents of the control; they belong among the
            // application's windows.
            if (!child || child->isWindow() || qobject_cast<QMenu*>(child)) continue;
            const AccessibleTraits* traits = AccessibleTraits::Find(child);
            // Leaves out the widget together with everything inside it, as its own children are
            // not visited. A child without traits is listed.
            if (traits && traits->decorative) continue;
            listed.push_back(child);
        }
        return listed;
    }

    // Indexed by part, 0 where none has been made yet; mutable because the const questions fill
    // it.
    mutable std::vector<QAccessible::Id> m_partIds;
};

// The application as a screen reader sees it: Qt leaves popup windows out of the application's
// windows, and Orca ignores an open menu it cannot place in the tree (Qt, Orca); here open popup
// menus follow the other windows.
class ApplicationAccessible final : public QAccessibleApplication {
public:
    int childCount() const override { return int(Windows().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const std::vector<QObject*> windows = Windows();
        const auto found = std::find(windows.begin(), windows.end(), child ? child->object() : nullptr);
        // A null child is refused explicitly, and an interface without an object, such as a part,
        // is not among the windows; both give -1.
        return found == windows.end() || !child ? -1 : int(found - windows.begin());
    }
    QAccessibleInterface* child(int index) const override
    {
        const std::vector<QObject*> windows = Windows();
        return index >= 0 && index < int(windows.size()) ? QAccessible::queryAccessibleInterface(windows[index])
                                                         : nullptr;
    }

private:
    std::vector<QObject*> Windows() const
    {
        std::vector<QObject*> windows;
        // The base class is named explicitly: the overrides of childCount and child call Windows
        // themselves and would recurse without end.
        for (int i = 0; i < QAccessibleApplication::childCount(); ++i)
            if (QAccessibleInterface* each = QAccessibleApplication::child(i)) windows.push_back(each->object());
        // Menus are appended, so opening one leaves the indices of the other windows as they were.
        // A hidden menu still exists as a top-level widget and is skipped.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu*>(top) && top->isVisible()) windows.push_back(top);
        return windows;
    }
};

void UseApplicationInterface()
{
    ReplaceAccessibleInterface<ApplicationAccessible>(qApp, [] { return new ApplicationAccessible; });
}

}  // namespace

QAccessibleInterface* AccessiblePart(QWidget* control, int index)
{
    // The cast gives null for a control that answers through another interface, so such a control
    // has no parts rather than causing an error.
    auto* traits = dynamic_cast<TraitsAccessible*>(QAccessible::queryAccessibleInterface(control));
    return traits ? traits->Part(index) : nullptr;
}

void UseTraitsInterface(QWidget* control)
{
    // Attach the traits to the control before calling this, as the constructor reads them.
    ReplaceAccessibleInterface<TraitsAccessible>(control, [control] { return new TraitsAccessible(control); });
}

// Once, as the application is made: in the program and in every test of its windows alike.
Q_COREAPP_STARTUP_FUNCTION(UseApplicationInterface)

}  // namespace chromvis
