#pragma once
// Message boxes and the beep, the two ways the program answers wrong input. Tests replace
// both with hooks so that nothing blocks and every answer can be checked.
#include "core/Messages.h"

#include <QString>
#include <functional>

class QWidget;

namespace chromvis {

// Always one OK button. Modal over the active window; returns once the user has closed it.
void ShowMessageBox(const QString& prompt, MessageStyle style, const QString& title);
void Beep();

struct ShownMessage {
    QString prompt;
    MessageStyle style;
    QString title;
};
// While a hook is set, it is called instead of showing the message or sounding the beep.
void SetMessageBoxHook(std::function<void(const ShownMessage&)> hook);
void SetBeepHook(std::function<void()> hook);

}  // namespace chromvis
