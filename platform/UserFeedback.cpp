/*
 * Hands each message or beep to a hook if one is installed, and to the toolkit otherwise. The
 * hooks live in function-local statics that the setters and the showing functions share, so
 * setting an empty function brings the real box and sound back.
 */
#include "platform/UserFeedback.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace chromvis {
namespace {

std::function<void(const ShownMessage&)>& MessageHook()
{
    static std::function<void(const ShownMessage&)> hook;
    return hook;
}

std::function<void()>& BeepHook()
{
    static std::function<void()> hook;
    return hook;
}

QMessageBox::Icon IconOf(MessageStyle style)
{
    switch (style) {
    case MessageStyle::Exclamation: return QMessageBox::Warning;
    case MessageStyle::Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

}  // namespace

void ShowMessageBox(const QString& prompt, MessageStyle style, const QString& title)
{
    if (MessageHook()) {
        MessageHook()({prompt, style, title});
        return;
    }
    // A modal dialog comes first, so that a box raised from it belongs to that dialog; with no
    // active window either, the box has no parent.
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent) parent = QApplication::activeWindow();
    QMessageBox box(IconOf(style), title, QString(prompt).replace(QLatin1String("\r\n"), QLatin1String("\n")),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.exec();
}

void Beep()
{
    if (BeepHook()) {
        BeepHook()();
        return;
    }
    QApplication::beep();
}

void SetMessageBoxHook(std::function<void(const ShownMessage&)> hook) { MessageHook() = std::move(hook); }
void SetBeepHook(std::function<void()> hook) { BeepHook() = std::move(hook); }

}  // namespace chromvis
