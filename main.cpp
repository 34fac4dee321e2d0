// Chromvis: the application, the splash window, go.
#include "platform/DisplayConnection.h"
#include "platform/Modality.h"
#include "platform/Pictures.h"
#include "platform/ProgramIdentity.h"
#include "platform/ProgramTexts.h"
#include "platform/SessionEnd.h"
#include "platform/wayland/FixedSizeWindows.h"
#include "ui/Program.h"

#include <QApplication>

int main(int argc, char** argv)
{
    const auto app = chromvis::ConnectToDisplay(argc, argv, "chromvis");
    QApplication::setApplicationName(QString::fromLatin1(chromvis::kApplicationName));
    QApplication::setApplicationVersion(QStringLiteral("1.1"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(chromvis::kDesktopFileName));
    chromvis::InstallGermanToolkitTexts(*app);
    chromvis::EndOnSessionSignals();
    chromvis::KeepActivationInModalWindows();
    chromvis::wayland::KeepFixedSizeWindowsUnmaximised();
    QApplication::setStyle(QStringLiteral("Fusion"));
    chromvis::Program program;
    program.Start();
    // The icon in all its sizes takes a few milliseconds to decode, and the splash window shows
    // it nowhere (no frame, no task-bar entry): it comes once the splash is up, long before the
    // main window, which shows it.
    QApplication::setWindowIcon(chromvis::PaletteIcon());
    return app->exec();
}
