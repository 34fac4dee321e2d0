/*
 * Gives a popup window an interface with the tool tip role and the application as its parent.
 */
#include "platform/accessibility/ToolTipAccessible.h"

#include "platform/accessibility/AccessibleInterfaces.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QWidget>

namespace chromvis {
namespace {

class ToolTipAccessible final : public QAccessibleWidget {
public:
    explicit ToolTipAccessible(QWidget* popup) : QAccessibleWidget(popup, QAccessible::ToolTip) {}
    // Looked up at each call, so no pointer is kept to an interface that may since have been
    // replaced.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
};

}  // namespace

void UseToolTipInterface(QWidget* popup)
{
    ReplaceAccessibleInterface<ToolTipAccessible>(popup, [popup] { return new ToolTipAccessible(popup); });
}

}  // namespace chromvis
