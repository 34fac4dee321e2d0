#pragma once
// The few looks the windows give their controls, set the same way everywhere: positions in
// twips inside the container's client area, fonts by name and point size, colors as color values.
#include <QFrame>
#include <QPixmap>
#include <QPushButton>
#include <cstdint>

class QLabel;
class QWidget;

namespace chromvis {

// Places `control` at twips relative to its container's client area (inside any border).
void Place(QWidget* control, int left, int top, int width, int height);
// Where `control` stands, in twips relative to its container's client area: Place's inverse.
int LeftInTwips(const QWidget* control);
int TopInTwips(const QWidget* control);

// "Arial" resolves to its metric twin through the system's font configuration.
QFont WindowFont(const QString& family, double points, bool bold = false);

void SetForeColor(QWidget* control, std::uint32_t colorValue);
void SetBackColor(QWidget* control, std::uint32_t colorValue);
void SetUnderline(QWidget* control, bool underline);
bool IsUnderlined(const QWidget* control);

// A label at `twips` that shows its caption as plain text, never as markup, from its top.
QLabel* CreateLabel(QWidget* container, const QString& name, const QString& caption, QRect twips,
                    Qt::Alignment alignment = Qt::AlignLeft);
QLabel* CreateLabel(QWidget* container, const QString& name, const QString& caption, QRect twips, const QFont& font,
                    Qt::Alignment alignment = Qt::AlignLeft);

// Sets a caption that may run wider than its label, as the memory figure of a very large
// computer does. Such a text is drawn with its letters closer together, just as much as it
// needs to fit, so that the layout stays as it is; a text that fits keeps the label's font.
void SetCaptionFittingWidth(QLabel* label, const QString& caption);

// A push button as the style draws it, but always with one palette object for one set of
// colors. Qt's styles keep pictures of buttons in the application's pixmap cache under the
// identity of the palette they are drawn with, not its colors; a button inside a container with
// colors of its own gets a palette of a new identity every time its window opens, and each
// opening would leave another picture in that cache (up to its limit of 10 MB).
class CommandButton : public QPushButton {
public:
    explicit CommandButton(QWidget* container, const QString& caption = QString());

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A button at `twips`; Enter presses the button that has the focus.
QPushButton* CreateButton(QWidget* container, const QString& name, const QString& caption, QRect twips);

// A label with no caption of its own that shows a picture at its top-left corner.
QLabel* CreateImage(QWidget* container, const QString& name, const QPixmap& picture);

// A box with a back color, an optional sunken border, and a picture that can be drawn into
// once and then shows until the box is destroyed, however often it is covered.
class PictureBox : public QFrame {
public:
    PictureBox(QWidget* container, const QString& name, bool withBorder);

    // The picture fills the box's client area from its top-left corner.
    void SetPicture(const QPixmap& picture);
    const QPixmap& Picture() const { return m_picture; }
    void SetBackColor(std::uint32_t colorValue);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
};

}  // namespace chromvis
