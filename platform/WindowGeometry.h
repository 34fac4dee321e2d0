#pragma once
class QWidget;
class QSize;

namespace chromvis {

// Places `window` so that its outer frame is centered on its screen.
void CenterOnScreen(QWidget* window);

// The screen's size in twips.
QSize ScreenSizeInTwips(const QWidget* window);

}  // namespace chromvis
