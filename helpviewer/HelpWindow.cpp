/*
 * Builds the help window around a browser that gets its pages from the given source, and ties the
 * toolbar actions to it. Going back and forward is left to the browser's own history, whose
 * signals switch the two actions on and off. Each change of page carries the page's title into the
 * window title.
 */
#include "helpviewer/HelpWindow.h"

#include "helpviewer/HelpPages.h"

#include <QAction>
#include <QStyle>
#include <QToolBar>

namespace chromvis {

HelpWindow::HelpWindow(HelpBrowser::PageSource source, QWidget* parent)
    : QMainWindow(parent), m_browser(new HelpBrowser(std::move(source), this))
{
    setCentralWidget(m_browser);
    setWindowTitle(QStringLiteral("Hilfe"));
    resize(640, 560);

    QToolBar* toolBar = addToolBar(QStringLiteral("Navigation"));
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    auto* contents = new QAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Inhalt"), this);
    contents->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    connect(contents, &QAction::triggered, this, [this] { ShowPage(HelpContentsUrl()); });

    m_back = new QAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Zurück"), this);
    m_back->setShortcut(QKeySequence::Back);
    // Disabled until the browser's signal reports a page to go back to.
    m_back->setEnabled(false);
    connect(m_back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);

    m_forward = new QAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Vorwärts"), this);
    m_forward->setShortcut(QKeySequence::Forward);
    m_forward->setEnabled(false);
    connect(m_forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);

    toolBar->addAction(contents);
    toolBar->addAction(m_back);
    toolBar->addAction(m_forward);

    auto* close = new QAction(QStringLiteral("Schließen"), this);
    close->setShortcuts({QKeySequence::Close, QKeySequence(Qt::Key_Escape)});
    connect(close, &QAction::triggered, this, &QWidget::close);
    // This action is in no toolbar, so it must be added to the window for its shortcuts to work.
    addAction(close);

    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        // A page without a title puts "Hilfe" back, so the previous page's title does not linger.
        setWindowTitle(title.isEmpty() ? QStringLiteral("Hilfe") : title);
    });
}

void HelpWindow::ShowPage(const QUrl& url)
{
    // setSource() does not load the page again when the address is already the current one.
    if (m_browser->source() == url) {
        m_browser->reload();
    } else {
        m_browser->setSource(url, QTextDocument::HtmlResource);
    }
}

}  // namespace chromvis
