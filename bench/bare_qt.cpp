// The yardstick for Chromvis's start: a Qt Widgets program that does nothing but show one
// plain window, with the same style and the size of the splash window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Qt"));
    window.resize(313, 158);
    window.show();
    return app.exec();
}
