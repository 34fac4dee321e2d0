#pragma once
// While it lives, a new text in a text browser sends a screen reader no caret event: Orca takes
// one that comes after a window has shown for a move of the focus, says nothing, and then stays
// silent when the real focus arrives (Orca).
#include <QSignalBlocker>

class QTextEdit;

namespace chromvis {

class SilentCaret {
public:
    explicit SilentCaret(QTextEdit* text);

private:
    QSignalBlocker m_quiet;
};

}  // namespace chromvis
