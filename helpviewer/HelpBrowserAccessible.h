#pragma once
// What a screen reader reads of the help page. The toolkit's interface of a read-only text
// view gives no caret, no lines and no links: Orca 43 spoke a page as one block and said
// nothing on Tab to a link. This one is the page's text, read by line at the caret, with each
// link a child of role link that takes the focus with the keyboard and can be pressed; each
// page shown is a new object, so that Orca presents it as a focus change and says its title.
#include <functional>

class QAccessibleInterface;

namespace chromvis {

class HelpBrowser;

// Gives `browser` a fresh interface for the page it shows now, in place of any other.
void UseHelpPageInterface(HelpBrowser* browser);

// Tells assistive technology that the focus is on the browser's focused link, or on the page.
void TellHelpPageFocus(HelpBrowser* browser);

// Called with each interface whose focus is told. For the tests: the toolkit passes events on
// only while a screen reader listens, and none does on the offscreen platform.
void WatchHelpPageFocus(std::function<void(QAccessibleInterface*)> watcher);

}  // namespace chromvis
