/*
 * Builds the grey strip and its link-like labels for the main and palette windows. CreateSideBar
 * runs first, because its picLeiste becomes the parent passed to CreateSideBarLabel. Underlining,
 * pressed color and clicks are left to each window, which sets them through ControlEvents.
 */
#include "ui/SideBar.h"

#include "platform/accessibility/AccessibleTraits.h"
#include "platform/ControlEvents.h"
#include "platform/Pictures.h"

namespace chromvis {

SideBar CreateSideBar(QWidget* window, int height)
{
    SideBar bar{};
    bar.picLeiste = new PictureBox(window, QStringLiteral("picLeiste"), true);
    Place(bar.picLeiste, 120, 120, 855, height);
    bar.picLeiste->SetBackColor(kSideBarGrey);
    bar.picLeiste->setFont(WindowFont(QStringLiteral("MS Sans Serif"), 8.25));
    bar.picLeiste->setAccessibleName(QStringLiteral("Seitenleiste"));

    bar.cmdLeiste = new CommandButton(bar.picLeiste);
    bar.cmdLeiste->setObjectName(QStringLiteral("cmdLeiste"));
    Place(bar.cmdLeiste, 0, 0, 800, 255);
    bar.cmdLeiste->setEnabled(false);
    bar.cmdLeiste->setFocusPolicy(Qt::NoFocus);
    bar.cmdLeiste->setAccessibleName(QStringLiteral("Leiste"));

    bar.imgRobots = CreateImage(bar.picLeiste, QStringLiteral("imgRobots"),
                                LoadPicture(QStringLiteral("palette-icon")));
    // Twips within picLeiste: the icon ends at 480 + 480 = 960, above the first label, which both
    // windows put at 1080.
    Place(bar.imgRobots, 165, 480, 480, 480);
    bar.imgRobots->setAccessibleName(QStringLiteral("Farbpalette"));
    // The strip and the icon only decorate; a screen reader would read them as controls.
    MarkDecorative(bar.cmdLeiste);
    MarkDecorative(bar.imgRobots);
    return bar;
}

// The press action looks up the label's events only when pressed, so the window can set Click
// after this returns.
QLabel* CreateSideBarLabel(QWidget* sideBar, const QString& name, const QString& caption, int top, int height)
{
    auto* label = new QLabel(caption, sideBar);
    label->setObjectName(name);
    // Set apart from the text, so the name stays "Hilfe" while lblHelp_Click appends " >" to the
    // caption.
    label->setAccessibleName(caption);
    Place(label, 0, top, 795, height);
    label->setFont(WindowFont(QStringLiteral("Arial"), 6.75));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A caption that wraps needs a taller label: "Farbe wählen" gets 375 twips, the one-word
    // captions 180.
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    SetForeColor(label, kSideBarLinkColor);
    label->setCursor(HandCursor());
    // The labels answer only the mouse; a screen reader presses them as a left click would.
    OfferPressAction(label, QAccessible::Button, [label] { ControlEvents::Of(label).RunLeftClick(); });
    return label;
}

}  // namespace chromvis
