#pragma once
#include <QObject>

struct _XDisplay;

namespace chromvis::x11 {

// Xlib keeps a note of each request until it next waits for a reply, and Qt's X11 plugin, which
// sets window titles through Xlib, never waits there: the notes pile up and pin the heap (Xlib).
// One round trip after a window is shown lets Xlib drop them. Install it on the application.
class XlibNotesDrain : public QObject {
public:
    XlibNotesDrain(_XDisplay* display, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    _XDisplay* m_display;
    bool m_pending = false;
};

}  // namespace chromvis::x11
