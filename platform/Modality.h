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

// Call once at start. A window beneath a modal window that the window manager activates (the
// user clicked it) hands the activation on to the modal window, so that the keys keep reaching
// it (Esc on the About window); window managers that are not told a window is modal, or do not
// care, would leave the keyboard with the window that takes none.
void KeepActivationInModalWindows();

}  // namespace chromvis
