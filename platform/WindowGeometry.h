#pragma once
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>

class QWidget;

namespace chromvis {

// Places `window` so that its outer frame is centered on its screen. Call it before the first
// show: under an X11 window manager the frame is asked for before the window appears, so the
// window shows in its place at once; where the manager does not say, the window is placed again
// once its frame is known.
void CenterOnScreen(QWidget* window);

// Where the inside of a window of `inside` size goes so that it lies centered in `screen` with
// `frame` around it. `frame` counts `pixelsPerUnit` to each unit of `screen` and `inside`; a
// window without a frame lies where its inside alone is centered.
QPoint CenteredInsidePosition(const QRect& screen, const QSize& inside, const QMargins& frame, qreal pixelsPerUnit);

// The screen's size in twips.
QSize ScreenSizeInTwips(const QWidget* window);

}  // namespace chromvis
