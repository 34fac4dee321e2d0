#include "ui/frmChooseColor2.h"

#include "core/ColorCodes.h"
#include "core/Palette.h"
#include "platform/accessibility/AccessibleTraits.h"
#include "platform/ColorValue.h"
#include "platform/Controls.h"
#include "platform/Pictures.h"
#include "platform/Twips.h"
#include "platform/WindowGeometry.h"
#include "ui/ColorDescription.h"
#include "ui/SideBar.h"
#include "ui/frmHaupt.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace chromvis {
namespace {

const QString kArial = QStringLiteral("Arial");

// "#FF33FF, Rot 255, Grün 51, Blau 255": the code first, as the main window shows it.
QString CellName(int index)
{
    const PaletteCell cell = GetPaletteCell(index);
    return DescribeColor(QString::fromStdString(HtmlCodeOf(cell.Red, cell.Green, cell.Blue)), QString::number(cell.Red),
                         QString::number(cell.Green), QString::number(cell.Blue));
}

QRect CellRect(int index)
{
    const PaletteCell cell = GetPaletteCell(index);
    return TwipsRect(cell.Left, cell.Top, cell.Right - cell.Left, cell.Bottom - cell.Top);
}

}  // namespace

frmChooseColor2::frmChooseColor2(frmHaupt& owner) : QDialog(&owner), m_owner(owner)
{
    setObjectName(QStringLiteral("frmChooseColor2"));
    setWindowTitle(QStringLiteral("Farbe auswählen"));
    // A fixed tool window with a title bar and no buttons in it at all.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFixedSize(TwipsSize(5475, 6180));
    setFont(WindowFont(kArial, 8.25));
    CreateControls();
    ConnectHandlers();
    Form_Load();
}

void frmChooseColor2::CreateControls()
{
    const SideBar bar = CreateSideBar(this, 6015);
    picLeiste = bar.picLeiste;
    cmdLeiste = bar.cmdLeiste;
    imgRobots = bar.imgRobots;
    lblCancel = CreateSideBarLabel(picLeiste, QStringLiteral("lblCancel"), QStringLiteral("Abbrechen"), 1080, 180);

    imgTop = CreateImage(this, QStringLiteral("imgTop"), LoadPicture(QStringLiteral("title-narrow")));
    Place(imgTop, 1080, 120, 4335, 495);
    imgTop->setAccessibleName(QStringLiteral("Farbe auswählen"));

    lblTitle = CreateLabel(this, QStringLiteral("lblTitle"), QStringLiteral("Farbe auswählen"), {2640, 240, 2055, 255},
                           WindowFont(kArial, 12, true));
    SetForeColor(lblTitle, 0x00FFFFFF);

    imgLogo = CreateImage(this, QStringLiteral("imgLogo"), LoadPicture(QStringLiteral("palette-icon")));
    Place(imgLogo, 4800, 120, 480, 480);
    imgLogo->setAccessibleName(QStringLiteral("Chromvis-Logo"));

    lblNote = CreateLabel(
        this, QStringLiteral("lblNote"),
        QStringLiteral("Hier sind die 216 Standardfarben, die von jedem Browser optimal interpretiert werden:"),
        {1080, 720, 4215, 495});
    lblNote->setWordWrap(true);

    picColor = new PictureBox(this, QStringLiteral("picColor"), false);
    Place(picColor, 1320, 1200, kPaletteGridWidth, kPaletteGridHeight);
    picColor->SetBackColor(0x00FFFFFF);
    picColor->setCursor(Qt::UpArrowCursor);
    picColor->setAccessibleName(QStringLiteral("Farbpalette"));
    // The grid takes the focus, though it answers no key: so a screen reader follows into the
    // window as it opens and finds itself on the colors.
    picColor->setFocusPolicy(Qt::StrongFocus);

    MarkDecorative(imgTop);
    MarkDecorative(imgLogo);
}

void frmChooseColor2::ConnectHandlers()
{
    ControlEvents::PrepareWindow(this);
    for (QWidget* control : std::initializer_list<QWidget*>{this, lblNote, picLeiste, cmdLeiste})
        ControlEvents::Of(control).MouseMove = [this](const MouseArgs& a) { ClearCancelUnderline(a); };
    ControlEvents& cancel = ControlEvents::Of(lblCancel);
    cancel.MouseMove = [this](const MouseArgs& a) { lblCancel_MouseMove(a); };
    cancel.MouseDown = [this](const MouseArgs& a) { lblCancel_MouseDown(a); };
    cancel.MouseUp = [this](const MouseArgs& a) { lblCancel_MouseUp(a); };
    cancel.Click = [this] { lblCancel_Click(); };
    ControlEvents::Of(picColor).MouseUp = [this](const MouseArgs& a) { picColor_MouseUp(a); };
    // Each cell, pressed by a screen reader, is picked as a release at its centre picks it.
    // The note labels the grid, so a screen reader reads it as the focus arrives there, even
    // when it took the window for one it had already presented (Orca does, when the window
    // opened before it got round to its own click).
    lblNote->setBuddy(picColor);
    // A table of 36 rows and 6 columns to a screen reader.
    SetAccessibleRole(picColor, QAccessible::Table);
    ExposeParts(picColor, {kPaletteCellCount, QAccessible::Cell, CellName, CellRect,
                           [this](int index) {
                               const PaletteCell cell = GetPaletteCell(index);
                               picColor_MouseUp({1, 0, (cell.Left + cell.Right) / 2.0, (cell.Top + cell.Bottom) / 2.0});
                           },
                           kPaletteColumns});
}

void frmChooseColor2::Form_Load()
{
    CenterOnScreen(this);
    DrawPalette();
    picColor->setFocus();
}

void frmChooseColor2::DrawPalette()
{
    // Drawn once in device pixels, with every cell edge on a whole pixel, so that no
    // scale factor leaves seams or blurred edges between the cells.
    const qreal ratio = qApp->devicePixelRatio();
    const QSize logical = TwipsSize(kPaletteGridWidth, kPaletteGridHeight);
    QPixmap grid(QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
    grid.fill(Qt::white);
    {
        QPainter painter(&grid);
        const auto device = [ratio](int twips) { return qRound(twips / double(kTwipsPerPixel) * ratio); };
        for (int index = 0; index < kPaletteCellCount; ++index) {
            const PaletteCell cell = GetPaletteCell(index);
            // A cell covers its right and bottom edge lines too; the next cell drawn covers them again.
            const QRect box(QPoint(device(cell.Left), device(cell.Top)),
                            QPoint(device(cell.Right), device(cell.Bottom)));
            painter.fillRect(box, QColor(cell.Red, cell.Green, cell.Blue));
        }
    }
    grid.setDevicePixelRatio(ratio);
    picColor->SetPicture(grid);
}

void frmChooseColor2::keyPressEvent(QKeyEvent* event)
{
    // The window answers no key: not even Escape closes it.
    event->accept();
}

void frmChooseColor2::ClearCancelUnderline(const MouseArgs&) { SetUnderline(lblCancel, false); }

void frmChooseColor2::lblCancel_MouseMove(const MouseArgs&) { SetUnderline(lblCancel, true); }

void frmChooseColor2::lblCancel_MouseDown(const MouseArgs&) { SetForeColor(lblCancel, kSideBarLinkPressedColor); }

void frmChooseColor2::lblCancel_MouseUp(const MouseArgs&) { SetForeColor(lblCancel, kSideBarLinkColor); }

void frmChooseColor2::lblCancel_Click() { done(QDialog::Rejected); }

void frmChooseColor2::picColor_MouseUp(const MouseArgs& args)
{
    m_owner.PickPaletteColor(args.x, args.y);
    done(QDialog::Accepted);
}

}  // namespace chromvis
