#pragma once
class QCoreApplication;

namespace chromvis {

// The desktop id the program and its help viewer share, so that desktops show both with
// the program's name and icon.
inline constexpr const char kDesktopFileName[] = "com.example.Chromvis";

// The toolkit's own texts (context menus of the text boxes, standard buttons) in German,
// whatever the desktop's language, as the rest of the program speaks. Without the
// translations installed they stay English.
void InstallGermanToolkitTexts(QCoreApplication& application);

}  // namespace chromvis
