#pragma once
// Which window takes input while another one is open over it. The toolkit keeps the mouse and
// the keyboard from a window beneath a modal window or an open popup menu; everything else that
// acts for the user (a screen reader's press, a menu action) asks here first, so that it is
// refused in the same way.
class QWidget;

namespace chromvis {

// False while a popup menu other than `control`'s window is open, or a modal window that is
// not `control`'s window (a message box over the palette blocks the palette too).
bool TakesInput(const QWidget* control);

// Closes every open popup menu, innermost first, so that their exec() calls return.
void ClosePopupMenus();

}  // namespace chromvis
