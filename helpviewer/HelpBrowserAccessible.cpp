/*
 * Presents the shown help page to assistive technology as a text with a caret and laid-out lines,
 * plus one child object for each link. UseHelpPageInterface must run once the new page is in the
 * browser, since the page object reads the links a single time, when it is built.
 * TellHelpPageFocus comes after it and reports the focused link or else the page. Offsets
 * everywhere are positions in the browser's document, while rectangles go out in screen
 * coordinates. The page object owns its link objects through their registered ids, and replacing
 * it deletes them too.
 */
#include "helpviewer/HelpBrowserAccessible.h"

#include "helpviewer/HelpBrowser.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace chromvis {
namespace {

// A static inside the function is built on first use; returning a reference lets
// WatchHelpPageFocus replace the same watcher that TellHelpPageFocus calls. It starts empty, so
// callers test it before the call.
std::function<void(QAccessibleInterface*)>& FocusWatcher()
{
    static std::function<void(QAccessibleInterface*)> watcher;
    return watcher;
}

// One link of the page: a child without a widget, named by its text.
class HelpLinkAccessible final : public QAccessibleInterface,
                                 public QAccessibleActionInterface,
                                 public QAccessibleHyperlinkInterface {
public:
    // `index` must be the link's place in the browser's Links(), because focus is compared with it
    // and Follow is called with it.
    HelpLinkAccessible(HelpBrowser* browser, int index, HelpLink link)
        : m_browser(browser), m_index(index), m_link(std::move(link))
    {}

    // The browser can be destroyed while a client still holds this object; the QPointer then turns
    // null, and the methods that use the browser check for that first.
    bool isValid() const override { return m_browser != nullptr; }
    // Without an object of its own, the link is not dropped along with a widget: it lives until
    // the page's destructor deletes it by id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_browser ? m_browser->window()->windowHandle() : nullptr; }
    // Looked up on each call, since the page object is replaced when UseHelpPageInterface runs and
    // a stored pointer would then dangle.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_browser.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? m_link.text : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::Link; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.linked = true;
        // Returns early, so that no layout is asked for a rectangle while the browser is gone or
        // hidden.
        if (!m_browser || !m_browser->isVisible()) {
            state.invisible = state.offscreen = true;
            return state;
        }
        state.focused = m_browser->hasFocus() && m_browser->FocusedLink() == m_index;
        // The page's text shows the link already: a link shown as well would be read twice in
        // a screen reader's review of the window, so only the focused one is on screen.
        state.offscreen = !state.focused || !m_browser->viewport()->rect().intersects(LocalRect());
        return state;
    }
    QRect rect() const override
    {
        if (!m_browser) return {};
        const QRect local = LocalRect();
        return QRect(m_browser->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast to the exact base matters: with several bases each one sits at its own address,
        // and the caller turns the void pointer straight back into the interface it asked for.
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        if (type == QAccessible::HyperlinkInterface) return static_cast<QAccessibleHyperlinkInterface*>(this);
        return nullptr;
    }

    // Pressing a link follows it, as a click does.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name != pressAction() || !m_browser) return;
        // Following a link can bring a new page, for which UseHelpPageInterface deletes this very
        // object. The queued call lets doAction return first, and the lambda holds copies of the
        // browser pointer and the index instead of `this`, so it still works after that deletion.
        QMetaObject::invokeMethod(
            m_browser.data(),
            [browser = m_browser, index = m_index] {
                if (browser) browser->Follow(index);
            },
            Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QString anchor() const override { return m_link.text; }
    QString anchorTarget() const override { return m_link.href; }
    int startIndex() const override { return m_link.start; }
    int endIndex() const override { return m_link.end; }

private:
    // The link's first line, in the viewport's coordinates.
    QRect LocalRect() const
    {
        QTextCursor cursor(m_browser->document());
        cursor.setPosition(m_link.start);
        const QRect first = m_browser->cursorRect(cursor);
        QRect box = first;
        // Joins the thin caret rectangles from the link's start to its end, the end included so
        // that the last character is covered. A caret with another top is on the next line and
        // stops the loop: for a link at 10 to 25 that wraps at 18, the box joins the carets at 10
        // to 17.
        for (int position = m_link.start + 1; position <= m_link.end; ++position) {
            cursor.setPosition(position);
            const QRect next = m_browser->cursorRect(cursor);
            if (next.top() != first.top()) break;
            box = box.united(next);
        }
        return box;
    }

    QPointer<HelpBrowser> m_browser;
    int m_index;
    // A copy taken when the page object was built; its offsets fit only the document shown at that
    // time, so a new page needs new link objects.
    HelpLink m_link;
};

// The page: its text, the caret, the lines as they are laid out, its links as children.
class HelpPageAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit HelpPageAccessible(HelpBrowser* browser) : QAccessibleWidget(browser, QAccessible::EditableText)
    {
        // Child number, position in Links() and HelpLink index are all the same number; focusChild
        // relies on this when it passes FocusedLink() to child().
        const std::vector<HelpLink>& links = browser->Links();
        for (std::size_t i = 0; i < links.size(); ++i) {
            auto* link = new HelpLinkAccessible(browser, int(i), links[i]);
            m_linkIds.push_back(QAccessible::registerAccessibleInterface(link));
        }
    }

    ~HelpPageAccessible() override
    {
        // The registry holds the link objects, and nothing else removes them; left there, they
        // would outlive their page.
        for (const QAccessible::Id id : m_linkIds) QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override
    {
        // The title is the one in the page's HTML head, so it carries the help file's title in
        // front of the topic's.
        if (t == QAccessible::Name) return Browser()->documentTitle();
        if (t == QAccessible::Value) return {};
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.editable = false;
        state.multiLine = true;
        state.selectableText = true;
        state.focusable = true;
        return state;
    }

    int childCount() const override { return int(m_linkIds.size()); }
    QAccessibleInterface* child(int index) const override
    {
        return index >= 0 && index < childCount() ? QAccessible::accessibleInterface(m_linkIds[std::size_t(index)])
                                                  : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (std::size_t i = 0; i < m_linkIds.size(); ++i) {
            if (QAccessible::accessibleInterface(m_linkIds[i]) == child) return int(i);
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // `x` and `y` are screen coordinates, as is the rectangle each link returns.
        for (int i = 0; i < childCount(); ++i) {
            if (child(i)->rect().contains(x, y)) return child(i);
        }
        return nullptr;
    }
    // Null while the browser lacks the focus, even if a link is still marked; TellHelpPageFocus
    // then falls back to the page itself.
    QAccessibleInterface* focusChild() const override
    {
        const int link = Browser()->FocusedLink();
        return Browser()->hasFocus() && link >= 0 ? child(link) : nullptr;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleTextInterface. The link the keyboard focuses shows as a selection; it is the
    // focus, not a selection the user made.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const QTextCursor cursor = Browser()->textCursor();
        if (selectionIndex != 0 || selectionCount() == 0) return;
        *startOffset = cursor.selectionStart();
        *endOffset = cursor.selectionEnd();
    }
    int selectionCount() const override
    {
        // While a link has the focus the count is 0, and selection() then leaves both offsets at
        // 0.
        return Browser()->textCursor().hasSelection() && Browser()->FocusedLink() < 0 ? 1 : 0;
    }
    // A text cursor holds a single selection, so adding one replaces the one before.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex != 0) return;
        QTextCursor cursor = Browser()->textCursor();
        // The caret stays where it was; just the anchor moves to it.
        cursor.clearSelection();
        Browser()->setTextCursor(cursor);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0) return;
        QTextCursor cursor(Browser()->document());
        // The start becomes the anchor and the end the caret, so the order counts: a call with 20
        // and 5 selects the same text as 5 and 20 but leaves the caret at 5.
        cursor.setPosition(Clamped(startOffset));
        cursor.setPosition(Clamped(endOffset), QTextCursor::KeepAnchor);
        Browser()->setTextCursor(cursor);
    }
    int cursorPosition() const override { return Browser()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor(Browser()->document());
        cursor.setPosition(Clamped(position));
        Browser()->setTextCursor(cursor);
    }
    // One character for one offset: the document's paragraph and line separators as line feeds.
    QString text(int startOffset, int endOffset) const override
    {
        // Offsets out of range are cut to the text, so -5 to 4 gives the first four characters; a
        // reversed or empty range gives an empty string.
        startOffset = Clamped(startOffset);
        endOffset = Clamped(endOffset);
        if (startOffset >= endOffset) return {};
        QTextCursor cursor(Browser()->document());
        cursor.setPosition(startOffset);
        cursor.setPosition(endOffset, QTextCursor::KeepAnchor);
        QString text = cursor.selectedText();
        for (QChar& c : text) {
            if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QChar(0xfdd0) || c == QChar(0xfdd1))
                c = u'\n';
        }
        return text;
    }
    // The document counts the separator that closes its last paragraph, which is no text to read:
    // a page of "Abc" counts 4 there and 3 here, and an empty one 0.
    int characterCount() const override { return Browser()->document()->characterCount() - 1; }

    // Lines are the lines as laid out in the window, as the caret moves over them.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override
    {
        // The caret's place must be resolved before either branch, since Line would clamp -2 to 0.
        // Other boundaries go to the base class, which works on the plain text, where a wrapped
        // line leaves no trace.
        offset = AtCursor(offset);
        if (boundary != QAccessible::LineBoundary)
            return QAccessibleTextInterface::textAtOffset(offset, boundary, startOffset, endOffset);
        Line(offset, startOffset, endOffset);
        return text(*startOffset, *endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override
    {
        offset = AtCursor(offset);
        if (boundary != QAccessible::LineBoundary)
            return QAccessibleTextInterface::textBeforeOffset(offset, boundary, startOffset, endOffset);
        int start = 0, end = 0;
        Line(offset, &start, &end);
        if (start == 0) {
            *startOffset = *endOffset = -1;
            return {};
        }
        // The position just before a line's start belongs to the line above. With lines at 0 to 12
        // and 12 to 20, offset 15 gives start 12, and Line(11) returns 0 to 12.
        Line(start - 1, startOffset, endOffset);
        return text(*startOffset, *endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override
    {
        offset = AtCursor(offset);
        if (boundary != QAccessible::LineBoundary)
            return QAccessibleTextInterface::textAfterOffset(offset, boundary, startOffset, endOffset);
        int start = 0, end = 0;
        Line(offset, &start, &end);
        if (end >= characterCount()) {
            *startOffset = *endOffset = -1;
            return {};
        }
        // A line's end is exclusive, so it is also the first position of the line below.
        Line(end, startOffset, endOffset);
        return text(*startOffset, *endOffset);
    }

    QRect characterRect(int offset) const override
    {
        if (offset < 0 || offset >= characterCount()) return {};
        QTextCursor cursor(Browser()->document());
        cursor.setPosition(offset);
        const QRect here = Browser()->cursorRect(cursor);
        cursor.setPosition(offset + 1);
        const QRect next = Browser()->cursorRect(cursor);
        // The width is the distance to the next caret position: carets at 40 and 48 give 8. At the
        // end of a line the next caret is on another line, so an average width stands in for it.
        const int width = next.top() == here.top() && next.left() > here.left()
                              ? next.left() - here.left()
                              : Browser()->fontMetrics().averageCharWidth();
        const QRect local(here.left(), here.top(), width, here.height());
        return QRect(Browser()->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return Browser()->cursorForPosition(Browser()->viewport()->mapFromGlobal(point)).position();
    }
    void scrollToSubstring(int startIndex, int) override
    {
        // Scrolling works through the caret, so it also moves the caret to `startIndex` and drops
        // a selection.
        setCursorPosition(startIndex);
        Browser()->ensureCursorVisible();
    }
    // The text reads as one run without attributes: Orca builds a line run by run.
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        const int count = characterCount();
        // `count` itself is accepted, because the caret can stand behind the last character.
        if (offset < 0 || offset > count) {
            *startOffset = *endOffset = -1;
            return {};
        }
        *startOffset = 0;
        *endOffset = count;
        return {};
    }

private:
    // The constructor takes nothing but a HelpBrowser, so the widget is one.
    HelpBrowser* Browser() const { return static_cast<HelpBrowser*>(widget()); }
    int Clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }
    // -2 stands for the caret's place.
    int AtCursor(int offset) const { return offset == -2 ? cursorPosition() : offset; }

    // The laid-out line around `offset`, with the line feed that ends its paragraph.
    void Line(int offset, int* startOffset, int* endOffset) const
    {
        offset = Clamped(offset);
        const QTextBlock block = Browser()->document()->findBlock(offset);
        const QTextLayout* layout = block.layout();
        // The layout counts from its block's start, the page from the document's. In a block at 30
        // wrapped after 14 characters, offset 40 is position 10 of the block, and the line runs
        // from 30 to 44.
        const QTextLine line = layout ? layout->lineForTextPosition(offset - block.position()) : QTextLine();
        // A block that has no laid-out line yet is read as a single line.
        if (!line.isValid()) {
            *startOffset = block.position();
            *endOffset = std::min(block.position() + block.length(), characterCount());
            return;
        }
        *startOffset = block.position() + line.textStart();
        *endOffset = block.position() + line.textStart() + line.textLength();
        // A block's length includes its separator, which only the last line takes along. If the
        // block at 30 holds 25 characters, its last line ends at 56, or at 55 when it closes the
        // document, where the separator is not counted.
        if (line.lineNumber() == layout->lineCount() - 1) *endOffset = block.position() + block.length();
        *endOffset = std::min(*endOffset, characterCount());
    }

    std::vector<QAccessible::Id> m_linkIds;
};

}  // namespace

void UseHelpPageInterface(HelpBrowser* browser)
{
    // The old object goes first, so that the browser has one registered interface. Pointers to the
    // old page or its links are dead from here on.
    if (QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(browser))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
    QAccessible::registerAccessibleInterface(new HelpPageAccessible(browser));
}

void TellHelpPageFocus(HelpBrowser* browser)
{
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(browser);
    if (!page) return;
    // The event is built from an interface, not from an object, since a link has none.
    QAccessibleInterface* focus = page->focusChild() ? page->focusChild() : page;
    if (FocusWatcher()) FocusWatcher()(focus);
    QAccessibleEvent event(focus, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

// An empty function ends the watching.
void WatchHelpPageFocus(std::function<void(QAccessibleInterface*)> watcher) { FocusWatcher() = std::move(watcher); }

}  // namespace chromvis
