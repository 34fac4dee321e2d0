/*
 * Loads Qt's German texts from its translations directory and installs them; the application owns
 * the translator, and a failed load frees it.
 */
#include "platform/ProgramTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace chromvis {

void InstallGermanToolkitTexts(QCoreApplication& application)
{
    auto* texts = new QTranslator(&application);
    if (texts->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(texts);
    else
        delete texts;
}

}  // namespace chromvis
