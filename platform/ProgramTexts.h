#pragma once
#include <QLatin1String>

class QCoreApplication;

namespace chromvis {

// The makers' web page: the About window's links and the help menu's "Support" open exactly
// this, and the About window shows it after ">> ".
inline constexpr QLatin1String kMakerWebAddress("https://www.example.com");

// The maker as the About window, the splash picture, the help file, LICENSE and the AppStream
// data name it.
inline constexpr QLatin1String kMakerName("Tamiro-Software");

// The toolkit's own texts (context menus of the text boxes, standard buttons) in German,
// whatever the desktop's language, as the rest of the program speaks. Without the
// translations installed they stay English.
void InstallGermanToolkitTexts(QCoreApplication& application);

}  // namespace chromvis
