#pragma once
#include <QString>

namespace chromvis {

// The program's directory, always ending in exactly one "/". Empty until the splash
// window hands over to the main window; set once there and read by the help services.
QString AppDirectory();
void SetAppDirectory(const QString& directory);

// The directory of the running executable as the toolkit reports it, symlinks resolved;
// it ends in "/" only when it is the file system's root.
QString ProgramDirectory();

// `directory` followed by "/" unless it already ends in one.
QString WithOneTrailingSlash(const QString& directory);

}  // namespace chromvis
