/*
 * Follows the splash window from construction to hand-over, checking its accessible name, look and
 * place, and that the callback given to its constructor runs once. The callback only records what
 * it finds; the test compares those records after the window has hidden. A small table covers the
 * directory's trailing slash. Qt runs cleanup() after each test function and data row, so a
 * leftover window counts against the test that left it.
 */
#include "ui/frmStart.h"

#include "platform/AppDirectory.h"
#include "platform/Twips.h"
#include "UiTestSupport.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTest>
#include <memory>

using namespace chromvis;

class frmStartTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { testing::FailIfAWindowIsLeftOpen(); }

    void appDirectoryEndsInExactlyOneSlash_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("expected");
        // The root already ends in its slash, so it must come back unchanged and not as "//".
        QTest::newRow("root") << "/"
                              << "/";
        QTest::newRow("directory") << "/opt/chromvis"
                                   << "/opt/chromvis/";
        QTest::newRow("with a blank") << "/home/a b"
                                      << "/home/a b/";
    }
    void appDirectoryEndsInExactlyOneSlash()
    {
        QFETCH(QString, directory);
        QFETCH(QString, expected);
        QCOMPARE(WithOneTrailingSlash(directory), expected);
    }

    void screenReadersHearItsTitle()
    {
        frmStart splash([] {});
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&splash);
        QVERIFY(window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Lade Chromvis 1.1"));
    }

    void handsOverOnceAfterItsTimer()
    {
        // Replaces whatever directory was set earlier, so the path recorded at hand-over must have
        // been set after this line.
        SetAppDirectory(QString());
        std::unique_ptr<frmStart> splash;
        int handOvers = 0;
        bool splashShownAtHandOver = false;
        QString directoryAtHandOver;
        QElapsedTimer clock;
        qint64 handOverAt = 0;
        // The callback holds splash by reference, and that pointer stays null until make_unique
        // returns, hence the null check before isVisible().
        splash = std::make_unique<frmStart>([&] {
            ++handOvers;
            handOverAt = clock.elapsed();
            splashShownAtHandOver = splash && splash->isVisible();
            directoryAtHandOver = AppDirectory();
        });
        clock.start();
        splash->show();
        QVERIFY(QTest::qWaitForWindowExposed(splash.get()));

        QVERIFY(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(splash->windowFlags() & Qt::WindowType_Mask, Qt::SplashScreen);
        QCOMPARE(splash->windowTitle(), QStringLiteral("Lade Chromvis 1.1"));
        QCOMPARE(splash->size(), TwipsSize(4695, 2370));
        QCOMPARE(splash->geometry().center(), splash->screen()->geometry().center());
        QCOMPARE(handOvers, 0);

        QTRY_VERIFY_WITH_TIMEOUT(!splash->isVisible(), 5000);
        QCOMPARE(handOvers, 1);
        QVERIFY(handOverAt >= frmStart::kHandOverMilliseconds);
        QVERIFY(splashShownAtHandOver);  // the main window comes before the splash goes
        QCOMPARE(directoryAtHandOver, QCoreApplication::applicationDirPath() + u'/');
        // Keeps the event loop running, so a second hand-over within these 200 ms would be
        // counted.
        QTest::qWait(200);
        QCOMPARE(handOvers, 1);
    }
};

QTEST_MAIN(frmStartTest)
#include "frmStartTest.moc"
