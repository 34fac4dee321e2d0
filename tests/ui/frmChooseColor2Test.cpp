/*
 * Drives the palette window with synthetic mouse input on top of a real main window and reads the
 * outcome from the main window's four text boxes, the dialog result and the recorded messages.
 * Every test gets a fresh pair of windows, built by init() and taken down in reverse order by
 * cleanup(). The expected texts follow from the cell hit: red is row % 6 times 51, green is row /
 * 6 times 51 and blue is column times 51. Pixel offsets in the data rows convert at 15 twips to a
 * pixel, with cells 615 twips wide and 135 high.
 */
#include "ui/frmChooseColor2.h"

#include "core/Messages.h"
#include "core/Palette.h"
#include "platform/Controls.h"
#include "platform/Twips.h"
#include "ui/frmHaupt.h"
#include "RecordingHelpService.h"
#include "UiTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>
#include <memory>
#include <set>

using namespace chromvis;
using chromvis::testing::AnsweredFeedback;
using chromvis::testing::FindControl;
using chromvis::testing::Message;

namespace {
const QString kGreenMessage = Message(messages::kGreenOutOfRange);
const QString kBlueMessage = Message(messages::kBlueOutOfRange);

// Fusion, noting the palette each button of a palette window is drawn with. The style keeps
// the picture of a button in the application's pixmap cache under that palette's identity.
class ButtonPaletteStyle : public QProxyStyle {
public:
    ButtonPaletteStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        // The main window is drawn with this style too, so the filter on the window's name keeps
        // its buttons out of the count.
        if (element == CE_PushButton && widget && widget->window()->objectName() == QLatin1String("frmChooseColor2"))
            paletteKeys.insert(option->palette.cacheKey());
        // The drawing itself is left to Fusion; the override only takes notes.
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    // Mutable because drawControl() is const. Copies of a palette that share their data share the
    // key, so a palette built anew for each opening would add an entry each time.
    mutable std::set<qint64> paletteKeys;
};
}  // namespace

class frmChooseColor2Test : public QObject {
    Q_OBJECT

    std::unique_ptr<AnsweredFeedback> feedback;
    // A plain member, so it outlives the main window that init() hands it to.
    testing::RecordingHelpService help;
    std::unique_ptr<frmHaupt> main;
    std::unique_ptr<frmChooseColor2> palette;

    QWidget* Grid() const { return FindControl(palette.get(), "picColor"); }
    QStringList MainTexts() const
    {
        // The order red, green, blue, HTML code is the one the expected lists in the data rows
        // use.
        QStringList texts;
        for (const char* box : {"txtRed", "txtGreen", "txtBlue", "txtHTML_Code"})
            texts << FindControl<QLineEdit>(main.get(), box)->text();
        return texts;
    }
    // Press and release through the window, the press at `from` and the release at `to`,
    // both in logical pixels relative to the grid.
    void PressAndRelease(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton)
    {
        // The widget pressed keeps the mouse until the release, so `to` may lie outside the grid
        // or even outside the window and still reach the grid, with coordinates that are negative
        // or too large.
        QWindow* window = palette->windowHandle();
        QTest::mousePress(window, button, {}, Grid()->mapTo(palette.get(), from));
        QTest::mouseMove(window, Grid()->mapTo(palette.get(), to));
        QTest::mouseRelease(window, button, {}, Grid()->mapTo(palette.get(), to));
    }
    static QPoint CellCentre(int row, int column)
    {
        // Cells are numbered row by row, six to a row: row 17, column 5 is index 17 * 6 + 5 = 107.
        const PaletteCell cell = GetPaletteCell(row * 6 + column);
        return TwipsPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    }

private slots:
    void init()
    {
        // Comes first so that a message raised while the windows are built is recorded too.
        feedback = std::make_unique<AnsweredFeedback>();
        main = std::make_unique<frmHaupt>(help, frmHaupt::ModalWindows{});
        main->show();
        palette = std::make_unique<frmChooseColor2>(*main);
        palette->show();
        QVERIFY(QTest::qWaitForWindowExposed(palette.get()));
    }
    void cleanup()
    {
        // The palette was built on a reference to the main window and goes before it. The feedback
        // goes last, so its hooks still catch a message raised while the windows close.
        palette.reset();
        main.reset();
        feedback.reset();
        testing::FailIfAWindowIsLeftOpen();
    }

    void isAFixedToolWindowWithoutButtons()
    {
        QCOMPARE(palette->windowTitle(), QStringLiteral("Farbe auswählen"));
        QCOMPARE(palette->size(), TwipsSize(5475, 6180));
        const Qt::WindowFlags flags = palette->windowFlags();
        QVERIFY(flags.testFlag(Qt::Tool));
        QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
        // init() calls show() and not exec(), so the modality seen here is the window's own
        // setting.
        QVERIFY(palette->isModal());
        QCOMPARE(Grid()->size(), TwipsSize(3690, 4860));
        QCOMPARE(Grid()->geometry().topLeft(), TwipsPoint(1320, 1200));
        QCOMPARE(Grid()->cursor().shape(), Qt::UpArrowCursor);
        // A QDialog rejects itself on Escape by default; staying visible shows that this one holds
        // the key back.
        QTest::keyClick(palette.get(), Qt::Key_Escape);
        QVERIFY(palette->isVisible());  // the window answers no key
    }

    void theGridShowsEveryCellAndLaterCellsOnSharedEdges()
    {
        // The cast is unchecked: Grid() finds a QWidget by name, and that control has to be a
        // PictureBox.
        const QImage grid = static_cast<PictureBox*>(Grid())->Picture().toImage();
        QCOMPARE(grid.size(), TwipsSize(3690, 4860));
        for (int index = 0; index < kPaletteCellCount; ++index) {
            const PaletteCell cell = GetPaletteCell(index);
            const QPoint centre = CellCentre(index / 6, index % 6);
            QCOMPARE(grid.pixelColor(centre), QColor(cell.Red, cell.Green, cell.Blue));
        }
        // The line at x = 615 twips shows the cell to its right, the one at y = 135 the cell below.
        QCOMPARE(grid.pixelColor(TwipsPoint(615, 60)), QColor(0, 0, 51));
        QCOMPARE(grid.pixelColor(TwipsPoint(60, 135)), QColor(51, 0, 0));
    }

    void aReleasePicksTheCellUnderIt_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("button");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("top-left cell") << CellCentre(0, 0) << int(Qt::LeftButton)
                                       << QStringList{"0", "0", "0", "#000000"};
        QTest::newRow("bottom-right cell")
            << CellCentre(35, 5) << int(Qt::LeftButton) << QStringList{"255", "255", "255", "#FFFFFF"};
        // 17 % 6 = 5 gives red 255, 17 / 6 = 2 gives green 102, and column 5 gives blue 255.
        QTest::newRow("row 17, column 5")
            << CellCentre(17, 5) << int(Qt::LeftButton) << QStringList{"255", "102", "255", "#FF66FF"};
        QTest::newRow("right button") << CellCentre(2, 3) << int(Qt::RightButton)
                                      << QStringList{"102", "0", "153", "#660099"};
        QTest::newRow("middle button") << CellCentre(6, 1) << int(Qt::MiddleButton)
                                       << QStringList{"0", "51", "51", "#003333"};
        // On an edge line the cell to the left or above counts, although the line shows the other.
        QTest::newRow("vertical edge") << TwipsPoint(615, 60) << int(Qt::LeftButton)
                                       << QStringList{"0", "0", "0", "#000000"};
        QTest::newRow("horizontal edge") << TwipsPoint(60, 135) << int(Qt::LeftButton)
                                         << QStringList{"0", "0", "0", "#000000"};
        // The column clamps to 0, while 30 pixels down are 450 twips, which is row 3 and so red
        // 153.
        QTest::newRow("left of the grid")
            << QPoint(-10, 30) << int(Qt::LeftButton) << QStringList{"153", "0", "0", "#990000"};
        QTest::newRow("far left and above")
            << QPoint(-80, -70) << int(Qt::LeftButton) << QStringList{"0", "0", "0", "#000000"};
    }

    void aReleasePicksTheCellUnderIt()
    {
        QFETCH(QPoint, at);
        QFETCH(int, button);
        QFETCH(QStringList, texts);
        // The press lands on #CC3366, a color no row expects, so a window that took the cell of
        // the press would fail.
        PressAndRelease(CellCentre(10, 2), at, Qt::MouseButton(button));
        // Written once the main window has the activation back.
        QTRY_COMPARE(MainTexts(), texts);
        // Clamping at the left and top edges is silent, unlike at the right and bottom ones.
        QVERIFY(feedback->messages.empty());
        QVERIFY(!palette->isVisible());
        QCOMPARE(palette->result(), int(QDialog::Accepted));
    }

    void aReleaseBeyondTheGridClampsWithTheMessagesWhileStillOpen_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QStringList>("prompts");
        QTest::addColumn<QStringList>("texts");
        // 250 pixels are 3750 twips, just past the grid's 3690, so blue exceeds 255 and clamps. 20
        // pixels down is row 2, red 102.
        QTest::newRow("right, in the window")
            << QPoint(250, 20) << QStringList{kBlueMessage} << QStringList{"102", "0", "255", "#6600FF"};
        QTest::newRow("right, outside the window")
            << QPoint(600, 20) << QStringList{kBlueMessage} << QStringList{"102", "0", "255", "#6600FF"};
        // 400 pixels are 6000 twips, row 44: red is 44 % 6 = 2 times 51, while green would be 7
        // times 51 = 357 and clamps.
        QTest::newRow("below") << QPoint(10, 400) << QStringList{kGreenMessage}
                               << QStringList{"102", "255", "0", "#66FF00"};
        // Row 36 gives green 306 and column 7 gives blue 357. Both clamp, and the green message
        // comes first.
        QTest::newRow("below and right") << QPoint(300, 330) << QStringList{kGreenMessage, kBlueMessage}
                                         << QStringList{"0", "255", "255", "#00FFFF"};
    }

    void aReleaseBeyondTheGridClampsWithTheMessagesWhileStillOpen()
    {
        QFETCH(QPoint, at);
        QFETCH(QStringList, prompts);
        QFETCH(QStringList, texts);
        QList<bool> openDuringMessages;
        // Runs inside the message hook, before the release has been fully handled, which is the
        // moment when the palette must still be visible.
        feedback->whileOpen = [&](const ShownMessage& m) {
            openDuringMessages << palette->isVisible();
            // A failure here is recorded but leaves only the lambda; the test goes on.
            QCOMPARE(m.style, MessageStyle::Information);
        };
        PressAndRelease(CellCentre(0, 0), at);
        QCOMPARE(feedback->Prompts(), prompts);
        // An empty list would pass as well; the comparison of the prompts above ensures that
        // messages did run.
        QVERIFY(!openDuringMessages.contains(false));
        QCOMPARE(MainTexts(), texts);
        QVERIFY(!palette->isVisible());
    }

    void abbrechenChangesNothing()
    {
        const QStringList before = MainTexts();
        // The main window's preview shares the name picColor with the palette's grid; the window
        // searched decides which one is found.
        const QColor preview = FindControl(main.get(), "picColor")->palette().color(QPalette::Window);
        QWidget* cancel = FindControl(palette.get(), "lblCancel");
        QWindow* window = palette->windowHandle();
        const QPoint at = cancel->mapTo(palette.get(), cancel->rect().center());
        // Press and release are sent apart because the label is white only in between.
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QCOMPARE(cancel->palette().color(QPalette::WindowText), QColor(255, 255, 255));
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        QVERIFY(!palette->isVisible());
        QCOMPARE(palette->result(), int(QDialog::Rejected));
        QCOMPARE(MainTexts(), before);
        QCOMPARE(FindControl(main.get(), "picColor")->palette().color(QPalette::Window), preview);
    }

    void abbrechenLooks()
    {
        QWidget* cancel = FindControl(palette.get(), "lblCancel");
        QWindow* window = palette->windowHandle();
        // A null name stands for the window's bare background, near its top-left corner.
        auto moveTo = [&](const char* name) {
            QWidget* w = name ? FindControl(palette.get(), name) : palette.get();
            QTest::mouseMove(window, name ? w->mapTo(palette.get(), w->rect().center()) : QPoint(3, 3));
        };
        moveTo("imgRobots");  // the toolkit drops a move to where the pointer already is
        // The cast lets the list be deduced as const char*; a bare nullptr has a type of its own.
        for (const char* clears : {"lblNote", "picLeiste", "cmdLeiste", static_cast<const char*>(nullptr)}) {
            moveTo("lblCancel");
            QVERIFY2(IsUnderlined(cancel), clears ? clears : "window");
            // Leaving the label does not clear the underline by itself: it survives a move onto
            // any of these controls and goes only on those of the outer list.
            for (const char* keeps : {"picColor", "imgRobots", "imgTop", "imgLogo", "lblTitle"}) {
                moveTo(keeps);
                QVERIFY2(IsUnderlined(cancel), keeps);
            }
            moveTo(clears);
            QVERIFY2(!IsUnderlined(cancel), clears ? clears : "window");
        }
        // Held with the right button and released outside it: white, then light grey again.
        const QPoint at = cancel->mapTo(palette.get(), cancel->rect().center());
        QTest::mousePress(window, Qt::RightButton, {}, at);
        QCOMPARE(cancel->palette().color(QPalette::WindowText), QColor(255, 255, 255));
        // Let go away from the label, the button does not count as a click, so the window stays
        // open.
        QTest::mouseRelease(window, Qt::RightButton, {}, QPoint(200, 300));
        QCOMPARE(cancel->palette().color(QPalette::WindowText), QColor(0xC0, 0xC0, 0xC0));
        QVERIFY(palette->isVisible());
    }

    void openingsLeaveNothingBehind()
    {
        // The palette from init() must be gone before the widgets are counted, or the baseline
        // would be too high.
        palette.reset();
        // Kept by name because setStyle() deletes the style it replaces.
        const QString usualStyle = QApplication::style()->name();
        auto* style = new ButtonPaletteStyle;
        QApplication::setStyle(style);
        const qsizetype widgetsBefore = QApplication::allWidgets().size();
        for (int opening = 0; opening < 20; ++opening) {
            palette = std::make_unique<frmChooseColor2>(*main);
            palette->show();
            QVERIFY(QTest::qWaitForWindowExposed(palette.get()));
            // Forces a full drawing, so that each opening passes through drawControl().
            palette->grab();
            // Ten openings end by picking a cell and ten by cancelling, so both ways out are
            // checked for leftovers.
            if (opening % 2)
                PressAndRelease(CellCentre(3, 3), CellCentre(3, 3));
            else
                testing::Click(FindControl(palette.get(), "lblCancel"));
            QVERIFY(!palette->isVisible());
            palette.reset();
        }
        // Read before the usual style returns, since that deletes `style`.
        const std::size_t buttonPalettes = style->paletteKeys.size();
        QApplication::setStyle(usualStyle);
        QCOMPARE(QApplication::allWidgets().size(), widgetsBefore);
        // One picture of the side bar's button for all openings, not a new one each time.
        QCOMPARE(buttonPalettes, std::size_t(1));
    }
};

// The generated code included below needs the full class, which is defined in this .cpp, so it has
// to follow it.
QTEST_MAIN(frmChooseColor2Test)
#include "frmChooseColor2Test.moc"
