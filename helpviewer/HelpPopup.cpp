#include "helpviewer/HelpPopup.h"

#include "helpviewer/HelpPages.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QPaintEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace chromvis {

HelpPopup::HelpPopup(QWidget* parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint), m_text(new QTextBrowser(this))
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

    m_text->setFrameStyle(QFrame::NoFrame);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setOpenLinks(false);
    m_text->setFocusPolicy(Qt::NoFocus);
    m_text->setLineWrapMode(QTextEdit::FixedPixelWidth);
    m_text->setPalette(colors);
    m_text->document()->setDefaultStyleSheet(QString::fromLatin1(kHelpStyleSheet));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_text);

    installEventFilter(this);
    m_text->installEventFilter(this);
    m_text->viewport()->installEventFilter(this);
}

void HelpPopup::ShowAt(const QString& html, QPoint at)
{
    if (isVisible()) hide();
    m_text->setHtml(html);
    const QString title = PopupTitle(*m_text->document());
    setWindowTitle(title);
    setAccessibleName(title);
    m_text->setAccessibleName(title);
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
    // Not activated: a tool tip takes no focus, and asking for it costs a round trip to the
    // display before the first paint. Keys come through the grab.
    show();
}

// A grab needs a window on the screen, and waits for two answers of the display: taken right
// after the popup's first paint, so that it does not hold the text back.
void HelpPopup::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (m_grabbed) return;
    m_grabbed = true;
    QTimer::singleShot(0, this, [this] {
        if (!m_grabbed || !isVisible()) return;
        grabMouse();
        grabKeyboard();
    });
}

void HelpPopup::hideEvent(QHideEvent* event)
{
    if (m_grabbed) {
        releaseKeyboard();
        releaseMouse();
        m_grabbed = false;
    }
    QFrame::hideEvent(event);
}

QAccessibleInterface* HelpPopup::AccessibleFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String(staticMetaObject.className()) || !object || !object->isWidgetType()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::ToolTip);
}

bool HelpPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) {
        close();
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
