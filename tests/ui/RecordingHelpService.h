#pragma once
// Records what the windows ask of the help, one line per call: the operation, the asking
// window's objectName and the context number or address; for a popup also the control and the
// point in it.
#include "platform/help/HelpContexts.h"  // the numbers the windows ask for
#include "platform/help/HelpService.h"

#include <QStringList>
#include <QWidget>

namespace chromvis::testing {

class RecordingHelpService : public HelpService {
public:
    void ShowHelpTopic(QWidget* owner, int contextNumber) override
    {
        calls << QStringLiteral("ShowHelpTopic %1 %2").arg(NameOf(owner)).arg(contextNumber);
    }
    void ShowHelpPopup(QWidget* control, QPointF at, int contextNumber) override
    {
        calls << QStringLiteral("ShowHelpPopup %1 %2 %3 at %4,%5")
                     .arg(NameOf(control ? control->window() : nullptr), NameOf(control))
                     .arg(contextNumber)
                     .arg(at.x())
                     .arg(at.y());
    }
    void OpenHelpFile(QWidget* owner) override { calls << QStringLiteral("OpenHelpFile %1").arg(NameOf(owner)); }
    void OpenWebPage(const QString& address) override { calls << QStringLiteral("OpenWebPage %1").arg(address); }

    QStringList Log() const { return calls; }
    QStringList calls;

private:
    static QString NameOf(const QWidget* owner) { return owner ? owner->objectName() : QStringLiteral("(none)"); }
};

}  // namespace chromvis::testing
