#include "platform/KeyPreview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace chromvis {
namespace {

int KeyCodeOf(int qtKey)
{
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return kKeyF1 + (qtKey - Qt::Key_F1);
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) return qtKey;
    return 0;
}

}  // namespace

KeyPreview::KeyPreview(QWidget* window, KeyDownHandler keyDown)
    : QObject(window), m_window(window), m_keyDown(std::move(keyDown))
{
    qApp->installEventFilter(this);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return false;
    // A key goes first to the focused control; the window takes it there, once, before the
    // event could be passed on to the control's containers.
    QWidget* firstReceiver = QApplication::focusWidget();
    if (!firstReceiver || firstReceiver->window() != m_window) firstReceiver = m_window;
    if (watched != firstReceiver) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    int shift = 0;
    if (key->modifiers() & Qt::ShiftModifier) shift |= 1;
    if (key->modifiers() & Qt::ControlModifier) shift |= 2;
    if (key->modifiers() & Qt::AltModifier) shift |= 4;
    m_keyDown(KeyCodeOf(key->key()), shift);
    return false;
}

}  // namespace chromvis
