#pragma once
// kDesktopFileName and kApplicationName: shared with the help viewer.
#include "platform/help/HelpRequest.h"

class QCoreApplication;

namespace chromvis {

// The toolkit's own texts (context menus of the text boxes, standard buttons) in German,
// whatever the desktop's language, as the rest of the program speaks. Without the
// translations installed they stay English.
void InstallGermanToolkitTexts(QCoreApplication& application);

}  // namespace chromvis
