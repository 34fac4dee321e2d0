#pragma once
// The interfaces through which assistive technology sees controls that carry
// AccessibleTraits, and the application; every other control keeps the toolkit's own. The
// application's interface lists open popup menus among its windows, where a screen reader
// looks for them; it is the application's from the start.
#include <QAccessible>

class QWidget;

namespace chromvis {

// Registers `make()` as `object`'s interface in place of the one the toolkit made, unless the
// object has an `Interface` already: the one way the program gives an object an interface of its
// own. Not a factory (QAccessible::installFactory): Qt asks the factory installed last first, but
// only for an object it has no interface cached for, and it caches one as soon as anything about
// the object is told, often while the object is still being built (QLabel("x") tells its new
// name), when the object's class is still its base class.
template <class Interface, class Make>
void ReplaceAccessibleInterface(QObject* object, Make make)
{
    QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(object);
    if (dynamic_cast<Interface*>(existing)) return;
    if (existing) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
    QAccessible::registerAccessibleInterface(make());
}

// Replaces the toolkit's interface of `control` by one that follows its traits.
void UseTraitsInterface(QWidget* control);

// The interface of part `index` of `control`'s exposed parts, or nullptr.
QAccessibleInterface* AccessiblePart(QWidget* control, int index);

}  // namespace chromvis
