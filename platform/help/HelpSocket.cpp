/*
 * Joins the user's runtime directory and this display's identity into one socket path, so asker
 * and viewer reach the same name independently.
 */
#include "platform/help/HelpSocket.h"

#include "platform/DisplayConnection.h"
#include "platform/help/HelpRequest.h"

#include <QFile>
#include <QStandardPaths>

namespace chromvis {

QString RuntimeHelpSocketPath()
{
    const QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QFile::decodeName(HelpSocketPath(QFile::encodeName(directory).toStdString(), DisplayIdentity()).c_str());
}

}  // namespace chromvis
