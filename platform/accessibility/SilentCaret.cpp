#include "platform/accessibility/SilentCaret.h"

#include <QTextEdit>

namespace chromvis {
namespace {

// The caret's events come from the text's control, a private class of Qt's, found by its name.
QObject* TextControlOf(QTextEdit* text)
{
    QObject* control = nullptr;
    for (QObject* child : text->children())
        if (child->inherits("QWidgetTextControl")) control = child;
    return control;
}

}  // namespace

SilentCaret::SilentCaret(QTextEdit* text) : m_quiet(TextControlOf(text)) {}

}  // namespace chromvis
