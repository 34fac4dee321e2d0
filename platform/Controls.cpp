/*
 * Builds and styles the windows' controls from positions in twips and packed color values.
 * CreateLabel and CreateButton name a new child of the container and hand its rectangle to Place,
 * which converts it to pixels inside the container's border. The color and font setters change a
 * copy of the control's palette or font and set it back, so its other settings survive.
 * CommandButton paints with a palette from a list shared by all such buttons, and PictureBox draws
 * its stored picture beneath its frame.
 */
#include "platform/Controls.h"

#include "platform/accessibility/AccessibleTraits.h"
#include "platform/ColorValue.h"
#include "platform/Twips.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <deque>

namespace chromvis {
namespace {

// The palette last seen with the same colors as `palette`, so that drawing with it finds
// the pictures the style cached before. Few color sets ever reach a button; the oldest is
// dropped should more come.
QPalette SharedPalette(const QPalette& palette)
{
    constexpr std::size_t kKept = 16;
    static std::deque<QPalette> seen;
    // Equality goes by the colors and brushes, so a hit returns the stored copy with the identity
    // the style's cache knows.
    for (const QPalette& each : seen)
        if (each == palette) return each;
    // Palettes leave in order of arrival, not of last use: a hit does not move its entry back.
    if (seen.size() == kKept) seen.pop_front();
    seen.push_back(palette);
    return palette;
}

}  // namespace

void Place(QWidget* control, int left, int top, int width, int height)
{
    QPoint origin;
    // Child positions count from the container's outer edge, so the border is added: inside one of
    // 2 pixels, a control at 0, 0 lands on pixel 2, 2.
    if (const auto* frame = qobject_cast<const QFrame*>(control->parentWidget()))
        origin = frame->contentsRect().topLeft();
    control->setGeometry(TwipsRect(left, top, width, height).translated(origin));
}

int LeftInTwips(const QWidget* control)
{
    const auto* container = qobject_cast<const QFrame*>(control->parentWidget());
    // Takes off what Place added: pixel 12 inside a 2-pixel border gives the twips of 10 pixels.
    return PixelsToTwips(control->x() - (container ? container->contentsRect().left() : 0));
}

int TopInTwips(const QWidget* control)
{
    const auto* container = qobject_cast<const QFrame*>(control->parentWidget());
    return PixelsToTwips(control->y() - (container ? container->contentsRect().top() : 0));
}

QFont WindowFont(const QString& family, double points, bool bold)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    // Steers the substitute towards a sans serif font when the family is not installed.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void SetForeColor(QWidget* control, std::uint32_t colorValue)
{
    QPalette palette = control->palette();
    // Labels draw with WindowText and push buttons with ButtonText, so both are set. Without a
    // group argument, setColor covers the disabled state too.
    palette.setColor(QPalette::WindowText, ToQColor(colorValue));
    palette.setColor(QPalette::ButtonText, ToQColor(colorValue));
    control->setPalette(palette);
}

void SetBackColor(QWidget* control, std::uint32_t colorValue)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, ToQColor(colorValue));
    control->setPalette(palette);
    // Without this a child widget would let its parent's background show through instead of the
    // new color.
    control->setAutoFillBackground(true);
}

void SetUnderline(QWidget* control, bool underline)
{
    QFont font = control->font();
    if (font.underline() == underline) return;
    font.setUnderline(underline);
    control->setFont(font);
}

bool IsUnderlined(const QWidget* control) { return control->font().underline(); }

QLabel* CreateLabel(QWidget* container, const QString& name, const QString& caption, QRect twips,
                    Qt::Alignment alignment)
{
    auto* label = new QLabel(caption, container);
    label->setObjectName(name);
    label->setAccessibleName(caption);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment | Qt::AlignTop);
    Place(label, twips.x(), twips.y(), twips.width(), twips.height());
    return label;
}

QLabel* CreateLabel(QWidget* container, const QString& name, const QString& caption, QRect twips, const QFont& font,
                    Qt::Alignment alignment)
{
    QLabel* label = CreateLabel(container, name, caption, twips, alignment);
    label->setFont(font);
    return label;
}

void SetCaptionFittingWidth(QLabel* label, const QString& caption)
{
    // Beyond a pixel less per letter the digits would touch each other; a wider text is cut.
    constexpr double kTightestSpacing = -1.0;
    constexpr double kSpacingStep = 0.05;
    label->setText(caption);
    QFont font = label->font();
    // The label must have its final size by now; a later resize does not compute the spacing
    // again.
    const int width = label->contentsRect().width();
    if (QFontMetrics(font).horizontalAdvance(caption) <= width) return;
    double spacing = 0;
    // Each step takes about half a pixel off ten letters, so such a text 4 pixels too wide ends
    // near a spacing of -0.4.
    do {
        spacing -= kSpacingStep;
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    } while (QFontMetrics(font).horizontalAdvance(caption) > width && spacing > kTightestSpacing);
    // The trials ran on a copy, so the label changes its font just once.
    label->setFont(font);
}

CommandButton::CommandButton(QWidget* container, const QString& caption) : QPushButton(caption, container) {}

void CommandButton::paintEvent(QPaintEvent*)
{
    // What QPushButton draws, with the shared palette in place of the button's own.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Comparing palettes ignores the current color group, so the shared one may carry another
    // button's, say a disabled one's; this button's own is put back.
    const QPalette::ColorGroup group = option.palette.currentColorGroup();
    option.palette = SharedPalette(option.palette);
    option.palette.setCurrentColorGroup(group);
    painter.drawControl(QStyle::CE_PushButton, option);
}

QPushButton* CreateButton(QWidget* container, const QString& name, const QString& caption, QRect twips)
{
    auto* button = new CommandButton(container, caption);
    button->setObjectName(name);
    button->setAccessibleName(caption);
    // Outside a dialog a push button does not take Enter by default; this makes it do so.
    button->setAutoDefault(true);
    // The toolkit's own press would click a button beneath a modal window as well.
    OfferPressAction(button, QAccessible::Button, [button] { button->click(); });
    Place(button, twips.x(), twips.y(), twips.width(), twips.height());
    return button;
}

// Sets no geometry: the caller places the label, and one smaller than the picture cuts it off.
QLabel* CreateImage(QWidget* container, const QString& name, const QPixmap& picture)
{
    auto* image = new QLabel(container);
    image->setObjectName(name);
    image->setPixmap(picture);
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return image;
}

PictureBox::PictureBox(QWidget* container, const QString& name, bool withBorder) : QFrame(container)
{
    setObjectName(name);
    if (withBorder) {
        // This border is 2 pixels wide and shrinks contentsRect(), from which Place and paintEvent
        // take their origin.
        setFrameShape(QFrame::WinPanel);
        setFrameShadow(QFrame::Sunken);
    }
}

void PictureBox::SetPicture(const QPixmap& picture)
{
    // Pixmaps share their pixels until written to, so painting into the caller's afterwards shows
    // here only after another call.
    m_picture = picture;
    update();
}

void PictureBox::SetBackColor(std::uint32_t colorValue)
{
    // The qualifier is needed, as the plain name would find this member and not the free function.
    chromvis::SetBackColor(this, colorValue);
    update();
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    if (!m_picture.isNull()) {
        QPainter painter(this);
        painter.drawPixmap(contentsRect().topLeft(), m_picture);
    }
    // The frame comes last, so that a picture larger than the client area cannot paint over the
    // border.
    QFrame::paintEvent(event);
}

}  // namespace chromvis
