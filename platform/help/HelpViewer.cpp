/*
 * Turns help requests into pages and small frames on the screen, with the text taken from one
 * parsed help file. Handle has Load read the file afresh, then fills the popup or sends the window
 * to a "topic:N" or "contents:" address. The browser resolves such an address by calling back into
 * HelpPageHtml with the viewer's current parse_ and path_, so Load must come first. Links inside a
 * page take the same way, except web addresses, which go to the desktop. Event filters on the
 * windows drive the idle timer that quits the application and the paint trace.
 */
#include "platform/help/HelpViewer.h"

#include "platform/help/ViewerHelpService.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

namespace chromvis {
namespace {

constexpr char kTopicScheme[] = "topic";
constexpr char kContentsScheme[] = "contents";

// Qt's defaults are sized for web pages; the help reads better a step smaller.
constexpr char kStyleSheet[] =
    "h1 { font-size: x-large; margin-bottom: 8px; }"
    "h2 { font-size: large; margin-top: 14px; }"
    "h3 { font-size: medium; margin-top: 10px; }";

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

// The result is HTML already: escaping it again would show the entities as text, and leaving out
// the escape here would let a "<" in a path act as markup.
QString Quoted(const QString& text) { return u'„' + text.toHtmlEscaped() + u'“'; }

// Both titles are plain text and escaped here, while `body` goes in as finished HTML. The
// three-argument arg() replaces all places in one pass, so a "%1" inside a title or body stays as
// it is.
QString Page(const QString& fileTitle, const QString& title, const QString& body)
{
    // Only the document title, which HelpWindow copies to its title bar, carries the file's title
    // in front; the heading shows the page's own.
    const QString fullTitle = fileTitle.isEmpty() ? title : fileTitle + QStringLiteral(" – ") + title;
    return QStringLiteral("<html><head><title>%1</title></head><body><h1>%2</h1>\n%3</body></html>")
        .arg(fullTitle.toHtmlEscaped(), title.toHtmlEscaped(), body);
}

QString ReadErrorHtml(const HelpFileParse& parse, const QString& path)
{
    QString html = QStringLiteral("<p>Die Hilfedatei %1 konnte nicht gelesen werden.</p>").arg(Quoted(path));
    // Three messages at most, so that a badly broken file still gives a short page; Load logs the
    // full list.
    for (std::size_t i = 0; i < parse.errors.size() && i < 3; ++i) {
        html += QStringLiteral("<p>%1</p>").arg(FromUtf8(FormatHelpFileError(parse.errors[i])).toHtmlEscaped());
    }
    return html;
}

// "topic:4" → 4; 0 for anything else.
int TopicNumber(const QUrl& url)
{
    if (url.scheme() != QLatin1String(kTopicScheme)) return 0;
    bool ok = false;
    const int number = url.path().toInt(&ok);
    // Comparing with the number printed back admits one spelling per topic: "topic:04" and
    // "topic:+4" both read as 4 but differ from "4", so they give 0, as does 65536 for being out
    // of range.
    return ok && number >= 1 && number <= kMaxContextNumber && url.path() == QString::number(number) ? number : 0;
}

}  // namespace

QUrl HelpContentsUrl() { return QUrl(QStringLiteral("contents:")); }
QUrl HelpTopicUrl(int number) { return QUrl(QStringLiteral("topic:%1").arg(number)); }

// Gives a full page for any address, never an empty one: an unusable file, an absent entry and an
// unknown link each become a page that says so. `missing` is prepared before it is known whether
// `entry` was found, and is used only when it stays null.
QString HelpPageHtml(const HelpFileParse& parse, const QString& path, const QUrl& url)
{
    if (!parse.usable) {
        return Page({}, QStringLiteral("Hilfe nicht verfügbar"), ReadErrorHtml(parse, path));
    }
    const QString fileTitle = FromUtf8(parse.file.title);
    const HelpEntry* entry = nullptr;
    QString missing;
    if (url.scheme() == QLatin1String(kContentsScheme)) {
        if (parse.file.contents) entry = &*parse.file.contents;
        missing = QStringLiteral("Die Hilfedatei %1 hat keine Inhaltsseite.").arg(Quoted(path));
    } else if (const int number = TopicNumber(url)) {
        entry = parse.file.Topic(number);
        // The number goes in first and the path last, so a "%1" in the path is not taken for a
        // place to fill.
        missing = QStringLiteral("Das Hilfethema Nr. %1 fehlt in der Hilfedatei %2.").arg(number).arg(Quoted(path));
    } else {
        missing = QStringLiteral("Der Verweis %1 führt zu keinem Hilfethema.").arg(Quoted(url.toString()));
    }
    if (entry) return Page(fileTitle, FromUtf8(entry->title), FromUtf8(entry->body));

    QString body = QStringLiteral("<p>%1</p>").arg(missing);
    // Without a contents page the link would only lead to another page of this kind.
    if (parse.file.contents && url != HelpContentsUrl()) {
        body += QStringLiteral("<p><a href=\"contents:\">Zum Inhalt</a></p>");
    }
    return Page(fileTitle, QStringLiteral("Thema nicht gefunden"), body);
}

// A bare fragment without Page's heading or title, since the popup has no title bar and is sized
// to its text.
QString HelpPopupHtml(const HelpFileParse& parse, const QString& path, int number)
{
    if (!parse.usable) {
        return QStringLiteral("<p>Die Hilfedatei %1 konnte nicht gelesen werden.</p>").arg(Quoted(path));
    }
    if (const HelpEntry* entry = parse.file.Popup(number)) return FromUtf8(entry->body);
    return QStringLiteral("<p>Zu diesem Element gibt es keine Kurzhilfe (Nr. %1).</p>").arg(number);
}

// ---------------------------------------------------------------------------------------

HelpBrowser::HelpBrowser(PageSource source, QWidget* parent) : QTextBrowser(parent), source_(std::move(source))
{
    setOpenLinks(true);
    setOpenExternalLinks(false);  // doSetSource decides, so "topic:" links stay inside
    document()->setDefaultStyleSheet(QString::fromLatin1(kStyleSheet));
}

// QTextBrowser asks here for the page itself and for whatever the page refers to; only the page is
// answered.
QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    const bool page = type == QTextDocument::HtmlResource || type == QTextDocument::UnknownResource;
    if (page && (name.scheme() == QLatin1String(kTopicScheme) || name.scheme() == QLatin1String(kContentsScheme))) {
        return source_(name);
    }
    return {};  // no pictures, style sheets or files from anywhere but the help file
}

// A clicked link arrives here by way of setSource. A web address leaves the shown page and its
// history as they are, and an address of any other foreign scheme, such as "file:", does nothing.
void HelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType)
{
    if (IsOpenableWebAddress(name)) {
        QDesktopServices::openUrl(name);
        return;
    }
    if (name.scheme() == QLatin1String(kTopicScheme) || name.scheme() == QLatin1String(kContentsScheme)) {
        QTextBrowser::doSetSource(name, QTextDocument::HtmlResource);
    }
}

// ---------------------------------------------------------------------------------------

HelpWindow::HelpWindow(HelpBrowser::PageSource source, QWidget* parent)
    : QMainWindow(parent), browser_(new HelpBrowser(std::move(source), this))
{
    setCentralWidget(browser_);
    setWindowTitle(QStringLiteral("Hilfe"));
    resize(640, 560);

    QToolBar* toolBar = addToolBar(QStringLiteral("Navigation"));
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    auto* contents = new QAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Inhalt"), this);
    contents->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    connect(contents, &QAction::triggered, this, [this] { ShowPage(HelpContentsUrl()); });

    back_ = new QAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Zurück"), this);
    back_->setShortcut(QKeySequence::Back);
    back_->setEnabled(false);
    connect(back_, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);

    forward_ = new QAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Vorwärts"), this);
    forward_->setShortcut(QKeySequence::Forward);
    forward_->setEnabled(false);
    connect(forward_, &QAction::triggered, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);

    toolBar->addAction(contents);
    toolBar->addAction(back_);
    toolBar->addAction(forward_);

    auto* close = new QAction(QStringLiteral("Schließen"), this);
    close->setShortcuts({QKeySequence::Close, QKeySequence(Qt::Key_Escape)});
    connect(close, &QAction::triggered, this, &QWidget::close);
    // The action is in no tool bar; adding it to the window is what makes its shortcuts work.
    addAction(close);

    // By the time of this signal the new document is loaded, so its title can be read.
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = browser_->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Hilfe") : title);
    });
}

void HelpWindow::ShowPage(const QUrl& url)
{
    // The file may have changed since this address was last shown, and setSource does not load
    // again what is already the current address.
    if (browser_->source() == url) {
        browser_->reload();
    } else {
        browser_->setSource(url, QTextDocument::HtmlResource);
    }
}

// ---------------------------------------------------------------------------------------

HelpPopup::HelpPopup(QWidget* parent) : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint), text_(new QTextBrowser(this))
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, colors.color(QPalette::ToolTipBase));
    colors.setColor(QPalette::Base, colors.color(QPalette::ToolTipBase));
    colors.setColor(QPalette::Text, colors.color(QPalette::ToolTipText));
    colors.setColor(QPalette::WindowText, colors.color(QPalette::ToolTipText));
    setPalette(colors);
    setAutoFillBackground(true);

    text_->setFrameStyle(QFrame::NoFrame);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No scroll bars are needed, as ShowAt makes the view as large as its text.
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setOpenLinks(false);
    text_->setFocusPolicy(Qt::NoFocus);
    // In this mode the value ShowAt passes to setLineWrapColumnOrWidth counts as pixels.
    text_->setLineWrapMode(QTextEdit::FixedPixelWidth);
    text_->setPalette(colors);
    text_->document()->setDefaultStyleSheet(QString::fromLatin1(kStyleSheet));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(text_);

    installEventFilter(this);
    text_->installEventFilter(this);
    // Mouse presses on the text go to the viewport and keys to whichever widget has them, so all
    // three are watched.
    text_->viewport()->installEventFilter(this);
}

void HelpPopup::ShowAt(const QString& html, QPoint at)
{
    if (isVisible()) hide();
    text_->setHtml(html);
    // Short texts get a narrow frame, long ones wrap at kMaxTextWidth; the width is fixed
    // before showing, since the browser would otherwise wrap at whatever width it has.
    QTextDocument* document = text_->document();
    document->setTextWidth(kMaxTextWidth);
    // Rounded up, because a width of 183 for an ideal 183.2 could push a last word onto a new
    // line; 184 holds it. The height is read only after the text is laid out again at this width.
    const int textWidth = int(std::ceil(document->idealWidth()));
    text_->setLineWrapColumnOrWidth(textWidth);
    document->setTextWidth(textWidth);
    const QSize textSize(textWidth, int(std::ceil(document->size().height())));
    text_->setFixedSize(textSize);
    const QMargins margins = layout()->contentsMargins();
    setFixedSize(textSize.grownBy(margins));

    const QScreen* screen = QGuiApplication::screenAt(at);
    // screenAt finds nothing for a point outside all screens.
    if (!screen) screen = QGuiApplication::primaryScreen();
    QPoint topLeft = at;
    if (screen) {
        const QRect area = screen->availableGeometry();
        // On a screen from 0 to 1920, a popup 300 wide asked for at 1800 moves to 1620. For one
        // wider than the screen the outer max wins, so the start of the text stays in view.
        topLeft.setX(std::max(area.left(), std::min(topLeft.x(), area.left() + area.width() - width())));
        topLeft.setY(std::max(area.top(), std::min(topLeft.y(), area.top() + area.height() - height())));
    }
    move(topLeft);
    // Activation may come only after show(); until it has, being inactive must not close the
    // popup.
    wasActive_ = false;
    show();
    raise();
    activateWindow();
}

bool HelpPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) {
        close();
        // The key or click is used up by closing, so it does not also act on the text.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void HelpPopup::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) {
            // Only the loss of an activation once gained closes the popup.
            wasActive_ = true;
        } else if (wasActive_ && isVisible()) {
            close();
        }
    }
    QFrame::changeEvent(event);
}

// ---------------------------------------------------------------------------------------

HelpViewer::HelpViewer(int idleQuitMs, QObject* parent)
    : QObject(parent),
      window_(new HelpWindow([this](const QUrl& url) { return HelpPageHtml(parse_, path_, url); })),
      popup_(new HelpPopup),
      tracePath_(qEnvironmentVariable("CHROMVIS_HELP_TRACE"))
{
    window_->installEventFilter(this);
    popup_->installEventFilter(this);
    window_->Browser()->viewport()->installEventFilter(this);
    popup_->Text()->viewport()->installEventFilter(this);

    idleTimer_.setSingleShot(true);
    idleTimer_.setInterval(idleQuitMs);
    if (idleQuitMs > 0) {
        connect(&idleTimer_, &QTimer::timeout, QCoreApplication::instance(), &QCoreApplication::quit);
        // Nothing is visible yet, so the countdown starts now and a viewer that never gets a
        // request quits too. With an interval of 0 or less it runs until told to quit.
        CheckIdle();
    }
}

HelpViewer::~HelpViewer()
{
    delete popup_;
    delete window_;
}

void HelpViewer::Load(const QString& path)
{
    const std::vector<HelpFileError> previous = std::move(parse_.errors);
    // Compared before path_ is overwritten. Only the last file's errors are kept, so requests for
    // A, B and A again report A's errors twice.
    const bool samePath = path == path_;
    path_ = path;
    parse_ = ReadHelpFile(std::filesystem::path(QFile::encodeName(path).toStdString()));

    // For whoever edits the file; the same complaints once per change.
    const bool sameErrors = samePath && previous.size() == parse_.errors.size() &&
                            std::equal(previous.begin(), previous.end(), parse_.errors.begin(),
                                       [](const HelpFileError& a, const HelpFileError& b) {
                                           return a.line == b.line && a.message == b.message;
                                       });
    if (sameErrors) return;
    for (const HelpFileError& error : parse_.errors) {
        qWarning("chromvis-help: %s: %s", qPrintable(path), FormatHelpFileError(error).c_str());
    }
}

void HelpViewer::Handle(const HelpRequest& request)
{
    Load(request.file);
    if (request.kind == HelpRequest::Kind::Popup) {
        pendingTrace_ = "popup";
        pendingTraceNumber_ = request.number;
        popup_->ShowAt(HelpPopupHtml(parse_, path_, request.number), request.at);
        return;
    }
    popup_->close();
    pendingTrace_ = "window";
    pendingTraceNumber_ = request.number;
    // The page is set before the window is shown, so its first paint already has the requested
    // text.
    window_->ShowPage(request.kind == HelpRequest::Kind::Topic ? HelpTopicUrl(request.number) : HelpContentsUrl());
    if (window_->isMinimized()) window_->showNormal();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

bool HelpViewer::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
        // Checked from the event loop rather than at once: ShowAt hides a visible popup and shows
        // it again, and by then that counts as visible.
        if (watched == window_ || watched == popup_) QTimer::singleShot(0, this, &HelpViewer::CheckIdle);
        break;
    case QEvent::Paint:
        if (pendingTrace_) {
            const bool popup = std::string_view(pendingTrace_) == "popup";
            if (watched == (popup ? popup_->Text()->viewport() : window_->Browser()->viewport())) {
                Trace(pendingTrace_, pendingTraceNumber_);
                // Cleared after the first matching paint, so later repaints add no lines.
                pendingTrace_ = nullptr;
            }
        }
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void HelpViewer::CheckIdle()
{
    if (idleTimer_.interval() <= 0) return;
    // Qt counts a minimized window as visible, so it keeps the viewer running.
    if (window_->isVisible() || popup_->isVisible()) {
        idleTimer_.stop();
    } else if (!idleTimer_.isActive()) {
        idleTimer_.start();
    }
}

// For the latency benchmark: when something a request asked for is first painted, on the
// same monotonic clock the asking process reads.
void HelpViewer::Trace(const char* what, int number)
{
    if (tracePath_.isEmpty()) return;
    QFile file(tracePath_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Appends one line such as "window 4 81234567890": what was painted, the context number, and
    // the clock in nanoseconds.
    file.write(QByteArray(what) + ' ' + QByteArray::number(number) + ' ' +
               QByteArray::number(qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count())) + '\n');
}

}  // namespace chromvis
