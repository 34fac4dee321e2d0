#include "helpviewer/HelpBrowser.h"

#include "helpviewer/HelpBrowserAccessible.h"
#include "helpviewer/HelpPages.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <utility>

namespace chromvis {

HelpBrowser::HelpBrowser(PageSource source, QWidget* parent) : QTextBrowser(parent), m_source(std::move(source))
{
    setOpenLinks(true);
    setOpenExternalLinks(false);  // doSetSource decides, so "topic:" links stay inside
    document()->setDefaultStyleSheet(QString::fromLatin1(kHelpStyleSheet));
    // A page is shown, or shown anew, once its text has changed and the toolkit is done with it.
    // A link to a place on the same page changes no text, only the source.
    const auto pageShownLater = [this] {
        if (!m_pageShownPending) QMetaObject::invokeMethod(this, &HelpBrowser::PageShown, Qt::QueuedConnection);
        m_pageShownPending = true;
    };
    connect(document(), &QTextDocument::contentsChanged, this, [this, pageShownLater] {
        m_linksStale = true;
        pageShownLater();
    });
    connect(this, &QTextBrowser::sourceChanged, this, pageShownLater);
    connect(this, &QTextBrowser::anchorClicked, this, [this] { m_followed = true; });
    QAccessible::installActivationObserver(this);
    accessibilityActiveChanged(QAccessible::isActive());
    UseHelpPageInterface(this);
}

HelpBrowser::~HelpBrowser() { QAccessible::removeActivationObserver(this); }

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    const bool page = type == QTextDocument::HtmlResource || type == QTextDocument::UnknownResource;
    if (page && IsHelpPageUrl(name)) return m_source(name);
    return {};  // no pictures, style sheets or files from anywhere but the help file
}

void HelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType)
{
    if (IsBrowserLink(name)) {
        QDesktopServices::openUrl(name);
        return;
    }
    if (IsHelpPageUrl(name)) QTextBrowser::doSetSource(name, QTextDocument::HtmlResource);
}

const std::vector<HelpLink>& HelpBrowser::Links() const
{
    if (!m_linksStale) return m_links;
    m_links.clear();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const QString href = format.anchorHref();
            if (!format.isAnchor() || href.isEmpty()) continue;  // a named anchor is no link
            const int start = fragment.position();
            const int end = start + fragment.length();
            // A link's text in several formats (bold inside it) is several fragments.
            if (!m_links.empty() && m_links.back().end == start && m_links.back().href == href) {
                m_links.back().end = end;
                m_links.back().text += fragment.text();
            } else {
                m_links.push_back({start, end, href, fragment.text()});
            }
        }
    }
    m_linksStale = false;
    return m_links;
}

int HelpBrowser::FocusedLink() const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) return -1;
    const std::vector<HelpLink>& links = Links();
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (links[i].start == cursor.selectionStart() && links[i].end == cursor.selectionEnd()) return int(i);
    }
    return -1;
}

void HelpBrowser::Follow(int index)
{
    const std::vector<HelpLink>& links = Links();
    if (index < 0 || index >= int(links.size())) return;
    const QUrl url = source().resolved(QUrl(links[std::size_t(index)].href));
    emit anchorClicked(url);
    setSource(url);
}

bool HelpBrowser::focusNextPrevChild(bool next)
{
    const bool moved = QTextBrowser::focusNextPrevChild(next);
    if (moved && hasFocus()) TellHelpPageFocus(this);
    return moved;
}

// A screen reader's click moves the pointer between its press and its release, which the
// toolkit takes for a selection and then follows nothing: a release on the link that the
// press began on follows it.
void HelpBrowser::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_followedMs >= 0 && now - m_followedMs <= QApplication::doubleClickInterval() &&
        (at - m_followedAt).manhattanLength() <= QApplication::startDragDistance()) {
        m_followedMs = -1;
        event->accept();
        return;
    }
    m_pressedAnchor = event->button() == Qt::LeftButton ? anchorAt(at) : QString();
    QTextBrowser::mousePressEvent(event);
}

void HelpBrowser::mouseReleaseEvent(QMouseEvent* event)
{
    const QString pressed = std::exchange(m_pressedAnchor, QString());
    const QPoint at = event->position().toPoint();
    m_followed = false;
    QTextBrowser::mouseReleaseEvent(event);
    if (!m_followed && event->button() == Qt::LeftButton && !pressed.isEmpty() && anchorAt(at) == pressed) {
        const QTextCursor cursor = cursorForPosition(at);
        const std::vector<HelpLink>& links = Links();
        for (std::size_t i = 0; i < links.size(); ++i) {
            if (links[i].start <= cursor.position() && cursor.position() <= links[i].end && links[i].href == pressed) {
                Follow(int(i));
                break;
            }
        }
    }
    if (m_followed) {
        m_shownByClick = true;
        m_followedAt = at;
        m_followedMs = QDateTime::currentMSecsSinceEpoch();
    }
}

// With a screen reader the page has a caret that the arrow keys move, as a browser's caret
// browsing gives; without one the keys scroll, as they always did.
void HelpBrowser::accessibilityActiveChanged(bool active)
{
    Qt::TextInteractionFlags flags = Qt::TextBrowserInteraction;
    if (active) flags |= Qt::TextSelectableByKeyboard;
    setTextInteractionFlags(flags);
}

// The caret goes where a link to a place on a page leads, so that a screen reader reads on
// from there.
void HelpBrowser::PutCaretAtAnchor(const QString& name)
{
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (!it.fragment().charFormat().anchorNames().contains(name)) continue;
            QTextCursor cursor(document());
            cursor.setPosition(it.fragment().position());
            setTextCursor(cursor);
            return;
        }
    }
}

void HelpBrowser::PageShown()
{
    m_pageShownPending = false;
    if (source().hasFragment() && (textInteractionFlags() & Qt::TextSelectableByKeyboard))
        PutCaretAtAnchor(source().fragment());
    if (std::exchange(m_shownByClick, false)) {
        QTimer::singleShot(kClickedPageTellMs, this, &HelpBrowser::TellPage);
        return;
    }
    TellPage();
}

void HelpBrowser::TellPage()
{
    UseHelpPageInterface(this);
    if (hasFocus()) TellHelpPageFocus(this);
}

}  // namespace chromvis
