#pragma once
// The help window's page view: shows only pages of the help file, follows "topic:" links
// inside and hands web addresses to the desktop's browser. Nothing is loaded from disk or
// the network.
#include <QAccessible>
#include <QPoint>
#include <QTextBrowser>

#include <functional>
#include <vector>

namespace chromvis {

// A link of the shown page: where its text lies in the document and where it leads.
struct HelpLink {
    int start = 0;
    int end = 0;
    QString href;
    QString text;
};

class HelpBrowser : public QTextBrowser, private QAccessible::ActivationObserver {
    Q_OBJECT
public:
    using PageSource = std::function<QString(const QUrl&)>;
    // A page that a click opened is told this long after it shows: Orca handles the click's
    // press later than the program, and takes the focused object then under the pointer for
    // its focus without a word; the new page's object, told after that, is a change it presents.
    static constexpr int kClickedPageTellMs = 500;

    explicit HelpBrowser(PageSource source, QWidget* parent = nullptr);
    ~HelpBrowser() override;

    QVariant loadResource(int type, const QUrl& name) override;

    // The shown page's links in document order.
    const std::vector<HelpLink>& Links() const;
    // The link that has the keyboard's focus (Tab), or -1.
    int FocusedLink() const;
    // Follows link `index` as a click on it would.
    void Follow(int index);

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void accessibilityActiveChanged(bool active) override;
    void PutCaretAtAnchor(const QString& name);
    void PageShown();
    void TellPage();

    PageSource m_source;
    mutable std::vector<HelpLink> m_links;
    mutable bool m_linksStale = true;
    bool m_pageShownPending = false;
    // The link under a press that has not been released yet.
    QString m_pressedAnchor;
    // Set when the toolkit follows a link itself, so that a release follows it only once.
    bool m_followed = false;
    // Where and when a release last followed a link: a press close to it is the second half
    // of a double click (a screen reader's click can come twice), not a click on the new page.
    QPoint m_followedAt;
    // The page now shown was opened by a click.
    bool m_shownByClick = false;
    qint64 m_followedMs = -1;
};

}  // namespace chromvis
