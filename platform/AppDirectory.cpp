/*
 * Holds one directory for the whole process and offers helpers for the executable's directory and
 * the trailing slash.
 */
#include "platform/AppDirectory.h"

#include <QCoreApplication>

namespace chromvis {
namespace {
QString& Storage()
{
    static QString directory;
    return directory;
}
}  // namespace

QString AppDirectory() { return Storage(); }

// Stores the text unchanged, so the caller supplies the slash.
void SetAppDirectory(const QString& directory) { Storage() = directory; }

QString ProgramDirectory() { return QCoreApplication::applicationDirPath(); }

QString WithOneTrailingSlash(const QString& directory)
{
    return directory.endsWith(u'/') ? directory : directory + u'/';
}

}  // namespace chromvis
