#include "platform/help/HelpPopup.h"

#include "platform/accessibility/SilentCaret.h"
#include "platform/accessibility/ToolTipAccessible.h"
#include "platform/help/HelpFile.h"
#include "platform/x11/PointerGrab.h"
#include "platform/x11/X11Platform.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace chromvis {
namespace {

// An application event filter of its own: the popup's filter on its own widgets has to tell
// those events apart from the application's.
class ApplicationFilter : public QObject {
public:
    using Filter = std::function<bool(QEvent*)>;
    ApplicationFilter(QObject* parent, Filter filter) : QObject(parent), m_filter(std::move(filter)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override { return m_filter(event); }

private:
    Filter m_filter;
};

}  // namespace

HelpPopup::HelpPopup(QWidget* owner)
    : QFrame(owner->window(), Qt::ToolTip | Qt::FramelessWindowHint),
      m_text(new QTextBrowser(this)),
      m_mouseWatch(new ApplicationFilter(this, [this](QEvent* event) { return FilterMouse(event); })),
      m_pointer(std::make_unique<x11::PointerGrab>(this))
{
    UseToolTipInterface(this);

    setObjectName(QStringLiteral("HelpPopup"));
    // No icon of its own, as a tool tip has none; otherwise it would take its window's, which the
    // display is sent anew at every show (bench/README.md).
    setWindowIcon(QIcon());
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, colors.color(QPalette::ToolTipBase));
    colors.setColor(QPalette::Base, colors.color(QPalette::ToolTipBase));
    colors.setColor(QPalette::Text, colors.color(QPalette::ToolTipText));
    colors.setColor(QPalette::WindowText, colors.color(QPalette::ToolTipText));
    setPalette(colors);
    setAutoFillBackground(true);

    m_text->setFrameStyle(QFrame::NoFrame);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setOpenLinks(false);
    // It takes the focus while the popup holds the keyboard, so that a screen reader follows
    // into it and reads it; a read-only text shows no cursor.
    m_text->setFocusPolicy(Qt::StrongFocus);
    m_text->setFocus();
    m_text->setLineWrapMode(QTextEdit::FixedPixelWidth);
    m_text->setPalette(colors);
    m_text->document()->setDefaultStyleSheet(QString::fromLatin1(kHelpStyleSheet));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_text);

    installEventFilter(this);
    m_text->installEventFilter(this);
    m_text->viewport()->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &HelpPopup::ApplicationStateChanged);
}

HelpPopup::~HelpPopup() { qApp->removeEventFilter(m_mouseWatch); }

void HelpPopup::ShowAt(const QString& html, QPoint at)
{
    if (isVisible()) hide();
    {
        const SilentCaret quiet(m_text);
        m_text->setHtml(html);
    }
    const QString title = PopupTitle(*m_text->document());
    setWindowTitle(title);
    // Named after its control; the text inside goes without a name, which a screen reader would
    // read in place of the text.
    setAccessibleName(title);
    // Short texts get a narrow frame, long ones wrap at kMaxTextWidth; the width is fixed
    // before showing, since the browser would otherwise wrap at whatever width it has.
    QTextDocument* document = m_text->document();
    document->setTextWidth(kMaxTextWidth);
    const int textWidth = int(std::ceil(document->idealWidth()));
    m_text->setLineWrapColumnOrWidth(textWidth);
    document->setTextWidth(textWidth);
    const QSize textSize(textWidth, int(std::ceil(document->size().height())));
    m_text->setFixedSize(textSize);
    setFixedSize(textSize.grownBy(layout()->contentsMargins()));

    const QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) screen = QGuiApplication::primaryScreen();
    QPoint topLeft = at;
    if (screen) {
        const QRect area = screen->availableGeometry();
        topLeft.setX(std::max(area.left(), std::min(topLeft.x(), area.left() + area.width() - width())));
        topLeft.setY(std::max(area.top(), std::min(topLeft.y(), area.top() + area.height() - height())));
    }
    move(topLeft);

    // A click anywhere in the program closes the popup, whichever window it reaches.
    m_heldButton = Qt::NoButton;
    m_opening.Arm(at, RepeatedClick::Within::ScreenReaderRepeat);
    qApp->installEventFilter(m_mouseWatch);
    if (x11::CanGrabInput()) {
        // Taken right after the first paint: a grab needs the window on the screen and waits for
        // two answers of the display, which would hold the text back.
        m_grabPending = true;
    } else {
        // Keys go on to the window beneath, first to its focused control.
        m_keyTargets[0] = parentWidget();
        m_keyTargets[1] = parentWidget()->focusWidget();
        for (QWidget* target : m_keyTargets)
            if (target) target->installEventFilter(this);
    }
    // Not activated: a tool tip takes no focus, and asking for it costs a round trip to the
    // display before the first paint.
    show();
}

void HelpPopup::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!m_grabPending) return;
    m_grabPending = false;
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) Grab();
    });
}

void HelpPopup::Grab()
{
    m_pointer->Take();
    grabKeyboard();
    m_keyboardGrabbed = true;
}

void HelpPopup::Release()
{
    m_pointer->Release();
    if (m_keyboardGrabbed) {
        releaseKeyboard();
        m_keyboardGrabbed = false;
    }
    m_grabPending = false;
    for (QPointer<QWidget>& target : m_keyTargets) {
        if (target) target->removeEventFilter(this);
        target = nullptr;
    }
}

// Qt announces no tool tip window that shows, and a screen reader that saw the popup hide keeps it
// hidden in its cache (Qt).
void HelpPopup::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void HelpPopup::hideEvent(QHideEvent* event)
{
    Release();
    if (m_heldButton == Qt::NoButton) qApp->removeEventFilter(m_mouseWatch);
    QFrame::hideEvent(event);
}

bool HelpPopup::FilterMouse(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    // Qt repeats the press that completes a double click as a double-click event: the same press.
    if (type == QEvent::MouseButtonDblClick && mouse->button() == m_heldButton) return true;
    if (type == QEvent::MouseButtonRelease) {
        const bool taken = mouse->button() == m_heldButton;
        if (taken) m_heldButton = Qt::NoButton;
        if (!isVisible() && m_heldButton == Qt::NoButton) qApp->removeEventFilter(m_mouseWatch);
        return taken;
    }
    if (!isVisible()) {
        // A new click after the one that closed the popup, whose release went astray.
        m_heldButton = Qt::NoButton;
        qApp->removeEventFilter(m_mouseWatch);
        return false;
    }
    m_heldButton = mouse->button();
    // Orca's click that repeats the opening one leaves the popup open.
    const bool repeated = m_opening.Repeats(*mouse);
    if (!repeated) hide();
    return true;
}

// Without the pointer (none to grab, or not granted yet) a click outside the program goes to
// whatever lies there; where that is another program's window, it takes the focus from the
// program, and that closes the popup, so that the next click on the program is the user's again.
void HelpPopup::ApplicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive && isVisible() && !m_pointer->Held()) hide();
}

// Keys are taken at their receiver, not in an application filter: the screen reader's bridge
// sees every key in the application's filter first and holds back those the screen reader takes
// for itself. Hidden, not closed: closing a window would destroy it on the display, and the
// next popup would wait for a new one.
bool HelpPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && isVisible()) {
        hide();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

QString PopupTitle(const QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString bold;
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            if (part.charFormat().fontWeight() >= QFont::Bold) {
                bold += part.text();
            } else if (!bold.trimmed().isEmpty()) {
                break;
            }
        }
        bold = bold.trimmed();
        if (bold.endsWith(u':')) bold.chop(1);
        bold = bold.trimmed();
        if (!bold.isEmpty()) return bold;
    }
    return QStringLiteral("Kurzhilfe");
}

}  // namespace chromvis
