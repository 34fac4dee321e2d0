/*
 * Answers a screen reader's questions about a line edit straight from the widget, so no copy of
 * text, cursor or selection can go stale. Inserting, deleting and replacing all build the complete
 * new text and hand it to setText, where modality and the validator decide once for every edit.
 * Offsets count QString units from 0, and points and rectangles are in screen coordinates.
 */
#include "platform/accessibility/TextBoxAccessible.h"

#include "platform/accessibility/AccessibleInterfaces.h"
#include "platform/Modality.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QValidator>

namespace chromvis {
namespace {

class TextBoxAccessible final : public QAccessibleWidget,
                                public QAccessibleTextInterface,
                                public QAccessibleEditableTextInterface {
public:
    explicit TextBoxAccessible(QLineEdit* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) return Box()->text();
        return QAccessibleWidget::text(t);
    }

    // A screen reader's edits are input like a typed key: none beneath a modal window.
    void setText(QAccessible::Text t, const QString& text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        // The edit is dropped without a report, as is one the validator refuses below.
        if (!TakesInput(Box())) return;
        QString newText = text;
        int cursor = 0;
        // Only a text that is acceptable as a whole goes in; an intermediate one, which a user
        // could type on the way to a valid value, is refused. The validator may rewrite newText
        // while checking, and that form is what the box gets.
        if (const QValidator* validator = Box()->validator();
            validator && validator->validate(newText, cursor) != QValidator::Acceptable)
            return;
        Box()->setText(newText);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.readOnly = Box()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The result is a void pointer, so the cast must pick the right base first: with several
        // bases, each interface sits at its own address within the object, and a plain this would
        // point to the wrong one.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // The offsets are already 0 here, so an absent selection reads as an empty range.
        if (selectionIndex != 0 || !Box()->hasSelectedText()) return;
        *startOffset = Box()->selectionStart();
        *endOffset = Box()->selectionEnd();
    }
    int selectionCount() const override { return Box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0) Box()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        // The box wants a length, not an end: offsets 2 to 5 become start 2, length 3.
        if (selectionIndex == 0) Box()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return Box()->cursorPosition(); }
    void setCursorPosition(int position) override { Box()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        if (startOffset > endOffset) return {};
        return Box()->text().mid(startOffset, endOffset - startOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override
    {
        return QAccessibleTextInterface::textBeforeOffset(AtCursor(offset), boundary, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override
    {
        return QAccessibleTextInterface::textAfterOffset(AtCursor(offset), boundary, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override
    {
        return QAccessibleTextInterface::textAtOffset(AtCursor(offset), boundary, startOffset, endOffset);
    }
    int characterCount() const override { return int(Box()->text().size()); }

    // The box tells its cursor rectangle, centred on the cursor; the characters stand
    // left and right of it as the font spaces them.
    QRect characterRect(int offset) const override
    {
        const QString all = Box()->text();
        // The place after the last character is a valid cursor position but holds no character, so
        // it has no rectangle.
        if (offset < 0 || offset >= all.size()) return {};
        const QFontMetrics metrics(Box()->font());
        const QRect cursor = Box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // Works back from the cursor to where the text begins, which also accounts for scrolling.
        // With the cursor centred at x 40 after three characters of 8 pixels, the text begins at
        // 16, and the character at offset 1 starts at 24.
        const int textLeft = cursor.center().x() - metrics.horizontalAdvance(all.left(Box()->cursorPosition()));
        const QRect local(textLeft + metrics.horizontalAdvance(all.left(offset)), cursor.top(),
                          metrics.horizontalAdvance(all.mid(offset, 1)), cursor.height());
        return QRect(Box()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return Box()->cursorPositionAt(Box()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int endIndex) override { Box()->setCursorPosition(endIndex); }

    // The text has no attributes: one run over all of it.
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        // The offset just past the end counts as inside the run: for "abc", 0 to 3 all answer the
        // range 0 to 3, while 4 answers -1 for both ends.
        const int count = characterCount();
        if (offset < 0 || offset > count) {
            *startOffset = *endOffset = -1;
            return {};
        }
        *startOffset = 0;
        *endOffset = count;
        return {};
    }

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, {}); }
    // An empty range replaces nothing, so the text is only added.
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        const QString all = Box()->text();
        // A bad range is refused, not clipped. Otherwise the new text is joined from three pieces:
        // replacing 1 to 2 of "#12" by "F" gives "#F2".
        if (startOffset < 0 || startOffset > endOffset || endOffset > all.size()) return;
        setText(QAccessible::Value, all.left(startOffset) + text + all.mid(endOffset));
    }

private:
    // The cast holds because the constructor accepts nothing but a QLineEdit.
    QLineEdit* Box() const { return static_cast<QLineEdit*>(widget()); }
    // -2 stands for the cursor's place.
    int AtCursor(int offset) const { return offset == -2 ? cursorPosition() : offset; }
};

}  // namespace

void UseTextBoxInterface(QLineEdit* box)
{
    ReplaceAccessibleInterface<TextBoxAccessible>(box, [box] { return new TextBoxAccessible(box); });
}

}  // namespace chromvis
