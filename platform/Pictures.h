#pragma once
// The compiled-in pictures, picked at the screen's pixel density, and the cursors made of them.
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace chromvis {

// ":/pictures/<name>.png", or its twice-as-dense "@2x" form on a high-density screen.
QPixmap LoadPicture(const QString& name);

// The palette icon in every size the window manager may ask for.
QIcon PaletteIcon();

// For the windows that carry no icon at all. An empty icon would fall back to the program's, so
// this is an icon of its own that has no picture in any size: the window manager gets none.
QIcon NoWindowIcon();

// The pointing hand shown over link-like labels; its hot spot is the top-left corner.
QCursor HandCursor();

}  // namespace chromvis
