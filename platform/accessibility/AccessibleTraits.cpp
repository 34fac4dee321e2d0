/*
 * Stores what the windows state about a control in a traits object that is the control's child and
 * dies with it. The first statement creates it and swaps in the interface that reads it; later
 * ones change its fields.
 */
#include "platform/accessibility/AccessibleTraits.h"

#include "platform/accessibility/AccessibleInterfaces.h"

#include <QWidget>

namespace chromvis {
namespace {

const QString kTraitsName = QStringLiteral("AccessibleTraits");

}  // namespace

AccessibleTraits::AccessibleTraits(QWidget* control) : QObject(control) { setObjectName(kTraitsName); }

AccessibleTraits* AccessibleTraits::Find(const QObject* control)
{
    // The class has no Q_OBJECT, so the type matches children of other classes too; the name
    // singles out the traits.
    return control->findChild<AccessibleTraits*>(kTraitsName, Qt::FindDirectChildrenOnly);
}

AccessibleTraits& TraitsOf(QWidget* control)
{
    AccessibleTraits* traits = AccessibleTraits::Find(control);
    if (!traits) {
        traits = new AccessibleTraits(control);
        UseTraitsInterface(control);
    }
    return *traits;
}

void SetAccessibleRole(QWidget* control, QAccessible::Role role) { TraitsOf(control).role = role; }

void MarkDecorative(QWidget* control, bool decorative)
{
    TraitsOf(control).decorative = decorative;
    // The container does the listing, so it too needs an interface that follows traits.
    if (QWidget* container = control->parentWidget()) TraitsOf(container);
}

void OfferPressAction(QWidget* control, QAccessible::Role role, std::function<void()> press)
{
    AccessibleTraits& traits = TraitsOf(control);
    traits.role = role;
    traits.press = std::move(press);
}

void ExposeParts(QWidget* control, AccessibleTraits::Parts parts) { TraitsOf(control).parts = std::move(parts); }

}  // namespace chromvis
