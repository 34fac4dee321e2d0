#pragma once
// The interfaces through which assistive technology sees controls that carry
// AccessibleTraits; every other control keeps the toolkit's own.
#include <QAccessible>

class QWidget;

namespace chromvis {

// Registers `make()` as `object`'s interface in place of the one the toolkit made, unless the
// object has an `Interface` already.
template <class Interface, class Make>
void ReplaceAccessibleInterface(QObject* object, Make make)
{
    QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(object);
    if (dynamic_cast<Interface*>(existing)) return;
    if (existing) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
    QAccessible::registerAccessibleInterface(make());
}

// Replaces the toolkit's interface of `control` by one that follows its traits. The
// toolkit asks its own factory before any installed one for its own classes, so the
// interface is registered for the control directly.
void UseTraitsInterface(QWidget* control);

// Lists open popup menus among the application's windows, where a screen reader looks for them.
void ListPopupMenusAmongWindows();

// The interface of part `index` of `control`'s exposed parts, or nullptr.
QAccessibleInterface* AccessiblePart(QWidget* control, int index);

}  // namespace chromvis
