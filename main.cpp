// Chromvis: the application, the splash window, go.
#include "platform/Pictures.h"
#include "platform/ProgramTexts.h"
#include "ui/Program.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Chromvis"));
    QApplication::setApplicationVersion(QStringLiteral("1.1"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(chromvis::kDesktopFileName));
    chromvis::InstallGermanToolkitTexts(app);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setWindowIcon(chromvis::PaletteIcon());
    chromvis::Program program;
    program.Start();
    return app.exec();
}
