#include "platform/TextBox.h"

#include "platform/accessibility/TextBoxAccessible.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QValidator>
#include <algorithm>

namespace chromvis {
namespace {

// The character codes a key press types, or none for an editing command.
bool IsTypedCharacter(const QKeyEvent& event)
{
    // Ctrl marks an editing command (copy, paste, select all, undo); Ctrl with Alt is AltGr
    // on some systems and types its character. Alt, Meta and Super alone type the key's text,
    // so they pass the filter like any other typed character.
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier)) return false;
    const QString text = event.text();
    if (text.isEmpty()) return false;
    switch (event.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: return true;
    default: break;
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

// The toolkit asks its validator about every change of the text, however it came: typed,
// pasted by key or menu, dropped. That is the one place to see each edit whole.
class EditCheck final : public QValidator {
public:
    using Check = std::function<void(QString& text, int& cursor)>;
    EditCheck(QObject* parent, Check check) : QValidator(parent), m_check(std::move(check)) {}
    State validate(QString& text, int& cursor) const override
    {
        m_check(text, cursor);
        return Acceptable;
    }

private:
    Check m_check;
};

}  // namespace

TextBox::TextBox(QWidget* parent) : QLineEdit(parent)
{
    // Text composed by an input method would bypass the key filter.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setValidator(new EditCheck(this, [this](QString& text, int& cursor) { LimitInsertion(text, cursor); }));
    UseTextBoxInterface(this);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_textBefore = text;
        RestoreLimitOnceShortEnough();
    });
}

void TextBox::SetMaxLength(int limit)
{
    m_limit = limit;
    if (text().size() <= limit) setMaxLength(limit);
}

void TextBox::SetTextFromProgram(const QString& newText)
{
    if (newText == text()) return;
    const QScopedValueRollback fromProgram(m_settingFromProgram, true);
    if (newText.size() > maxLength()) setMaxLength(int(newText.size()));
    setText(newText);
    RestoreLimitOnceShortEnough();
}

void TextBox::LimitInsertion(QString& text, int& cursor) const
{
    if (m_settingFromProgram) return;
    // The edit kept the text before `start` and after the cursor, and inserted what lies
    // between. Where the inserted text begins like the replaced one, `start` comes out later,
    // but the cut below gives the same text.
    const qsizetype after = text.size() - cursor;
    const qsizetype startAtMost = std::min<qsizetype>(cursor, m_textBefore.size() - after);
    qsizetype start = 0;
    while (start < startAtMost && text.at(start) == m_textBefore.at(start)) ++start;
    const qsizetype inserted = cursor - start;
    // The toolkit holds the limit itself, except while it is raised for a longer text the
    // program set: a paste over that text could then fill the raised limit.
    const qsizetype room = std::max<qsizetype>(0, m_limit - (start + after));
    qsizetype keep = std::min(inserted, room);
    // Never half a character: a cut, the toolkit's at its limit or this one, can fall
    // between the two halves of an emoji.
    if (keep > 0 && text.at(start + keep - 1).isHighSurrogate()) --keep;
    if (keep == inserted) return;
    text = text.left(start + keep) + text.mid(cursor);
    cursor = int(start + keep);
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
