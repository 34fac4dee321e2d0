// What a screen reader finds in the windows and what its actions do there, through the
// toolkit's accessibility interfaces, as an assistive technology reaches them.
#include "core/Palette.h"
#include "platform/ProgramTexts.h"
#include "platform/Twips.h"
#include "ui/frmChooseColor2.h"
#include "ui/frmHaupt.h"
#include "ui/frmInfo.h"
#include "FakeSystemFacts.h"
#include "RecordingHelpService.h"
#include "UiTestSupport.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace chromvis;
using namespace chromvis::testing;

namespace {

// Qt keeps the interfaces in its own cache, so callers must not delete what they get. The result
// is used without a null check throughout, which needs an object that has an interface.
QAccessibleInterface* Accessible(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

// Every name in the tree below `root`, depth first, with the role after it.
QStringList Tree(QAccessibleInterface* root)
{
    // `root` itself is not listed, and a null child is skipped together with whatever it would
    // hold. A child's entry comes before those of its own descendants.
    QStringList names;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (!child) continue;
        // The slash ends the name, so a pattern like "^Info/" finds the label "Info" but not
        // "Info-Zeichen". An element without a name still gets an entry, which then begins with
        // the slash.
        names << child->text(QAccessible::Name) + QLatin1Char('/') + QString::number(int(child->role()));
        names << Tree(child);
    }
    return names;
}

// Presses `iface` as a screen reader does; the press runs once the request is answered.
void Press(QAccessibleInterface* iface)
{
    // A failed check here leaves only Press(). The calling test runs on, already marked as failed,
    // and its next wait for an effect of the press runs into its timeout.
    QAccessibleActionInterface* actions = iface->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
}

}  // namespace

// Each test runs against a new main window that init() builds and cleanup() destroys, while Qt
// Test keeps this one object for all of them. Opening the palette or the about window from the
// main window only counts here, because init() passes in handlers that return at once; tests that
// need the real windows build them on their own stack. The usual path is to find a control, press
// it through its interface, let the event loop run in a QTRY macro, and then compare texts, roles
// or the help log.
class AccessibilityTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AnsweredFeedback> feedback;
    // Declared before `main`, which is given a reference to it, so that it is also destroyed after
    // the window if the members are ever torn down without cleanup().
    std::unique_ptr<RecordingHelpService> help;
    std::unique_ptr<frmHaupt> main;
    // Neither this nor `memory` is reset by init(); what a test puts in stays for the tests that
    // run after it.
    FakeFactsStore store;
    FakeMemory memory;
    int chooseColorShown = 0;
    int infoShown = 0;
    // Not cleared between tests, so it means something only after one of the counters above has
    // gone up.
    QString lookAtClick;  // the label's fore color when its click ran

    // Reads a box of the main window, even while a palette is open in front of it.
    QString Text(const char* box) const { return FindControl<QLineEdit>(main.get(), box)->text(); }
    // QColor::name() writes lower-case digits, so results are compared with "#c0c0c0", whereas the
    // accessible descriptions carry upper-case codes.
    QString ForeColor(const QWidget* label) const { return label->palette().color(QPalette::WindowText).name(); }

private slots:
    void init()
    {
        // The feedback and the help service have to exist before the window is constructed and
        // shown.
        feedback = std::make_unique<AnsweredFeedback>();
        help = std::make_unique<RecordingHelpService>();
        chooseColorShown = infoShown = 0;
        // The two handlers take the place of the windows that the labels would open. They return
        // without running a modal loop, so a press on a label can be checked without having to
        // close anything.
        main = std::make_unique<frmHaupt>(
            *help, frmHaupt::ModalWindows{[this](frmHaupt& w) {
                                              ++chooseColorShown;
                                              // Read inside the handler because the look at the
                                              // moment of the click is what counts; by the time
                                              // the test compares it, the label may have been
                                              // redrawn.
                                              lookAtClick = ForeColor(FindControl(&w, "lblChooseColor"));
                                          },
                                          [this](frmHaupt& w) {
                                              ++infoShown;
                                              lookAtClick = ForeColor(FindControl(&w, "lblInfo"));
                                          }});
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    }

    void cleanup()
    {
        // The reverse of the order in init(): the window goes first, while the services it was
        // given are still alive. The check for windows left open comes last, because the main
        // window itself would still be there before this line.
        main.reset();
        help.reset();
        feedback.reset();
        FailIfAWindowIsLeftOpen();
    }

    void mainWindowIsAWindowWithoutItsDecorations()
    {
        QAccessibleInterface* window = Accessible(main.get());
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Chromvis"));
        const QStringList tree = Tree(window);
        // At least one match is asked for, not exactly one, since a text may occur more than once
        // in the tree. The names hold UTF-8 bytes, so they go through fromUtf8() for the sake of
        // umlauts as in "Farbe wählen".
        for (const char* shown : {"Farbe wählen", "Hilfe", "Info", "Chromvis", "Rotwert", "HTML-Code", "Beenden"})
            QVERIFY2(tree.filter(QRegularExpression(QStringLiteral("^%1/").arg(QString::fromUtf8(shown)))).size() >= 1,
                     qPrintable(tree.join(QLatin1String(", "))));
        // These are matched as whole names as well: "Chromvis" must be in the tree while
        // "Chromvis-Logo" must not.
        for (const char* decoration : {"Leiste", "Trennlinie", "Info-Zeichen", "Chromvis-Logo", "Farbpalette"})
            QVERIFY2(
                tree.filter(QRegularExpression(QStringLiteral("^%1/").arg(QString::fromUtf8(decoration)))).isEmpty(),
                qPrintable(tree.join(QLatin1String(", "))));
        // Every child knows its place under its parent, as the tree's walkers expect.
        QAccessibleInterface* sideBar = Accessible(FindControl(main.get(), "picLeiste"));
        QCOMPARE(sideBar->parent(), window);
        // Goes from index to child and back. A child that its parent does not recognize would come
        // back as -1 and fail the comparison.
        for (int i = 0; i < sideBar->childCount(); ++i) QCOMPARE(sideBar->indexOfChild(sideBar->child(i)), i);
    }

    void sideBarLabelsPressLikeALeftClick()
    {
        QLabel* chooseColor = FindControl<QLabel>(main.get(), "lblChooseColor");
        QCOMPARE(Accessible(chooseColor)->role(), QAccessible::Button);
        Press(Accessible(chooseColor));
        QCOMPARE(chooseColorShown, 0);  // not inside the screen reader's request
        // The macro runs the event loop while it waits, and that is where the queued press gets
        // its turn. A plain QCOMPARE would still see 0.
        QTRY_COMPARE(chooseColorShown, 1);
        QCOMPARE(lookAtClick, QStringLiteral("#c0c0c0"));  // grey again at the click, as after a mouse's release

        Press(Accessible(FindControl(main.get(), "lblInfo")));
        QTRY_COMPARE(infoShown, 1);
        QCOMPARE(lookAtClick, QStringLiteral("#c0c0c0"));
        // The press on the second label must not have run the first label's handler again.
        QCOMPARE(chooseColorShown, 1);
    }

    void helpPressShowsTheMenuWithItsMark()
    {
        QLabel* label = FindControl<QLabel>(main.get(), "lblHelp");
        QString captionWhileOpen;
        QStringList items;
        bool answered = false;
        WindowWatch watch;
        QString menuName;
        int indexInApplication = -1;
        // Set up before the press, so that it is in place when the menu opens. It only copies what
        // it sees into locals: the menu is gone once an item is chosen, and a QCOMPARE failing in
        // here would leave just the lambda, not the test.
        watch.OnPopup([&](QMenu* menu) {
            captionWhileOpen = label->text();
            for (QAction* action : menu->actions()) items << action->text();
            menuName = Accessible(menu)->text(QAccessible::Name);
            // indexOfChild() gives -1 for a menu that is not among the application's children, the
            // same value the variable starts with, so the check for >= 0 below covers both a
            // missing entry and a callback that never got here.
            indexInApplication = Accessible(qApp)->indexOfChild(Accessible(menu));
            // Chosen through the menu's own accessible item, as a screen reader chooses it.
            QAccessibleInterface* menuIface = Accessible(menu);
            for (int i = 0; i < menuIface->childCount(); ++i)
                if (menuIface->child(i)->text(QAccessible::Name) == QLatin1String("FAQ"))
                    menuIface->child(i)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            // Set last, so the wait below ends only when the item has been pressed and all the
            // locals are filled.
            answered = true;
        });
        Press(Accessible(label));
        QTRY_VERIFY(answered);
        // A screen reader finds the open menu by its name among the application's windows.
        QCOMPARE(menuName, QStringLiteral("Hilfe"));
        QVERIFY(indexInApplication >= 0);
        // Waits again, because the chosen item's action may run after the callback has returned.
        // Comparing the whole log also shows that nothing else was asked of the help service.
        QTRY_COMPARE(help->Log(), QStringList{QStringLiteral("ShowHelpTopic frmHaupt %1").arg(kHelpTopicFaq)});
        QCOMPARE(captionWhileOpen, QStringLiteral("Hilfe >"));
        QCOMPARE(items, (QStringList{"Inhalt", "", "Support", "FAQ"}));
        // The mark belongs to the open menu only; the caption has to be back to its plain form
        // afterwards.
        QCOMPARE(label->text(), QStringLiteral("Hilfe"));
    }

    void previewTellsItsColorAfterEveryChange()
    {
        QAccessibleInterface* preview = Accessible(FindControl(main.get(), "picColor"));
        QCOMPARE(preview->text(QAccessible::Description), QStringLiteral("#000000"));
        auto* red = FindControl<QLineEdit>(main.get(), "txtRed");
        red->setFocus();
        // Selects the old text so that the typed digits replace it instead of being added to it.
        // The other tests do the same before they type.
        red->selectAll();
        QTest::keyClicks(red, "255");
        QTRY_COMPARE(preview->text(QAccessible::Description), QStringLiteral("#FF0000"));  // the box's check colors it

        auto* html = FindControl<QLineEdit>(main.get(), "txtHTML_Code");
        html->setFocus();
        html->selectAll();
        // Typed in lower case and expected in upper case below: the description is written from
        // the color, not copied from the box. Unlike a component, a typed code needs the button
        // press to take effect.
        QTest::keyClicks(html, "#33cc99");
        FindControl<QPushButton>(main.get(), "cmdGetRGB")->click();
        QTRY_COMPARE(preview->text(QAccessible::Description), QStringLiteral("#33CC99"));
    }

    // The pressed button tells the color its press made, once all the boxes are written.
    void conversionButtonsTellTheNewColor()
    {
        QAccessibleInterface* getHtml = Accessible(FindControl(main.get(), "cmdGetHTML"));
        QAccessibleInterface* getRgb = Accessible(FindControl(main.get(), "cmdGetRGB"));
        QCOMPARE(getHtml->text(QAccessible::Description), QStringLiteral("#000000, Rot 0, Grün 0, Blau 0"));
        auto* green = FindControl<QLineEdit>(main.get(), "txtGreen");
        green->setFocus();
        green->selectAll();
        QTest::keyClicks(green, "128");
        FindControl<QPushButton>(main.get(), "cmdGetHTML")->click();
        // 128 is 0x80, which puts 80 in the middle pair of the code.
        QTRY_COMPARE(getHtml->text(QAccessible::Description), QStringLiteral("#008000, Rot 0, Grün 128, Blau 0"));

        auto* html = FindControl<QLineEdit>(main.get(), "txtHTML_Code");
        html->setFocus();
        html->selectAll();
        QTest::keyClicks(html, "#ff8001");
        FindControl<QPushButton>(main.get(), "cmdGetRGB")->click();
        // The other direction: ff, 80 and 01 are read as 255, 128 and 1.
        QTRY_COMPARE(getRgb->text(QAccessible::Description), QStringLiteral("#FF8001, Rot 255, Grün 128, Blau 1"));
        // Both buttons describe the same current color, although only one of them was pressed
        // last.
        QCOMPARE(getHtml->text(QAccessible::Description), getRgb->text(QAccessible::Description));
    }

    // Half-typed codes and components the logic refused are no color: the description stays the
    // preview's color, its code and components agreeing.
    void conversionButtonsDescribeTheColorThePreviewShows()
    {
        QAccessibleInterface* getHtml = Accessible(FindControl(main.get(), "cmdGetHTML"));
        auto* red = FindControl<QLineEdit>(main.get(), "txtRed");
        red->setFocus();
        red->selectAll();
        QTest::keyClicks(red, "200");
        // 200 is 0xC8. No button is pressed here; the component's own check is enough to change
        // the description.
        QTRY_COMPARE(getHtml->text(QAccessible::Description), QStringLiteral("#C80000, Rot 200, Grün 0, Blau 0"));
        auto* html = FindControl<QLineEdit>(main.get(), "txtHTML_Code");
        html->setFocus();
        html->selectAll();
        QTest::keyClicks(html, "#12");
        // There is no change to wait for, so the event loop gets a short while in which an
        // unwanted update would show itself before the comparison.
        QTest::qWait(20);
        QCOMPARE(getHtml->text(QAccessible::Description), QStringLiteral("#C80000, Rot 200, Grün 0, Blau 0"));
    }

    // The result of a conversion is told by the window's notification, the last of its children,
    // which has no size; a code refused with a message tells nothing new.
    void resultsAreToldByTheWindowsNotification()
    {
        QAccessibleInterface* window = Accessible(main.get());
        // Fetched by position, so the notification has to stay the last child of the window.
        QAccessibleInterface* notification = window->child(window->childCount() - 1);
        QVERIFY(notification);
        QCOMPARE(notification->role(), QAccessible::Notification);
        QVERIFY(notification->rect().isEmpty());
        QCOMPARE(window->indexOfChild(notification), window->childCount() - 1);

        auto* green = FindControl<QLineEdit>(main.get(), "txtGreen");
        green->setFocus();
        green->selectAll();
        QTest::keyClicks(green, "51");
        QCOMPARE(notification->text(QAccessible::Name), QString());  // typing is no result
        FindControl<QPushButton>(main.get(), "cmdGetHTML")->click();
        // 51 is 0x33. The comparison does not wait: the result has to be told by the time click()
        // returns.
        QCOMPARE(notification->text(QAccessible::Name), QStringLiteral("#003300, Rot 0, Grün 51, Blau 0"));

        auto* html = FindControl<QLineEdit>(main.get(), "txtHTML_Code");
        html->setFocus();
        html->selectAll();
        QTest::keyClicks(html, "#12");
        FindControl<QPushButton>(main.get(), "cmdGetRGB")->click();
        // The incomplete code brought up exactly one message, and the notification below still
        // holds the previous result.
        QCOMPARE(feedback->messages.size(), std::size_t{1});
        QCOMPARE(notification->text(QAccessible::Name), QStringLiteral("#003300, Rot 0, Grün 51, Blau 0"));
        html->selectAll();
        QTest::keyClicks(html, "#ff8001");
        FindControl<QPushButton>(main.get(), "cmdGetRGB")->click();
        QCOMPARE(notification->text(QAccessible::Name), QStringLiteral("#FF8001, Rot 255, Grün 128, Blau 1"));

        frmChooseColor2 palette(*main);
        palette.show();
        QVERIFY(QTest::qWaitForWindowExposed(&palette));
        // Cells are numbered row * 6 + column, so this is cell 15, in row 2 and column 3, with the
        // color #660099. The main window has a control called "picColor" too; the first argument
        // of FindControl() decides which one is meant.
        Press(Accessible(FindControl(&palette, "picColor"))->child(2 * 6 + 3));
        QTRY_VERIFY(!palette.isVisible());
        // Waits, unlike the checks after the buttons, because a pick may reach the boxes only
        // after the palette has closed.
        QTRY_COMPARE(notification->text(QAccessible::Name), QStringLiteral("#660099, Rot 102, Grün 0, Blau 153"));
    }

    // A pick fills the boxes once the main window is active again, after the focus it hands
    // back, and tells the color then (after half a second if no activation comes); a focus that
    // comes back to a conversion button tells the color by its description, and the boxes fill
    // at once with nothing told besides.
    void aPickIsWrittenAfterTheReturningFocus_data()
    {
        // An empty `focus` leaves the focus as it is. `handedBack` says whether the main window is
        // activated when the palette closes, and `atOnce` whether the boxes must be filled by
        // then.
        QTest::addColumn<QByteArray>("focus");
        QTest::addColumn<bool>("handedBack");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("a box") << QByteArray("txtHTML_Code") << true << false;
        QTest::newRow("no control") << QByteArray() << true << false;
        // With no activation to wait for, this row takes the path that ends after half a second.
        QTest::newRow("a box, no activation") << QByteArray("txtRed") << false << false;
        QTest::newRow("HTML-Code") << QByteArray("cmdGetHTML") << true << true;
        // Combines a conversion button with no activation, to show that filling at once does not
        // depend on the window becoming active.
        QTest::newRow("RGB-Wert") << QByteArray("cmdGetRGB") << false << true;
    }

    void aPickIsWrittenAfterTheReturningFocus()
    {
        QFETCH(QByteArray, focus);
        QFETCH(bool, handedBack);
        QFETCH(bool, atOnce);
        if (!focus.isEmpty()) FindControl(main.get(), focus.constData())->setFocus();
        QAccessibleInterface* window = Accessible(main.get());
        QAccessibleInterface* notification = window->child(window->childCount() - 1);
        // Gets one entry for each change of the blue box, so its length tells how often the box
        // was written and its values whether the main window was active then.
        std::vector<bool> activeAtWrite;
        connect(FindControl<QLineEdit>(main.get(), "txtBlue"), &QLineEdit::textChanged, this,
                [&] { activeAtWrite.push_back(main->isActiveWindow()); });

        QString blueAtClose;
        {
            // The block destroys the palette before the results are checked, so a pick still
            // pending at its end has to reach the boxes without the palette.
            frmChooseColor2 palette(*main);
            // As a window manager hands the activation back when the palette closes.
            connect(&palette, &QDialog::finished, this, [&] {
                // Read while the dialog reports that it has finished, and before the activation is
                // handed back: this separates a pick written at once from one that waits.
                blueAtClose = Text("txtBlue");
                if (handedBack) main->activateWindow();
            });
            palette.show();
            palette.activateWindow();
            // The palette must really be active first; otherwise the main window might never lose
            // the activation, and getting it back would be no event.
            QTRY_VERIFY(palette.isActiveWindow());
            Press(Accessible(FindControl(&palette, "picColor"))->child(2 * 6 + 3));
            QTRY_VERIFY(!palette.isVisible());
        }
        const QString told = QStringLiteral("#660099, Rot 102, Grün 0, Blau 153");
        if (atOnce) {
            QCOMPARE(blueAtClose, QStringLiteral("153"));
            QTRY_COMPARE(Accessible(FindControl(main.get(), focus.constData()))->text(QAccessible::Description), told);
            // Longer than the half second after which a waiting pick is told, so a notification
            // that should not come would have come by now.
            QTest::qWait(600);
            QCOMPARE(notification->text(QAccessible::Name), QString());
            return;
        }
        QCOMPARE(blueAtClose, QStringLiteral("0"));
        QTRY_COMPARE(Text("txtHTML_Code"), QStringLiteral("#660099"));
        // Exactly one write, made with the main window active if the activation was handed back
        // and inactive if it was not. A second write would make the vector longer and fail here.
        QCOMPARE(activeAtWrite, std::vector<bool>{handedBack});
        QTRY_COMPARE(notification->text(QAccessible::Name), told);
    }

    // Orca reads a box's line run by run of its attributes; a run must cover the whole text.
    void boxesTellTheirTextWhole_data()
    {
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<QString>("text");
        QTest::newRow("code") << QByteArray("txtHTML_Code") << QStringLiteral("#000000");
        QTest::newRow("component") << QByteArray("txtRed") << QStringLiteral("255");
    }

    void boxesTellTheirTextWhole()
    {
        QFETCH(QByteArray, box);
        QFETCH(QString, text);
        auto* edit = FindControl<QLineEdit>(main.get(), box.constData());
        edit->setText(text);
        edit->setFocus();
        edit->selectAll();
        QAccessibleTextInterface* iface = Accessible(edit)->textInterface();
        QVERIFY(iface);
        QCOMPARE(iface->characterCount(), text.size());
        // For "#000000" these are the offsets 0, 6 and 7. The last one lies behind the final
        // character, where the cursor stands at the end of the text, and has to be answered like
        // the others.
        for (int offset : {0, int(text.size()) - 1, int(text.size())}) {
            // Starts at -1 so that a call which leaves the values alone is not taken for a run
            // beginning at 0.
            int start = -1, end = -1;
            iface->attributes(offset, &start, &end);
            QCOMPARE((std::pair{start, end}), (std::pair{0, int(text.size())}));
            QCOMPARE(iface->textAtOffset(offset, QAccessible::LineBoundary, &start, &end), text);
        }
        int start = -1, end = -1;
        // selectAll() above made one selection, which has to span the whole text.
        iface->selection(0, &start, &end);
        QCOMPARE(iface->text(start, end), text);
        QCOMPARE(Accessible(edit)->text(QAccessible::Value), text);
        QVERIFY(!iface->characterRect(0).isEmpty());
        // The second character must lie to the right of the first, so a single rectangle given for
        // every character would not pass.
        QVERIFY(iface->characterRect(1).left() > iface->characterRect(0).left());
    }

    void paletteOffersItsCellsInGridOrder()
    {
        frmChooseColor2 palette(*main);
        palette.show();
        QVERIFY(QTest::qWaitForWindowExposed(&palette));
        QWidget* gridWidget = FindControl(&palette, "picColor");
        QAccessibleInterface* grid = Accessible(gridWidget);
        QCOMPARE(grid->childCount(), kPaletteCellCount);
        QCOMPARE(grid->child(0)->text(QAccessible::Name), QStringLiteral("#000000, Rot 0, Grün 0, Blau 0"));
        QCOMPARE(grid->child(1)->text(QAccessible::Name), QStringLiteral("#000033, Rot 0, Grün 0, Blau 51"));
        // An index splits into green * 36 + red * 6 + blue, each from 0 to 5 in steps of 51. Index
        // 6 is therefore one step of red.
        QCOMPARE(grid->child(6)->text(QAccessible::Name), QStringLiteral("#330000, Rot 51, Grün 0, Blau 0"));
        // Index 107 is 2 * 36 + 5 * 6 + 5: green 2 * 51 = 102, red and blue 5 * 51 = 255.
        QCOMPARE(grid->child(17 * 6 + 5)->text(QAccessible::Name),
                 QStringLiteral("#FF66FF, Rot 255, Grün 102, Blau 255"));
        QCOMPARE(grid->child(215)->text(QAccessible::Name), QStringLiteral("#FFFFFF, Rot 255, Grün 255, Blau 255"));

        // The grid holds the focus as the window opens, and is a table of 36 rows and 6 columns.
        QCOMPARE(palette.focusWidget(), gridWidget);
        QCOMPARE(grid->role(), QAccessible::Table);
        const auto labels = grid->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->object(), FindControl(&palette, "lblNote"));
        QAccessibleTableInterface* table = grid->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), kPaletteRows);
        QCOMPARE(table->columnCount(), kPaletteColumns);
        // Compares pointers: the table and the list of children have to hand out the same
        // interface for the same cell.
        QCOMPARE(table->cellAt(17, 5), grid->child(17 * 6 + 5));
        // Rows and columns count from 0, so the count itself is the first index outside the grid
        // and gives null instead of a cell.
        QCOMPARE(table->cellAt(kPaletteRows, 0), nullptr);
        QCOMPARE(table->cellAt(0, kPaletteColumns), nullptr);

        // Each cell is where its name says: a release at the middle of its rectangle picks that color.
        for (int i = 0; i < grid->childCount(); ++i) {
            QAccessibleInterface* cell = grid->child(i);
            QCOMPARE(cell->role(), QAccessible::Cell);
            QCOMPARE(cell->parent(), grid);
            QCOMPARE(grid->indexOfChild(cell), i);
            QAccessibleTableCellInterface* place = cell->tableCellInterface();
            QVERIFY(place);
            // Index 107 gives row 107 / 6 = 17 and column 107 % 6 = 5.
            QCOMPARE((std::pair{place->rowIndex(), place->columnIndex()}), (std::pair{i / 6, i % 6}));
            // The cell's rectangle is in screen coordinates, while the color lookup wants twips
            // within the grid, hence the two conversions.
            const QPoint local = gridWidget->mapFromGlobal(cell->rect().center());
            const PaletteColor color = GetPaletteColorAt(PixelsToTwips(local.x()), PixelsToTwips(local.y()));
            // Skips the code in front of the first comma, so "#330000, Rot 51, Grün 0, Blau 0" is
            // compared from "Rot 51" on.
            QCOMPARE(cell->text(QAccessible::Name).section(QLatin1String(", "), 1),
                     QStringLiteral("Rot %1, Grün %2, Blau %3").arg(color.Red).arg(color.Green).arg(color.Blue));
        }
        const QStringList tree = Tree(Accessible(&palette));
        QVERIFY(
            tree.contains(QStringLiteral("Farbe auswählen/%1").arg(int(QAccessible::StaticText))));  // the label, once
        QCOMPARE(tree.filter(QRegularExpression(QStringLiteral("^Farbe auswählen/"))).size(), 1);
        QVERIFY(tree.filter(QRegularExpression(QStringLiteral("^(Leiste|Chromvis-Logo)/"))).isEmpty());
    }

    void pressingACellPicksItAsAReleaseAtItsCentre_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("texts");
        // This color is also the one the boxes start with, so here it is the dialog's result, not
        // the texts, that tells a pick from a cancel.
        QTest::newRow("top left") << 0 << QStringList{"0", "0", "0", "#000000"};
        QTest::newRow("row 17, column 5") << 17 * 6 + 5 << QStringList{"255", "102", "255", "#FF66FF"};
        QTest::newRow("row 2, column 3") << 2 * 6 + 3 << QStringList{"102", "0", "153", "#660099"};
        QTest::newRow("bottom right") << 215 << QStringList{"255", "255", "255", "#FFFFFF"};
    }

    void pressingACellPicksItAsAReleaseAtItsCentre()
    {
        QFETCH(int, index);
        QFETCH(QStringList, texts);
        frmChooseColor2 palette(*main);
        palette.show();
        QVERIFY(QTest::qWaitForWindowExposed(&palette));
        Press(Accessible(FindControl(&palette, "picColor"))->child(index));
        QTRY_VERIFY(!palette.isVisible());
        QCOMPARE(palette.result(), int(QDialog::Accepted));
        // The order is red, green, blue, code, as in the rows of the data function. The wait
        // covers boxes that fill only after the palette has closed.
        QTRY_COMPARE((QStringList{Text("txtRed"), Text("txtGreen"), Text("txtBlue"), Text("txtHTML_Code")}), texts);
        QTRY_COMPARE(Accessible(FindControl(main.get(), "picColor"))->text(QAccessible::Description), texts.last());
    }

    void cancelPressClosesThePaletteAndChangesNothing()
    {
        frmChooseColor2 palette(*main);
        palette.show();
        QVERIFY(QTest::qWaitForWindowExposed(&palette));
        QAccessibleInterface* cancel = Accessible(FindControl(&palette, "lblCancel"));
        QCOMPARE(cancel->text(QAccessible::Name), QStringLiteral("Abbrechen"));
        QCOMPARE(cancel->role(), QAccessible::Button);
        Press(cancel);
        QTRY_VERIFY(!palette.isVisible());
        // A cancel closes the window just as a pick does; the result is what tells the two apart.
        QCOMPARE(palette.result(), int(QDialog::Rejected));
        QCOMPARE(Text("txtHTML_Code"), QStringLiteral("#000000"));
        QCOMPARE(ForeColor(FindControl(&palette, "lblCancel")), QStringLiteral("#c0c0c0"));
    }

    void aboutLinksAreLinksThatPressLikeAClick()
    {
        store.values = {{"ProductName", "Debian GNU/Linux 12 (bookworm)"}, {"RegisteredOwner", "Ada Lovelace"}};
        // 8 << 30 does not fit in a 32-bit int, hence the 64-bit type. These 8,589,934,592 bytes
        // divided by 1024 are the 8.388.608 kB expected below.
        memory.bytes = std::uint64_t{8} << 30;
        // The locale is given explicitly, so the dots between the groups of digits do not depend
        // on the machine's settings.
        frmInfo about(nullptr, *help, store, memory, QLocale(QLocale::German, QLocale::Germany));
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QAccessibleInterface* address = Accessible(FindControl(&about, "lblAuftrag"));
        QCOMPARE(address->role(), QAccessible::Link);
        QCOMPARE(address->text(QAccessible::Name), QString(kMakerWebAddress));
        QAccessibleInterface* maker = Accessible(FindControl(&about, "lblProduktion"));
        QCOMPARE(maker->role(), QAccessible::Link);
        QCOMPARE(maker->text(QAccessible::Name), QStringLiteral("Eine Tamiro-Software Produktion"));

        Press(address);
        Press(maker);
        const QString opened = QStringLiteral("OpenWebPage ") + kMakerWebAddress;
        // Both links lead to the same page, so the log must hold the same line twice, one for each
        // press.
        QTRY_COMPARE(help->Log(), (QStringList{opened, opened}));
        // As after a mouse's click: released over the link, so blue and underlined.
        for (const char* link : {"lblAuftrag", "lblProduktion"}) {
            QCOMPARE(ForeColor(FindControl(&about, link)), QStringLiteral("#0000ff"));
            QVERIFY(FindControl(&about, link)->font().underline());
        }
        // "OK" has the focus as the window opens, and tells every fact, the short ones too.
        const QString facts = Accessible(FindControl(&about, "cmdOK"))->text(QAccessible::Description);
        for (const char* fact : {"Version 1.1", "Benutzer: Ada Lovelace", "Debian GNU/Linux 12 (bookworm)",
                                 "Installierter Arbeitsspeicher: 8.388.608 kB"})
            QVERIFY2(facts.contains(QString::fromUtf8(fact)), qPrintable(facts));
        const QStringList tree = Tree(Accessible(&about));
        QVERIFY(tree.filter(QRegularExpression(QStringLiteral("^Trennlinie/"))).isEmpty());
        QVERIFY(tree.contains(QStringLiteral("Ada Lovelace/%1").arg(int(QAccessible::StaticText))));
        // The logo repeats the title beside it; the company, which the store does not know, is an
        // empty label: neither is listed.
        QVERIFY2(tree.filter(QRegularExpression(QStringLiteral("^(Chromvis-Logo)?/"))).isEmpty(),
                 qPrintable(tree.join(QLatin1String(", "))));
    }
};

// Supplies main() with the application object the widgets need. The moc file has to be included
// here because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
