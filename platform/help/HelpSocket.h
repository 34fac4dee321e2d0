#pragma once
// Where the program finds the viewer for its display, and where that viewer listens.
#include <QString>

namespace chromvis {

// The viewer's socket for this process's display in the user's runtime directory
// (QStandardPaths: $XDG_RUNTIME_DIR, or an owner-checked 0700 directory of Qt's without it);
// empty when the system offers none. Both ends call it after connecting to their display.
QString RuntimeHelpSocketPath();

}  // namespace chromvis
