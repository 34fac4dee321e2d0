/*
 * Builds a fixed-size modal dialog in code and fills it once, while it is being constructed. The
 * constructor creates the controls, connects their handlers and then loads the facts; each step
 * relies on the pointers the first one sets. GetInformation and GetMemoryData receive the window
 * itself as their AboutCaptions, so the facts reach the labels through the four Set...Caption
 * overrides. The texts are then gathered into one description on the OK button. After that the
 * mouse handlers only switch the two links between three looks, and clicks lead to the help
 * service or close the dialog.
 */
#include "ui/frmInfo.h"

#include "platform/accessibility/AccessibleTraits.h"
#include "platform/AutomaticDrag.h"
#include "platform/ColorValue.h"
#include "platform/Controls.h"
#include "platform/Modality.h"
#include "platform/Pictures.h"
#include "platform/PopupMenu.h"
#include "platform/ProgramTexts.h"
#include "platform/Twips.h"
#include "platform/WindowGeometry.h"
#include "platform/help/HelpContexts.h"
#include "platform/help/HelpService.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace chromvis {
namespace {

const QString kArial = QStringLiteral("Arial");
// The lowest byte is red and the third byte is blue, the reverse of the HTML order: 0x00FF0000 is
// blue here and 0x000000FF is red.
constexpr std::uint32_t kLinkHoverColor = 0x00FF0000;    // blue
constexpr std::uint32_t kLinkPressedColor = 0x000000FF;  // red

// "Mehr" pops its menu up below itself, so the menu's position comes from the same twips.
constexpr QRect kMehrInfoTwips(1965, 3450, 1215, 350);

// The press action looks up the link's ControlEvents only when it runs, so the Click handler may
// be assigned later, as ConnectHandlers does. A press from a screen reader thus takes the same
// route as a left click of the mouse.
QLabel* CreateLink(QWidget* window, const QString& name, const QString& caption, QRect twips)
{
    QLabel* link = CreateLabel(window, name, caption, twips);
    link->setFont(WindowFont(kArial, 8.25, true));
    link->setCursor(HandCursor());
    OfferPressAction(link, QAccessible::Link, [link] { ControlEvents::Of(link).RunLeftClick(); });
    return link;
}

}  // namespace

// `help` is kept as a reference and must outlive the window. `store`, `memory` and `locale` are
// only passed on to Form_Load; the class has no members for them.
frmInfo::frmInfo(QWidget* owner, HelpService& help, SystemFactsStore& store, MemoryStatus& memory, QLocale locale)
    : QDialog(owner), m_help(help)
{
    setObjectName(QStringLiteral("frmInfo"));
    setWindowTitle(QStringLiteral("Info über Chromvis"));
    // A fixed dialog frame with only its title: no system menu, no close box, no icon.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowIcon(NoWindowIcon());
    setModal(true);
    // A twip is 1/1440 inch, so at 96 dots per inch 15 twips make a pixel: 4575 by 3870 twips are
    // 305 by 258 pixels.
    setFixedSize(TwipsSize(4575, 3870));
    setFont(WindowFont(kArial, 8.25));
    CreateControls();
    ConnectHandlers();
    Form_Load(store, memory, locale);
}

frmInfo::~frmInfo() = default;

void frmInfo::CreateControls()
{
    imgIcon = CreateImage(this, QStringLiteral("imgIcon"), LoadPicture(QStringLiteral("palette-icon")));
    Place(imgIcon, 200, 200, 480, 480);
    imgIcon->setAccessibleName(QStringLiteral("Chromvis-Logo"));
    // The title beside it says what the logo shows.
    MarkDecorative(imgIcon);
    new AutomaticDrag(imgIcon, LoadPicture(QStringLiteral("cassette")));

    // 1140 rather than 1050 twips wide: "Chromvis" in 12 point bold needs 74 pixels.
    lblTitel = CreateLabel(this, QStringLiteral("lblTitel"), QStringLiteral("Chromvis"), {1125, 210, 1140, 270});
    lblTitel->setFont(WindowFont(kArial, 12, true));
    lblVersion = CreateLabel(this, QStringLiteral("lblVersion"), QStringLiteral("Version 1.1"), {1125, 450, 1095, 255});
    lblCopyright = CreateLabel(this, QStringLiteral("lblCopyright"), QStringLiteral("© 2026 ") + kMakerName,
                               {1125, 735, 2010, 255});
    lblAutor = CreateLabel(this, QStringLiteral("lblAutor"), QStringLiteral("Autor: ") + kMakerName,
                           {1125, 960, 1695, 255});
    lblProduktion = CreateLink(this, QStringLiteral("lblProduktion"), QStringLiteral("Eine Tamiro-Software Produktion"),
                               {1125, 1200, 2625, 255});
    // As wide as the address needs in bold, so that the hand shows over the text only.
    lblAuftrag = CreateLink(this, QStringLiteral("lblAuftrag"), QStringLiteral(">> ") + kMakerWebAddress,
                            {1125, 1410, 2310, 255});
    // The visible caption starts with ">> "; the accessible name leaves these signs out, so that
    // only the address is read.
    lblAuftrag->setAccessibleName(kMakerWebAddress);
    lblUser = CreateLabel(this, QStringLiteral("lblUser"), QStringLiteral("Benutzer:"), {1125, 1770, 855, 255});
    lblBenutzername = CreateLabel(this, QStringLiteral("lblBenutzername"), QStringLiteral("#Username#"),
                                  {1125, 2010, 3255, 255});
    lblBenutzerfirma = CreateLabel(this, QStringLiteral("lblBenutzerfirma"), QStringLiteral("#UserCompany#"),
                                   {1125, 2250, 3255, 255});

    // The window is the parent, so Qt deletes the frame together with it.
    fratrenn = new QFrame(this);
    fratrenn->setObjectName(QStringLiteral("fratrenn"));
    fratrenn->setFrameShape(QFrame::HLine);
    fratrenn->setFrameShadow(QFrame::Sunken);
    fratrenn->setAccessibleName(QStringLiteral("Trennlinie"));
    Place(fratrenn, 1080, 2490, 3375, 135);
    MarkDecorative(fratrenn);

    lblOS = CreateLabel(this, QStringLiteral("lblOS"), QStringLiteral("#Betriebssystem#"), {1125, 2730, 3255, 255});
    lblAvailRamL = CreateLabel(this, QStringLiteral("lblAvailRamL"), QStringLiteral("Installierter Arbeitsspeicher:"),
                               {1125, 2970, 2055, 255});
    // Right-aligned so that the figure ends where the wide labels above end: 3165 + 1215 = 4380 =
    // 1125 + 3255.
    lblTotalPhys = CreateLabel(this, QStringLiteral("lblTotalPhys"), QStringLiteral("999.999.999 kB"),
                               {3165, 2970, 1215, 255}, Qt::AlignRight);

    cmdMehrInfo = CreateButton(this, QStringLiteral("cmdMehrInfo"), QStringLiteral("Mehr"), kMehrInfoTwips);
    cmdOK = CreateButton(this, QStringLiteral("cmdOK"), QStringLiteral("OK"), {3285, 3450, 1215, 350});
    cmdOK->setDefault(true);

    // Both links must exist by now. Setting the look here gives them their normal color before the
    // first mouse move.
    for (QLabel* link : {lblProduktion, lblAuftrag}) SetLinkLook(link, LinkLook::Normal);
    // "Mehr" is created first and would come first in Qt's default order; this puts it after "OK",
    // which has the focus when the window opens.
    setTabOrder(cmdOK, cmdMehrInfo);
}

void frmInfo::ConnectHandlers()
{
    ControlEvents::PrepareWindow(this);
    // No handler here reacts to the pointer leaving a link. A link loses its highlight when the
    // next move arrives at the window, at one of the four labels below or at the other link.
    ControlEvents::Of(this).MouseMove = [this](const MouseArgs& a) { Form_MouseMove(a); };
    ControlEvents::Of(lblUser).MouseMove = [this](const MouseArgs& a) { lblUser_MouseMove(a); };
    ControlEvents::Of(lblAutor).MouseMove = [this](const MouseArgs& a) { lblAutor_MouseMove(a); };
    ControlEvents::Of(lblBenutzername).MouseMove = [this](const MouseArgs& a) { lblBenutzername_MouseMove(a); };
    ControlEvents::Of(lblCopyright).MouseMove = [this](const MouseArgs& a) { lblCopyright_MouseMove(a); };

    ControlEvents& produktion = ControlEvents::Of(lblProduktion);
    produktion.MouseMove = [this](const MouseArgs& a) { lblProduktion_MouseMove(a); };
    produktion.MouseDown = [this](const MouseArgs& a) { lblProduktion_MouseDown(a); };
    produktion.MouseUp = [this](const MouseArgs& a) { lblProduktion_MouseUp(a); };
    produktion.Click = [this] { lblProduktion_Click(); };

    ControlEvents& auftrag = ControlEvents::Of(lblAuftrag);
    auftrag.MouseMove = [this](const MouseArgs& a) { lblAuftrag_MouseMove(a); };
    auftrag.MouseDown = [this](const MouseArgs& a) { lblAuftrag_MouseDown(a); };
    auftrag.MouseUp = [this](const MouseArgs& a) { lblAuftrag_MouseUp(a); };
    auftrag.Click = [this] { lblAuftrag_Click(); };

    connect(cmdOK, &QPushButton::clicked, this, &frmInfo::cmdOK_Click);
    connect(cmdMehrInfo, &QPushButton::clicked, this, &frmInfo::cmdMehrInfo_Click);
}

// The order matters: DescribeFactsToOK reads the label texts, so both fact readers must have run
// before it. The description is a snapshot; a caption set later would not reach it.
void frmInfo::Form_Load(SystemFactsStore& store, MemoryStatus& memory, const QLocale& locale)
{
    CenterOnScreen(this);
    GetInformation(store, *this);
    GetMemoryData(memory, locale, *this);
    cmdOK->setFocus();
    DescribeFactsToOK();
}

void frmInfo::DescribeFactsToOK()
{
    // A screen reader reads the longer labels of a dialog as it opens, but not short ones
    // such as the version or the memory; "OK", which has the focus then, tells them all.
    QStringList facts;
    // Blank facts are dropped here, so the joined description has no empty entries between its
    // commas.
    const auto add = [&facts](const QString& fact) {
        if (!fact.trimmed().isEmpty()) facts << fact.trimmed();
    };
    add(lblTitel->text() + QLatin1Char(' ') + lblVersion->text());
    add(lblCopyright->text());
    add(lblAutor->text());
    // The name is tested before joining, because "Benutzer:" alone is not blank and `add` would
    // let it through. The memory figure below is tested for the same reason.
    if (!lblBenutzername->text().isEmpty()) add(lblUser->text() + QLatin1Char(' ') + lblBenutzername->text());
    add(lblBenutzerfirma->text());
    add(lblOS->text());
    if (!lblTotalPhys->text().isEmpty()) add(lblAvailRamL->text() + QLatin1Char(' ') + lblTotalPhys->text());
    cmdOK->setAccessibleDescription(facts.join(QLatin1String(", ")));
}

void frmInfo::Form_MouseMove(const MouseArgs&) { BothLinksNormal(); }

void frmInfo::lblUser_MouseMove(const MouseArgs&) { BothLinksNormal(); }

void frmInfo::lblAutor_MouseMove(const MouseArgs&) { BothLinksNormal(); }

void frmInfo::lblBenutzername_MouseMove(const MouseArgs&) { BothLinksNormal(); }

void frmInfo::lblCopyright_MouseMove(const MouseArgs&) { BothLinksNormal(); }

// The other link is reset here because the pointer can pass straight from one to the other: this
// one reaches down to 1200 + 255 = 1455 twips, while lblAuftrag already starts at 1410.
void frmInfo::lblProduktion_MouseMove(const MouseArgs&)
{
    SetLinkLook(lblAuftrag, LinkLook::Normal);
    SetLinkLook(lblProduktion, LinkLook::Hover);
}

void frmInfo::lblProduktion_MouseDown(const MouseArgs&) { SetLinkLook(lblProduktion, LinkLook::Pressed); }

// Releasing the button goes back to Hover, not Normal; the next move over the window or the other
// link clears it.
void frmInfo::lblProduktion_MouseUp(const MouseArgs&) { SetLinkLook(lblProduktion, LinkLook::Hover); }

void frmInfo::lblProduktion_Click() { m_help.OpenWebPage(kMakerWebAddress); }

void frmInfo::lblAuftrag_MouseMove(const MouseArgs&)
{
    SetLinkLook(lblProduktion, LinkLook::Normal);
    SetLinkLook(lblAuftrag, LinkLook::Hover);
}

void frmInfo::lblAuftrag_MouseDown(const MouseArgs&) { SetLinkLook(lblAuftrag, LinkLook::Pressed); }

void frmInfo::lblAuftrag_MouseUp(const MouseArgs&) { SetLinkLook(lblAuftrag, LinkLook::Hover); }

// Opens the same address that the caption shows; both come from kMakerWebAddress, so they cannot
// drift apart.
void frmInfo::lblAuftrag_Click() { m_help.OpenWebPage(kMakerWebAddress); }

// Hides the dialog and lets its exec() return Accepted.
void frmInfo::cmdOK_Click() { done(QDialog::Accepted); }

// Closed from outside while "Mehr" has its menu open: the menu goes first, so that its
// handler returns and the window's own exec() can.
void frmInfo::closeEvent(QCloseEvent* event)
{
    ClosePopupMenus();
    QDialog::closeEvent(event);
}

void frmInfo::cmdMehrInfo_Click()
{
    const PopupMenu mnuMore_Info(
        QStringLiteral("mnuMore_Info"), QStringLiteral("Mehr"),
        {
            {QStringLiteral("mnuAbout_App"), QStringLiteral("&Über Chromvis"), [this] { mnuAbout_App_Click(); }},
            {QStringLiteral("mnuAbout_License"), QStringLiteral("&Copyright"), [this] { mnuAbout_License_Click(); }},
        });
    // The menu's corner is the button's lower left corner: x = 1965, y = 3450 + 350 = 3800 twips,
    // relative to this window.
    mnuMore_Info.Show(this, kMehrInfoTwips.x(), kMehrInfoTwips.y() + kMehrInfoTwips.height());
}

void frmInfo::mnuAbout_App_Click() { m_help.ShowHelpTopic(this, kHelpTopicAboutProgram); }

void frmInfo::mnuAbout_License_Click() { m_help.ShowHelpTopic(this, kHelpTopicCopyright); }

void frmInfo::BothLinksNormal()
{
    for (QLabel* link : {lblProduktion, lblAuftrag}) SetLinkLook(link, LinkLook::Normal);
}

// Each look sets both the underline and the color, so the result never depends on the look before,
// and handlers may call this repeatedly or in any order.
void frmInfo::SetLinkLook(QLabel* link, LinkLook look)
{
    switch (look) {
    case LinkLook::Normal:
        SetUnderline(link, false);
        SetForeColor(link, kButtonTextColor);
        break;
    case LinkLook::Hover:
        SetUnderline(link, true);
        SetForeColor(link, kLinkHoverColor);
        break;
    case LinkLook::Pressed:
        SetUnderline(link, true);
        SetForeColor(link, kLinkPressedColor);
        break;
    }
}

// A fact the computer does not tell leaves its label empty, and a screen reader skips it.
void frmInfo::SetFactCaption(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setAccessibleName(text);
    // Text of spaces only counts as empty, matching the test in DescribeFactsToOK. The flag is
    // passed on every call, true or false, so it follows the current text.
    MarkDecorative(label, text.trimmed().isEmpty());
}

void frmInfo::SetOsCaption(const QString& text) { SetFactCaption(lblOS, text); }

void frmInfo::SetOwnerCaption(const QString& text) { SetFactCaption(lblBenutzername, text); }

void frmInfo::SetCompanyCaption(const QString& text) { SetFactCaption(lblBenutzerfirma, text); }

// The limit in numbers: 953 GiB are 953 × 1,048,576 = 999,292,928 kB, nine digits, while 954 GiB
// are 1,000,341,504 kB. That is why this caption does not go through SetFactCaption, which sets
// the text without regard to width.
void frmInfo::SetMemoryCaption(const QString& text)
{
    // From about 954 GiB on the figure has ten digits, wider than its label; the caption to its
    // left leaves no room to grow into.
    SetCaptionFittingWidth(lblTotalPhys, text);
    lblTotalPhys->setAccessibleName(text);
    MarkDecorative(lblTotalPhys, text.trimmed().isEmpty());
}

}  // namespace chromvis
