// The real program under a Wayland compositor (run_under_weston.sh starts one). No tool
// can drive a Wayland client from outside, so the test drives the windows from inside:
// keys and mouse buttons go into the toolkit's own event queue, as the compositor's
// input would arrive. The platform is chosen as the program chooses it, so that under Weston
// with Xwayland and no platform named (run_under_weston.sh --as-started) the program must come
// up on Wayland, where it can be worked.
#include "core/Messages.h"
#include "core/Palette.h"
#include "platform/AppDirectory.h"
#include "platform/PlatformOrder.h"
#include "platform/Twips.h"
#include "platform/help/HelpPopup.h"
#include "ui/Program.h"
#include "ui/frmChooseColor2.h"
#include "ui/frmHaupt.h"
#include "ui/frmInfo.h"
#include "ui/frmStart.h"
#include "tests/ui/UiTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QDir>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace chromvis;
using chromvis::testing::AnsweredFeedback;
using chromvis::testing::FindControl;
using chromvis::testing::WindowWatch;

namespace {

// Waits for a top-level widget of this class to be shown and mapped by the compositor.
template <typename Window>
Window* WaitForWindow(int timeoutMs = 10000)
{
    Window* found = nullptr;
    const auto mapped = [&] {
        found = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* w = dynamic_cast<Window*>(top);
                w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed())
                found = w;
        return found != nullptr;
    };
    return QTest::qWaitFor(mapped, timeoutMs) ? found : nullptr;
}

// What the compositor shows on its screen, through Weston's own screenshot client.
QImage Screen()
{
    QTemporaryDir dir;
    QProcess shooter;
    shooter.setWorkingDirectory(dir.path());
    shooter.start(QStringLiteral("weston-screenshooter"), {});
    if (!shooter.waitForFinished(10000) || shooter.exitCode() != 0) return {};
    const QStringList shots = QDir(dir.path()).entryList({QStringLiteral("*.png")});
    return shots.size() == 1 ? QImage(dir.filePath(shots.front())) : QImage();
}

// The palette colors of which the screen shows less than one whole cell.
QStringList PaletteColorsMissingFrom(const QImage& screen)
{
    QHash<QRgb, int> seen;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) ++seen[screen.pixel(x, y) | 0xFF000000u];
    const QSize cell = TwipsSize(kPaletteCellWidth, kPaletteCellHeight);
    QStringList missing;
    for (int index = 0; index < kPaletteCellCount; ++index) {
        const PaletteCell c = GetPaletteCell(index);
        if (seen.value(qRgb(c.Red, c.Green, c.Blue)) < cell.width() * cell.height())
            missing << QColor(c.Red, c.Green, c.Blue).name();
    }
    return missing;
}

// The smallest rectangle holding every pixel of exactly this color; empty when there is none.
QRect AreaOf(const QImage& screen, QRgb color)
{
    QRect area;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if ((screen.pixel(x, y) | 0xFF000000u) == (color | 0xFF000000u)) area |= QRect(x, y, 1, 1);
    return area;
}

// Collects what the toolkit warns about while it lives.
class Warnings {
public:
    Warnings() { s_previous = qInstallMessageHandler(&Warnings::Handle); }
    ~Warnings() { qInstallMessageHandler(s_previous); }
    static QStringList seen;

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg) seen << message;
        s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
};
QStringList Warnings::seen;

QPoint CellCentre(int row, int column)
{
    const PaletteCell cell = GetPaletteCell(row * kPaletteColumns + column);
    return TwipsPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
}

}  // namespace

class WaylandWindowsTest : public QObject {
    Q_OBJECT

    AnsweredFeedback feedback;
    Program program;
    QPointer<frmHaupt> main;

    QStringList Texts() const
    {
        QStringList texts;
        for (const char* box : {"txtRed", "txtGreen", "txtBlue", "txtHTML_Code"})
            texts << FindControl<QLineEdit>(main, box)->text();
        return texts;
    }
    QColor Preview() const { return FindControl(main, "picColor")->palette().color(QPalette::Window); }
    void Type(const char* box, const char* keys)
    {
        auto* target = FindControl<QLineEdit>(main, box);
        target->selectAll();
        QTest::keyClicks(target, keys);
    }

private slots:
    void runsOnWayland()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        QVERIFY(QGuiApplication::primaryScreen());
    }

    void theSplashWindowHandsOverToTheMainWindow()
    {
        program.Start();
        QPointer<frmStart> splash = WaitForWindow<frmStart>();
        QVERIFY2(splash, "the splash window was not mapped");
        QVERIFY(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
        main = WaitForWindow<frmHaupt>();
        QVERIFY2(main, "the main window was not mapped");
        QTRY_VERIFY(!splash);  // it unloads itself after handing over
        QCOMPARE(Texts(), (QStringList{"0", "0", "0", "#000000"}));
    }

    void convertsBothWays()
    {
        QVERIFY(main);
        Type("txtHTML_Code", "#ff8000");
        testing::Click(FindControl(main, "cmdGetRGB"));
        QCOMPARE(Texts(), (QStringList{"255", "128", "0", "#FF8000"}));
        QCOMPARE(Preview(), QColor(255, 128, 0));

        Type("txtBlue", "171");
        Type("txtRed", "18");
        testing::Click(FindControl(main, "cmdGetHTML"));
        QCOMPARE(Texts(), (QStringList{"18", "128", "171", "#1280AB"}));
        QCOMPARE(Preview(), QColor(18, 128, 171));

        Type("txtGreen", "300");
        QCOMPARE(feedback.Prompts(), QStringList{testing::Message(messages::kGreenOutOfRange)});
        QCOMPARE(FindControl<QLineEdit>(main, "txtGreen")->text(), QStringLiteral("255"));
        feedback.messages.clear();
    }

    void thePalettePicksTheCellUnderTheRelease_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("row 17, column 5") << CellCentre(17, 5) << QStringList{"255", "102", "255", "#FF66FF"};
        QTest::newRow("top-left cell") << CellCentre(0, 0) << QStringList{"0", "0", "0", "#000000"};
        QTest::newRow("bottom-right cell") << CellCentre(35, 5) << QStringList{"255", "255", "255", "#FFFFFF"};
    }
    void thePalettePicksTheCellUnderTheRelease()
    {
        QFETCH(QPoint, at);
        QFETCH(QStringList, texts);
        QVERIFY(main);
        bool mapped = false;
        QString parent;
        WindowWatch watch;
        watch.OnModal<frmChooseColor2>([&](frmChooseColor2* palette) {
            mapped = QTest::qWaitForWindowExposed(palette);
            parent = palette->windowHandle()->transientParent()
                         ? palette->windowHandle()->transientParent()->objectName()
                         : QString();
            QWidget* grid = FindControl(palette, "picColor");
            testing::Press(grid, Qt::LeftButton, testing::Centre(grid));
            testing::MoveTo(grid, at);
            testing::Release(grid, Qt::LeftButton, at);
        });
        testing::Click(FindControl(main, "lblChooseColor"));  // returns once the palette is gone
        QVERIFY(mapped);
        QCOMPARE(parent, main->windowHandle()->objectName());
        QTRY_COMPARE(Texts(), texts);  // once the main window is active again
        QVERIFY(feedback.messages.empty());
        QCOMPARE(WaitForWindow<frmChooseColor2>(0), nullptr);
    }

    void thePaletteReachesTheScreen()
    {
        QVERIFY(main);
        QStringList missing{QStringLiteral("no screenshot")};
        bool mapped = false;
        WindowWatch watch;
        watch.OnModal<frmChooseColor2>([&](frmChooseColor2* palette) {
            mapped = QTest::qWaitForWindowExposed(palette);
            // The first frames may still be on their way to the compositor.
            (void)QTest::qWaitFor([&] {
                const QImage screen = Screen();
                missing = screen.isNull() ? QStringList{QStringLiteral("no screenshot")}
                                          : PaletteColorsMissingFrom(screen);
                return missing.isEmpty();
            });
            testing::Click(FindControl(palette, "lblCancel"));
        });
        testing::Click(FindControl(main, "lblChooseColor"));
        QVERIFY(mapped);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
    }

    void abbrechenLeavesTheColorAsItWas()
    {
        QVERIFY(main);
        const QStringList before = Texts();
        bool mapped = false;
        WindowWatch watch;
        watch.OnModal<frmChooseColor2>([&](frmChooseColor2* palette) {
            mapped = QTest::qWaitForWindowExposed(palette);
            testing::Click(FindControl(palette, "lblCancel"));
        });
        testing::Click(FindControl(main, "lblChooseColor"));
        QVERIFY(mapped);
        QCOMPARE(Texts(), before);
    }

    void escClosesTheAboutWindow()
    {
        QVERIFY(main);
        bool mapped = false;
        WindowWatch watch;
        watch.OnModal<frmInfo>([&](frmInfo* info) {
            mapped = QTest::qWaitForWindowExposed(info);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : info, Qt::Key_Escape);
        });
        testing::Click(FindControl(main, "lblInfo"));  // returns once the About window is gone
        QVERIFY(mapped);
        QCOMPARE(WaitForWindow<frmInfo>(0), nullptr);
    }

    void theAboutWindowShowsThisComputersFacts()
    {
        QVERIFY(main);
        QString os, memory;
        bool mapped = false;
        WindowWatch watch;
        watch.OnModal<frmInfo>([&](frmInfo* info) {
            mapped = QTest::qWaitForWindowExposed(info);
            os = FindControl<QLabel>(info, "lblOS")->text();
            memory = FindControl<QLabel>(info, "lblTotalPhys")->text();
            testing::Click(FindControl(info, "cmdOK"));
        });
        testing::Click(FindControl(main, "lblInfo"));
        QVERIFY(mapped);
        QVERIFY2(!os.isEmpty() && os != QLatin1String("#Betriebssystem#"), qPrintable(os));
        QVERIFY2(memory.endsWith(QLatin1String(" kB")) && memory != QLatin1String("999.999.999 kB"),
                 qPrintable(memory));
        QVERIFY(main->isVisible());
    }

    // Where the menu stands is the compositor's choice here, so only its opening, its
    // closing and the label's mark are the program's.
    void theHelpMenuOpensAndCloses()
    {
        QVERIFY(main);
        QString captionWhileOpen;
        bool mapped = false;
        WindowWatch watch;
        watch.OnPopup([&](QMenu* menu) {
            mapped = QTest::qWaitFor([menu] { return menu->windowHandle() && menu->windowHandle()->isExposed(); });
            captionWhileOpen = FindControl<QLabel>(main, "lblHelp")->text();
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        testing::Click(FindControl(main, "lblHelp"));
        QVERIFY(mapped);
        QCOMPARE(captionWhileOpen, QStringLiteral("Hilfe >"));
        QCOMPARE(FindControl<QLabel>(main, "lblHelp")->text(), QStringLiteral("Hilfe"));
    }

    // A popup of the main window, placed by the compositor at the click from the window's own
    // coordinates; without a grab, which Wayland allows only to Qt's popup menus.
    void theHelpPopupIsAPopupOfTheMainWindowAtTheClick()
    {
        QVERIFY(main);
        SetAppDirectory(QStringLiteral(CHROMVIS_BUILD_DIR "/"));  // where chromvis.hlp lies
        Type("txtHTML_Code", "#12ab34");                          // a color the screen shows nowhere else
        testing::Click(FindControl(main, "cmdGetRGB"));
        const Warnings warnings;
        QWidget* label = FindControl(main, "lblRed");
        const QPoint click(9, 6);
        testing::Press(label, Qt::RightButton, click);
        testing::Release(label, Qt::RightButton, click);
        HelpPopup* popup = WaitForWindow<HelpPopup>();
        QVERIFY2(popup, "no popup after a right click on \"Rotwert\"");
        QCOMPARE(popup->windowHandle()->transientParent(), main->windowHandle());

        // On the compositor's screen the popup's corner is where the click was in the window,
        // which the preview's place tells; its color starts inside the frame's line.
        QWidget* preview = FindControl(main, "picColor");
        const QPoint expected = label->mapTo(main, click) + QPoint(1, 1) - preview->mapTo(main, QPoint(0, 0));
        QPoint got;
        const bool placed = QTest::qWaitFor([&] {
            const QImage screen = Screen();
            const QRect shown = AreaOf(screen, qRgb(0x12, 0xAB, 0x34));
            const QRect tip = AreaOf(screen, popup->palette().color(QPalette::ToolTipBase).rgb());
            got = tip.topLeft() - shown.topLeft();
            return !shown.isEmpty() && !tip.isEmpty() && got == expected;
        });
        QVERIFY2(placed, qPrintable(QStringLiteral("popup at %1,%2 from the preview, expected %3,%4")
                                        .arg(got.x())
                                        .arg(got.y())
                                        .arg(expected.x())
                                        .arg(expected.y())));

        // A click on the window closes it and goes no further.
        testing::Click(FindControl(main, "cmdExit"));
        QTRY_VERIFY(!popup->isVisible());
        QVERIFY(main);
        QVERIFY2(Warnings::seen.filter(QStringLiteral("grab")).isEmpty(), qPrintable(Warnings::seen.join(u'|')));
    }

    void beendenEndsTheProgram()
    {
        QVERIFY(main);
        testing::Click(FindControl(main, "cmdExit"));
        // Closed, the last window: the program object deletes it once the event loop has ended.
        QTRY_VERIFY(!main->isVisible());
    }
};

int main(int argc, char** argv)
{
    PlatformOrder order(argc, argv);
    QApplication application(order.Argc(), order.Argv());
    WaylandWindowsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "WaylandWindowsTest.moc"
