#include "ui/frmHaupt.h"

#include "core/ColorCodes.h"
#include "core/Messages.h"
#include "core/Palette.h"
#include "platform/accessibility/AccessibleTraits.h"
#include "platform/accessibility/DescribedResult.h"
#include "platform/Controls.h"
#include "platform/KeyPreview.h"
#include "platform/Modality.h"
#include "platform/Pictures.h"
#include "platform/PopupMenu.h"
#include "platform/ProgramTexts.h"
#include "platform/TextBox.h"
#include "platform/Twips.h"
#include "platform/UserFeedback.h"
#include "platform/WhenActive.h"
#include "platform/WindowGeometry.h"
#include "platform/help/HelpContexts.h"
#include "platform/help/HelpService.h"
#include "ui/ColorDescription.h"
#include "ui/SideBar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <new>

namespace chromvis {
namespace {

const QString kArial = QStringLiteral("Arial");
constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr std::uint32_t kBlack = 0x00000000;

TextBox* CreateTextBox(QWidget* window, const QString& name, const QString& text, QRect twips, int maxLength,
                       const QString& accessibleName)
{
    auto* box = new TextBox(window);
    box->setObjectName(name);
    box->setAccessibleName(accessibleName);
    box->SetMaxLength(maxLength);
    box->setText(text);
    Place(box, twips.x(), twips.y(), twips.width(), twips.height());
    return box;
}

QFrame* CreateSeparator(QWidget* window, int index, QFrame::Shape shape, QRect twips)
{
    auto* frame = new QFrame(window);
    frame->setObjectName(QStringLiteral("fraTrenn(%1)").arg(index));
    frame->setFrameShape(shape);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setAccessibleName(QStringLiteral("Trennlinie"));
    Place(frame, twips.x(), twips.y(), twips.width(), twips.height());
    return frame;
}

}  // namespace

frmHaupt::frmHaupt(HelpService& help, ModalWindows modalWindows)
    : m_help(help), m_modalWindows(std::move(modalWindows)), m_logic(*this)
{
    setObjectName(QStringLiteral("frmHaupt"));
    setWindowTitle(QStringLiteral("Chromvis"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    // The program's icon: the application's, which main sets, or (in the window tests) its own.
    // Decoding it a second time for this window would cost time and memory for the same pictures.
    if (QApplication::windowIcon().isNull()) setWindowIcon(PaletteIcon());
    setFixedSize(TwipsSize(7065, 4980));
    setFont(WindowFont(kArial, 8.25));
    CreateControls();
    ConnectHandlers();
    Form_Load();
}

frmHaupt::~frmHaupt() = default;

void frmHaupt::CreateControls()
{
    const SideBar bar = CreateSideBar(this, 4815);
    picLeiste = bar.picLeiste;
    cmdLeiste = bar.cmdLeiste;
    imgRobots = bar.imgRobots;
    lblChooseColor = CreateSideBarLabel(picLeiste, QStringLiteral("lblChooseColor"), QStringLiteral("Farbe wählen"),
                                        1080, 375);
    imgInfo = CreateImage(picLeiste, QStringLiteral("imgInfo"), LoadPicture(QStringLiteral("info-sign")));
    Place(imgInfo, 165, 1725, 480, 525);
    imgInfo->setAccessibleName(QStringLiteral("Info-Zeichen"));
    lblHelp = CreateSideBarLabel(picLeiste, QStringLiteral("lblHelp"), QStringLiteral("Hilfe"), 2280, 180);
    lblInfo = CreateSideBarLabel(picLeiste, QStringLiteral("lblInfo"), QStringLiteral("Info"), 2475, 180);

    picTitle = new PictureBox(this, QStringLiteral("picTitle"), false);
    Place(picTitle, 1080, 120, 5895, 495);
    picTitle->SetBackColor(kSideBarGrey);
    picTitle->SetPicture(LoadPicture(QStringLiteral("title-wide")));
    // Liberation Sans runs a fraction of a pixel wider here than the label's 1095 twips; the label
    // grows to the left, so the right-aligned title stays where it is.
    lblTitle = CreateLabel(picTitle, QStringLiteral("lblTitle"), QStringLiteral("Chromvis"), {4050, 120, 1125, 255},
                           WindowFont(kArial, 12, true), Qt::AlignRight);
    SetForeColor(lblTitle, kWhite);
    imgLogo = CreateImage(picTitle, QStringLiteral("imgLogo"), LoadPicture(QStringLiteral("palette-icon")));
    Place(imgLogo, 5280, 0, 480, 480);
    imgLogo->setAccessibleName(QStringLiteral("Chromvis-Logo"));

    const QFont bold9 = WindowFont(kArial, 9, true);
    const QFont bold = WindowFont(kArial, 8.25, true);
    lblColorCodes = CreateLabel(this, QStringLiteral("lblColorCodes"), QStringLiteral("Farbcodes:"),
                                {1080, 720, 975, 255}, bold9);
    lblChosenColor = CreateLabel(this, QStringLiteral("lblChosenColor"), QStringLiteral("Gewählte Farbe:"),
                                 {5520, 720, 1455, 255}, bold9);
    fraTrenn[1] = CreateSeparator(this, 1, QFrame::HLine, {1080, 895, 5895, 170});
    fraTrenn[0] = CreateSeparator(this, 0, QFrame::VLine, {3840, 600, 75, 4335});
    lblRGB_Wert = CreateLabel(this, QStringLiteral("lblRGB_Wert"), QStringLiteral("RBG - Wert:"),
                              {1080, 1200, 975, 255}, bold);

    txtRed = CreateTextBox(this, QStringLiteral("txtRed"), QStringLiteral("0"), {1080, 1440, 735, 315}, 3,
                           QStringLiteral("Rotwert"));
    txtGreen = CreateTextBox(this, QStringLiteral("txtGreen"), QStringLiteral("0"), {2040, 1440, 735, 315}, 3,
                             QStringLiteral("Grünwert"));
    txtBlue = CreateTextBox(this, QStringLiteral("txtBlue"), QStringLiteral("0"), {3000, 1440, 735, 315}, 3,
                            QStringLiteral("Blauwert"));
    const QFont regular = font();
    lblRed = CreateLabel(this, QStringLiteral("lblRed"), QStringLiteral("Rotwert"), {1080, 1800, 735, 255}, regular,
                         Qt::AlignHCenter);
    lblGreen = CreateLabel(this, QStringLiteral("lblGreen"), QStringLiteral("Grünwert"), {2040, 1800, 735, 255},
                           regular, Qt::AlignHCenter);
    lblBlue = CreateLabel(this, QStringLiteral("lblBlue"), QStringLiteral("Blauwert"), {3000, 1800, 735, 255}, regular,
                          Qt::AlignHCenter);

    lblHTML_Code = CreateLabel(this, QStringLiteral("lblHTML_Code"), QStringLiteral("HTML - Code:"),
                               {1080, 2400, 1095, 255}, bold);
    txtHTML_Code = CreateTextBox(this, QStringLiteral("txtHTML_Code"), QStringLiteral("#000000"),
                                 {1080, 2640, 2655, 315}, 7, QStringLiteral("HTML - Code:"));
    lblCalculate = CreateLabel(this, QStringLiteral("lblCalculate"), QStringLiteral("Berechnen:"),
                               {1080, 3240, 975, 255}, bold);
    cmdGetHTML = CreateButton(this, QStringLiteral("cmdGetHTML"), QStringLiteral("HTML-Code"), {1080, 3480, 1215, 350});
    cmdGetRGB = CreateButton(this, QStringLiteral("cmdGetRGB"), QStringLiteral("RGB-Wert"), {2520, 3480, 1215, 350});
    cmdExit = CreateButton(this, QStringLiteral("cmdExit"), QStringLiteral("Beenden"), {1080, 4590, 1215, 350});

    picColor = new PictureBox(this, QStringLiteral("picColor"), false);
    Place(picColor, 3930, 1080, 3045, 3855);
    picColor->SetBackColor(kBlack);
    picColor->setAccessibleName(QStringLiteral("Gewählte Farbe:"));

    // Without this the window reads as a mere filler; the separators, the info sign and the
    // title strip's pictures repeat what the labels beside them say.
    SetAccessibleRole(this, QAccessible::Window);
    for (QWidget* decoration : std::initializer_list<QWidget*>{fraTrenn[0], fraTrenn[1], imgInfo, imgLogo})
        MarkDecorative(decoration);
    picTitle->setAccessibleName(QStringLiteral("Titelleiste"));
    // A picture of the color; its description tells the color's code.
    SetAccessibleRole(picColor, QAccessible::Graphic);

    setTabOrder(txtRed, txtBlue);
    setTabOrder(txtBlue, txtGreen);
    setTabOrder(txtGreen, txtHTML_Code);
    setTabOrder(txtHTML_Code, cmdGetHTML);
    setTabOrder(cmdGetHTML, cmdGetRGB);
    setTabOrder(cmdGetRGB, cmdExit);
}

void frmHaupt::ConnectHandlers()
{
    // The conversion buttons and the preview describe the current color, for a screen reader's
    // "where am I".
    m_result = new DescribedResult(this);
    m_pickWhenActive = new WhenActive(this);
    for (QPushButton* button : {cmdGetHTML, cmdGetRGB})
        m_result->Describe(button, [this] { return DescribeColor(m_logic.State()); });
    m_result->Describe(picColor, [this] {
        const ColorState& color = m_logic.State();
        return QString::fromStdString(HtmlCodeOf(color.Red, color.Green, color.Blue));
    });
    ControlEvents::PrepareWindow(this);
    m_keyPreview = new KeyPreview(this, [this](int keyCode, int shift) { Form_KeyDown(keyCode, shift); });
    ControlEvents::Of(this).MouseMove = [this](const MouseArgs& a) { Form_MouseMove(a); };

    for (QLabel* label : {lblChooseColor, lblHelp, lblInfo}) {
        ControlEvents& events = ControlEvents::Of(label);
        events.MouseMove = [this, label](const MouseArgs&) { SideBarLabel_MouseMove(label); };
        events.MouseDown = [this, label](const MouseArgs&) { SideBarLabel_MouseDown(label); };
        events.MouseUp = [this, label](const MouseArgs&) { SideBarLabel_MouseUp(label); };
    }
    ControlEvents::Of(lblChooseColor).Click = [this] { lblChooseColor_Click(); };
    ControlEvents::Of(lblHelp).Click = [this] { lblHelp_Click(); };
    ControlEvents::Of(lblInfo).Click = [this] { lblInfo_Click(); };

    // Moving over these clears the side bar's underline; over every other control it stays.
    for (QWidget* control :
         std::initializer_list<QWidget*>{picLeiste, cmdLeiste, picTitle, lblColorCodes, lblRGB_Wert, lblRed,
                                         lblHTML_Code, txtHTML_Code, lblCalculate, cmdGetHTML})
        ControlEvents::Of(control).MouseMove = [this](const MouseArgs& a) { Form_MouseMove(a); };
    for (int index : {0, 1})
        ControlEvents::Of(fraTrenn[index]).MouseMove = [this, index](const MouseArgs& a) {
            fraTrenn_MouseMove(index, a);
        };

    const std::pair<QWidget*, int> helpPopups[] = {
        {lblRGB_Wert, kHelpPopupRgbValue},  {lblRed, kHelpPopupRed},
        {lblGreen, kHelpPopupGreen},        {lblBlue, kHelpPopupBlue},
        {lblHTML_Code, kHelpPopupHtmlCode}, {picColor, kHelpPopupPreview},
        {cmdGetHTML, kHelpPopupGetHtml},    {cmdGetRGB, kHelpPopupGetRgb},
        {cmdExit, kHelpPopupExit},
    };
    for (const auto& [control, contextNumber] : helpPopups)
        ControlEvents::Of(control).MouseDown = [this, c = control, n = contextNumber](const MouseArgs& a) {
            HelpPopup_MouseDown(c, a, n);
        };

    const std::pair<TextBox*, Box> boxes[] = {
        {txtRed, Box::Red}, {txtGreen, Box::Green}, {txtBlue, Box::Blue}, {txtHTML_Code, Box::HtmlCode}};
    for (const auto& [textBox, box] : boxes) {
        textBox->SetKeyPressHandler([this, b = box](std::int16_t& keyAscii) { m_logic.KeyPress(b, keyAscii); });
        connect(textBox, &QLineEdit::textChanged, this, [this, b = box] { m_logic.Change(b); });
        connect(textBox, &QLineEdit::textChanged, m_result, &DescribedResult::Changed);
    }

    connect(cmdGetHTML, &QPushButton::clicked, this, &frmHaupt::cmdGetHTML_Click);
    connect(cmdGetRGB, &QPushButton::clicked, this, &frmHaupt::cmdGetRGB_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmHaupt::cmdExit_Click);
}

void frmHaupt::Form_Load()
{
    CenterOnScreen(this);
    m_logic.LoadMainWindow();
    m_result->Update();
}

void frmHaupt::TellColor() { m_result->Tell(DescribeColor(m_logic.State())); }

// A pick is written where a screen reader hears it after the focus that comes back: Orca takes a
// focused box whose text changes before the focus event for the focus, without a word
// (docs/screen-reader.md). So the boxes are filled once this window is active again, unless the
// pick has to be corrected (the messages belong to the open palette) or the focus comes back to a
// conversion button, whose description tells the color; nothing else then tells it a second time.
void frmHaupt::PickPaletteColor(double x, double y)
{
    const bool focusTellsColor = focusWidget() == cmdGetHTML || focusWidget() == cmdGetRGB;
    const auto pick = [this, x, y, focusTellsColor] {
        m_logic.PickPaletteColor(x, y);
        if (!focusTellsColor) TellColor();
    };
    m_pickWhenActive->Cancel();
    if (focusTellsColor || !IsPaletteColor(GetPaletteColorAt(x, y)))
        pick();
    else
        m_pickWhenActive->Run(pick);
}

void frmHaupt::Form_KeyDown(int keyCode, int /*shift*/)
{
    if (keyCode == kKeyF1) m_help.OpenHelpFile(this);
}

void frmHaupt::Form_MouseMove(const MouseArgs&) { UnderlineSideBarLabel(nullptr); }

void frmHaupt::fraTrenn_MouseMove(int /*index*/, const MouseArgs&) { UnderlineSideBarLabel(nullptr); }

void frmHaupt::SideBarLabel_MouseMove(QLabel* label) { UnderlineSideBarLabel(label); }

void frmHaupt::SideBarLabel_MouseDown(QLabel* label) { SetForeColor(label, kSideBarLinkPressedColor); }

void frmHaupt::SideBarLabel_MouseUp(QLabel* label) { SetForeColor(label, kSideBarLinkColor); }

void frmHaupt::UnderlineSideBarLabel(const QLabel* label)
{
    for (QLabel* each : {lblChooseColor, lblHelp, lblInfo}) SetUnderline(each, each == label);
}

// The popup goes where the click was: the event's own position, in the control's pixels.
void frmHaupt::HelpPopup_MouseDown(QWidget* control, const MouseArgs& args, int contextNumber)
{
    if (args.button == 2) m_help.ShowHelpPopup(control, TwipsToPixels(QPointF(args.x, args.y)), contextNumber);
}

void frmHaupt::lblChooseColor_Click()
{
    try {
        m_modalWindows.chooseColor(*this);
    } catch (const std::bad_alloc&) {
        ShowMessageBox(QString::fromUtf8(messages::kOutOfMemory), messages::kOutOfMemoryStyle,
                       QString::fromUtf8(messages::kTitle));
    } catch (...) {
        // Any other failure to show the palette leaves everything as it was.
    }
}

void frmHaupt::lblHelp_Click()
{
    lblHelp->setText(lblHelp->text() + QStringLiteral(" >"));
    const PopupMenu mnuHelp(
        QStringLiteral("mnuHelp"), QStringLiteral("Hilfe"),
        {
            {QStringLiteral("mnuHelp_Contents"), QStringLiteral("Inhalt"), [this] { mnuHelp_Contents_Click(); },
             QKeySequence(Qt::Key_F1), true},
            {QStringLiteral("mnuTrenn"), QStringLiteral("-"), {}},
            {QStringLiteral("mnuHelp_Support"), QStringLiteral("Support"), [this] { mnuHelp_Support_Click(); }},
            {QStringLiteral("mnuHelp_Faq"), QStringLiteral("FAQ"), [this] { mnuHelp_Faq_Click(); }},
        });
    mnuHelp.Show(this, LeftInTwips(picLeiste) + LeftInTwips(lblHelp) + 650,
                 TopInTwips(lblHelp) + TopInTwips(picLeiste) - 40);
    QString caption = lblHelp->text();
    caption.chop(2);
    lblHelp->setText(caption);
}

void frmHaupt::lblInfo_Click()
{
    if (m_modalWindows.info) m_modalWindows.info(*this);
}

void frmHaupt::mnuHelp_Contents_Click() { m_help.OpenHelpFile(this); }

// Support is what the makers offer on their web page, the one the About window's links open.
void frmHaupt::mnuHelp_Support_Click() { m_help.OpenWebPage(kMakerWebAddress); }

void frmHaupt::mnuHelp_Faq_Click() { m_help.ShowHelpTopic(this, kHelpTopicFaq); }

void frmHaupt::cmdGetHTML_Click()
{
    GetHtmlCode();
    TellColor();
}

void frmHaupt::GetHtmlCode() { m_logic.GetHtmlCode(); }

// A code refused with a message has no result to tell: the message says it.
void frmHaupt::cmdGetRGB_Click()
{
    if (m_logic.cmdGetRGB_Click()) TellColor();
}

void frmHaupt::cmdExit_Click() { close(); }

// However the close comes (the close box, a task bar, a logout), the program ends; an open menu
// is closed first, so that the handler waiting in it returns. While a modal window or a message
// box is open the window takes no input, and a close is refused as a click would be.
void frmHaupt::closeEvent(QCloseEvent* event)
{
    if (QApplication::activeModalWidget()) {
        event->ignore();
        return;
    }
    ClosePopupMenus();
    event->accept();
}

TextBox* frmHaupt::TextBoxOf(Box box) const
{
    switch (box) {
    case Box::Red: return txtRed;
    case Box::Green: return txtGreen;
    case Box::Blue: return txtBlue;
    default: return txtHTML_Code;
    }
}

std::string frmHaupt::BoxText(Box box) const { return TextBoxOf(box)->text().toStdString(); }

void frmHaupt::SetBoxText(Box box, const std::string& text)
{
    TextBoxOf(box)->SetTextFromProgram(QString::fromStdString(text));
}

void frmHaupt::SetPreviewColor(std::int32_t colorValue)
{
    picColor->SetBackColor(static_cast<std::uint32_t>(colorValue));
    // The preview tells its color to those who cannot see it.
    m_result->Changed();
}

void frmHaupt::SetFocus(Box box) { TextBoxOf(box)->setFocus(); }

void frmHaupt::ShowMessage(const std::string& prompt, MessageStyle style, const std::string& title)
{
    ShowMessageBox(QString::fromStdString(prompt), style, QString::fromStdString(title));
}

void frmHaupt::Beep() { chromvis::Beep(); }

}  // namespace chromvis
