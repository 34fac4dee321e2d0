#pragma once
// The help popup as a screen reader finds it: a tool tip, and one of the application's windows.
// Qt would make the window it belongs to its parent, though that window does not list it among
// its children; and Orca, finding a focus inside a window it takes for inactive (as that one is
// while the popup holds the keyboard), does not speak it.
class QWidget;

namespace chromvis {

// Replaces the toolkit's interface of the popup window `popup` by this one.
void UseToolTipInterface(QWidget* popup);

}  // namespace chromvis
