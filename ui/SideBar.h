#pragma once
// The grey side bar that the main and the palette window share: a bordered strip with a
// disabled raised button at its top, the palette icon, and link-like labels.
#include "platform/Controls.h"

#include <QLabel>
#include <QPushButton>

namespace chromvis {

inline constexpr std::uint32_t kSideBarGrey = 0x00808080;
inline constexpr std::uint32_t kSideBarLinkColor = 0x00C0C0C0;
inline constexpr std::uint32_t kSideBarLinkPressedColor = 0x00FFFFFF;

struct SideBar {
    PictureBox* picLeiste;
    QPushButton* cmdLeiste;
    QLabel* imgRobots;
};

// The side bar at (120, 120) of `window`, `height` twips high.
SideBar CreateSideBar(QWidget* window, int height);

// A link-like label of the side bar: small, light grey, centered, transparent, hand cursor.
QLabel* CreateSideBarLabel(QWidget* sideBar, const QString& name, const QString& caption, int top, int height);

}  // namespace chromvis
