#include "platform/TextBox.h"

#include <QKeyEvent>

namespace chromvis {
namespace {

// The character codes a key press types, or none for an editing command.
bool IsTypedCharacter(const QKeyEvent& event)
{
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) return false;
    const QString text = event.text();
    if (text.isEmpty()) return false;
    switch (event.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    default:
        break;
    }
    // Delete and other control keys carry control characters but type nothing.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return true;
}

std::int16_t CodeOfKey(const QKeyEvent& event, QChar c)
{
    switch (event.key()) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    default: return static_cast<std::int16_t>(c.unicode());
    }
}

}  // namespace

TextBox::TextBox(QWidget* parent) : QLineEdit(parent)
{
    // Text composed by an input method would bypass the key filter.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    connect(this, &QLineEdit::textChanged, this, &TextBox::RestoreLimitOnceShortEnough);
}

void TextBox::SetMaxLength(int limit)
{
    m_limit = limit;
    if (text().size() <= limit) setMaxLength(limit);
}

void TextBox::SetTextFromProgram(const QString& newText)
{
    if (newText == text()) return;
    if (newText.size() > maxLength()) setMaxLength(int(newText.size()));
    setText(newText);
    RestoreLimitOnceShortEnough();
}

void TextBox::RestoreLimitOnceShortEnough()
{
    if (maxLength() != m_limit && text().size() <= m_limit) setMaxLength(m_limit);
}

void TextBox::keyPressEvent(QKeyEvent* event)
{
    if (!m_keyPress || !IsTypedCharacter(*event)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QString passed;
    for (const QChar c : event->text()) {
        std::int16_t code = CodeOfKey(*event, c);
        m_keyPress(code);
        if (code != 0) passed += QChar(char16_t(code));
    }
    event->accept();
    if (passed.isEmpty()) return;
    if (passed == event->text()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent filtered(event->type(), event->key(), event->modifiers(), passed, event->isAutoRepeat(),
                       ushort(event->count()));
    QLineEdit::keyPressEvent(&filtered);
}

}  // namespace chromvis
