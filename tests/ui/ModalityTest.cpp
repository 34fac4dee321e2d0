// While the palette, the About window or a popup menu is open, the windows beneath take no
// input from a screen reader either: its presses are refused as clicks are, nothing opens
// twice, and "Beenden" cannot end the program under an open window. With the program's real
// palette and About window.
#include "ui/Program.h"
#include "ui/frmHaupt.h"
#include "RecordingHelpService.h"
#include "UiTestSupport.h"

#include <QAccessible>
#include <QDialog>
#include <QTest>

using namespace chromvis;
using namespace chromvis::testing;

namespace {

QAccessibleActionInterface* Actions(QWidget* control)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
    return iface ? iface->actionInterface() : nullptr;
}

void Press(QWidget* control) { Actions(control)->doAction(QAccessibleActionInterface::pressAction()); }

}  // namespace

class ModalityTest : public QObject {
    Q_OBJECT

    AnsweredFeedback feedback;
    RecordingHelpService help;
    Program program;

private slots:
    void cleanup() { FailIfAWindowIsLeftOpen(); }

    void pressesBeneathAnOpenWindowAreRefused_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("opened");
        QTest::newRow("Info twice") << "lblInfo"
                                    << "lblInfo"
                                    << "frmInfo";
        QTest::newRow("Farbe wählen twice") << "lblChooseColor"
                                            << "lblChooseColor"
                                            << "frmChooseColor2";
        QTest::newRow("Farbe wählen, then Info") << "lblChooseColor"
                                                 << "lblInfo"
                                                 << "frmChooseColor2";
        QTest::newRow("Beenden under About") << "lblInfo"
                                             << "cmdExit"
                                             << "frmInfo";
        QTest::newRow("Beenden under the palette") << "lblChooseColor"
                                                   << "cmdExit"
                                                   << "frmChooseColor2";
        QTest::newRow("Info under the help menu") << "lblHelp"
                                                  << "lblInfo"
                                                  << "mnuHelp";
    }
    void pressesBeneathAnOpenWindowAreRefused()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, opened);
        frmHaupt main(help, program.ModalWindows());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QWidget* secondControl = FindControl(&main, qPrintable(second));

        QStringList shown;
        bool offeredWhileOpen = true;
        const auto whileOpen = [&](QWidget* window) {
            shown << window->objectName();
            offeredWhileOpen = !Actions(secondControl)->actionNames().isEmpty();
            Press(secondControl);  // refused, however it asks
            QTest::qWait(50);
            window->close();
        };
        WindowWatch watch;
        watch.OnModal<QDialog>([&](QDialog* window) { whileOpen(window); });
        watch.OnPopup([&](QMenu* menu) { whileOpen(menu); });

        // Both presses are under way before the first one opens its window.
        Press(FindControl(&main, qPrintable(first)));
        Press(secondControl);
        QTRY_COMPARE(shown.size(), 1);
        QTest::qWait(100);
        QCOMPARE(shown, QStringList{opened});
        QVERIFY(!offeredWhileOpen);
        QVERIFY(main.isVisible());
        // Once the window is closed the control takes presses again.
        QVERIFY(!Actions(secondControl)->actionNames().isEmpty());
        main.close();
    }
};

QTEST_MAIN(ModalityTest)
#include "ModalityTest.moc"
