/*
 * Drives the main window with mouse and key events and checks its texts, colours, beeps, message
 * boxes and help calls. For each test and data row init() builds the window afresh, with a help
 * service that records calls and two callbacks in place of the modal windows, and cleanup() takes
 * it all down in reverse. Most checks look a control up by its object name and then read its text,
 * font or palette. A test that opens the help menu sets up a WindowWatch before the click, because
 * the click returns only when the menu has been closed.
 */
#include "ui/frmHaupt.h"

#include "core/Messages.h"
#include "platform/ProgramTexts.h"
#include "platform/TextBox.h"
#include "platform/Twips.h"
#include "UiTestSupport.h"
#include "RecordingHelpService.h"
#include "platform/help/ViewerHelpService.h"

#include <QClipboard>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyleHints>
#include <QTest>
#include <memory>
#include <stdexcept>

using namespace chromvis;
using namespace chromvis::testing;

namespace {

const QString kRedMessage = Message(messages::kRedOutOfRange);
const QString kCodeMessage = Message(messages::kInvalidHtmlCode);

}  // namespace

class frmHauptTest : public QObject {
    Q_OBJECT

    template <typename T = QWidget>
    T* Control(const char* name) const
    {
        // Looks the control up anew on each call, so no pointer is kept from one window to the
        // next; an unknown name ends the whole run through qFatal().
        return FindControl<T>(window.get(), name);
    }
    QString Text(const char* box) const { return Control<QLineEdit>(box)->text(); }
    QColor PreviewColor() const { return Control("picColor")->palette().color(QPalette::Window); }
    bool Underlined(const char* label) const { return Control(label)->font().underline(); }
    QColor ForeColor(const char* label) const { return Control(label)->palette().color(QPalette::WindowText); }

    std::unique_ptr<AnsweredFeedback> feedback;
    // Made afresh for each test, so that a test finds only its own calls in the log.
    std::unique_ptr<testing::RecordingHelpService> help;
    std::unique_ptr<frmHaupt> window;
    // The window calls this through a lambda that holds the test object, so a test can put in
    // another function after the window has been built.
    std::function<void(frmHaupt&)> chooseColor;
    int infoShown = 0;

private slots:
    void init()
    {
        feedback = std::make_unique<AnsweredFeedback>();
        help = std::make_unique<testing::RecordingHelpService>();
        chooseColor = [](frmHaupt&) {};
        infoShown = 0;
        window = std::make_unique<frmHaupt>(
            *help, frmHaupt::ModalWindows{[this](frmHaupt& w) { chooseColor(w); }, [this](frmHaupt&) { ++infoShown; }});
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Focus and key tests need the active window: QApplication::focusWidget() is null while
        // none of the program's windows is active.
        window->activateWindow();
    }

    void cleanup()
    {
        // The window goes before the help service it was given, and the hooks go last so that a
        // message raised on the way down is still recorded.
        window.reset();
        help.reset();
        feedback.reset();
        FailIfAWindowIsLeftOpen();
    }

    void startsCenteredAndBlack()
    {
        QCOMPARE(window->windowTitle(), QStringLiteral("Chromvis"));
        QCOMPARE(window->size(), TwipsSize(7065, 4980));
        const QRect screen = window->screen()->geometry();
        // Centred before the first show, when the frame around the inside is not known yet.
        const QRect frame = window->frameGeometry();
        // Half of what the frame adds is allowed as error, plus one pixel for whole-number
        // halving: a frame 8 pixels wider than the inside allows 8 / 2 + 1 = 5.
        QVERIFY(qAbs(frame.center().x() - screen.center().x()) <= (frame.width() - window->width()) / 2 + 1);
        QVERIFY(qAbs(frame.center().y() - screen.center().y()) <= (frame.height() - window->height()) / 2 + 1);
        QCOMPARE(Text("txtRed"), QStringLiteral("0"));
        QCOMPARE(Text("txtGreen"), QStringLiteral("0"));
        QCOMPARE(Text("txtBlue"), QStringLiteral("0"));
        QCOMPARE(Text("txtHTML_Code"), QStringLiteral("#000000"));
        QCOMPARE(PreviewColor(), QColor(Qt::black));
        for (const char* label : {"lblChooseColor", "lblHelp", "lblInfo"}) QVERIFY(!Underlined(label));
        QVERIFY(feedback->messages.empty());
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
    }

    void controlsStandWhereTheLayoutPutsThem_data()
    {
        // Each rectangle is x, y, width and height in twips, relative to the control's parent:
        // lblChooseColor at x = 0 stands at the left edge of the side bar, not of the window.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        const std::pair<const char*, QRect> layout[] = {
            {"picLeiste", {120, 120, 855, 4815}},      {"cmdLeiste", {0, 0, 800, 255}},
            {"imgRobots", {165, 480, 480, 480}},       {"lblChooseColor", {0, 1080, 795, 375}},
            {"imgInfo", {165, 1725, 480, 525}},        {"lblHelp", {0, 2280, 795, 180}},
            {"lblInfo", {0, 2475, 795, 180}},          {"picTitle", {1080, 120, 5895, 495}},
            {"lblTitle", {4050, 120, 1125, 255}},      {"imgLogo", {5280, 0, 480, 480}},
            {"lblColorCodes", {1080, 720, 975, 255}},  {"lblChosenColor", {5520, 720, 1455, 255}},
            {"fraTrenn(1)", {1080, 895, 5895, 170}},   {"fraTrenn(0)", {3840, 600, 75, 4335}},
            {"lblRGB_Wert", {1080, 1200, 975, 255}},   {"txtRed", {1080, 1440, 735, 315}},
            {"txtGreen", {2040, 1440, 735, 315}},      {"txtBlue", {3000, 1440, 735, 315}},
            {"lblRed", {1080, 1800, 735, 255}},        {"lblGreen", {2040, 1800, 735, 255}},
            {"lblBlue", {3000, 1800, 735, 255}},       {"lblHTML_Code", {1080, 2400, 1095, 255}},
            {"txtHTML_Code", {1080, 2640, 2655, 315}}, {"lblCalculate", {1080, 3240, 975, 255}},
            {"cmdGetHTML", {1080, 3480, 1215, 350}},   {"cmdGetRGB", {2520, 3480, 1215, 350}},
            {"cmdExit", {1080, 4590, 1215, 350}},      {"picColor", {3930, 1080, 3045, 3855}},
        };
        for (const auto& [name, twips] : layout) QTest::newRow(name) << QString::fromLatin1(name) << twips;
    }

    void controlsStandWhereTheLayoutPutsThem()
    {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        // Not looked up with Control(), whose qFatal() would stop the run; here a missing name
        // fails its own row.
        const QWidget* control = window->findChild<QWidget*>(name);
        QVERIFY(control);
        // A child's geometry counts from the outer corner of its parent, border included, while
        // the table counts from inside the border. With a border of 2 pixels, a control at (0, 0)
        // in the table has its geometry at (2, 2), and the shift by -2 evens that out. A parent
        // that is no frame leaves the origin at (0, 0).
        QPoint origin;
        if (const auto* frame = qobject_cast<const QFrame*>(control->parentWidget()))
            origin = frame->contentsRect().topLeft();
        QCOMPARE(control->geometry().translated(-origin),
                 TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
        QVERIFY(control->isVisible());
        QVERIFY(!control->accessibleName().isEmpty());
        QCOMPARE(control->isEnabled(), name != QLatin1String("cmdLeiste"));
    }

    void fontsAndColorsFollowTheLayout()
    {
        QCOMPARE(window->font().family(), QStringLiteral("Arial"));
        QCOMPARE(window->font().pointSizeF(), 8.25);
        const auto* title = Control("lblTitle");
        QVERIFY(title->font().bold());
        QCOMPARE(title->font().pointSizeF(), 12.0);
        QCOMPARE(ForeColor("lblTitle"), QColor(255, 255, 255));
        for (const char* label : {"lblChooseColor", "lblHelp", "lblInfo"}) {
            QCOMPARE(Control(label)->font().pointSizeF(), 6.75);
            QCOMPARE(ForeColor(label), QColor(0xC0, 0xC0, 0xC0));
        }
        QCOMPARE(Control("picLeiste")->palette().color(QPalette::Window), QColor(0x80, 0x80, 0x80));
        QCOMPARE(Control("lblColorCodes")->font().pointSizeF(), 9.0);
        QVERIFY(Control("lblRGB_Wert")->font().bold());
        QVERIFY(!Control("lblRed")->font().bold());
        QCOMPARE(Control<QLabel>("lblRGB_Wert")->text(), QStringLiteral("RBG - Wert:"));
        QCOMPARE(Control("txtHTML_Code")->accessibleName(), QStringLiteral("HTML - Code:"));
        QCOMPARE(Control("txtGreen")->accessibleName(), QStringLiteral("Grünwert"));
    }

    void tabVisitsBlueBeforeGreen()
    {
        Control("txtRed")->setFocus();
        QStringList visited;
        // Seven stops and one more turn: the name is noted before Tab is pressed, so the eighth
        // entry shows that the order comes round to txtRed. Green stands between red and blue in
        // the layout, hence an order taken from position would fail here.
        for (int i = 0; i < 8; ++i) {
            visited << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(visited, (QStringList{"txtRed", "txtBlue", "txtGreen", "txtHTML_Code", "cmdGetHTML", "cmdGetRGB",
                                       "cmdExit", "txtRed"}));
    }

    void hoverUnderlinesOnlyWhereTheEventTableSays()
    {
        MoveTo(Control("lblHelp"));
        QVERIFY(Underlined("lblHelp"));
        // Controls with no move handler of their own leave the underline as it is, even
        // those that lie inside the side bar.
        for (const char* keeps : {"imgInfo", "imgRobots", "txtRed", "txtGreen", "txtBlue", "lblGreen", "lblBlue",
                                  "cmdGetRGB", "cmdExit", "picColor", "lblChosenColor", "lblTitle", "imgLogo"}) {
            MoveTo(Control(keeps));
            QVERIFY2(Underlined("lblHelp"), keeps);
        }
        MoveTo(Control("lblInfo"));
        QVERIFY(Underlined("lblInfo"));
        QVERIFY(!Underlined("lblHelp"));
        // The disabled cmdLeiste is among them: pointing at it has to clear the underline like the
        // bar around it.
        for (const char* clears :
             {"picLeiste", "cmdLeiste", "picTitle", "fraTrenn(0)", "fraTrenn(1)", "lblColorCodes", "lblRGB_Wert",
              "lblRed", "lblHTML_Code", "txtHTML_Code", "lblCalculate", "cmdGetHTML"}) {
            MoveTo(Control("lblChooseColor"));
            QVERIFY(Underlined("lblChooseColor"));
            MoveTo(Control(clears));
            QVERIFY2(!Underlined("lblChooseColor"), clears);
        }
        MoveTo(Control("lblChooseColor"));
        MoveTo(window.get(), QPoint(2, 2));  // the window's own background
        QVERIFY(!Underlined("lblChooseColor"));
    }

    void sideBarLabelsAreWhileHeldOnly()
    {
        QWidget* label = Control("lblHelp");
        Press(label, Qt::RightButton, Centre(label));
        QCOMPARE(ForeColor("lblHelp"), QColor(255, 255, 255));
        // Released far outside: the label that got the press gets the release.
        Release(label, Qt::RightButton, QPoint(-200, 300));
        QCOMPARE(ForeColor("lblHelp"), QColor(0xC0, 0xC0, 0xC0));
        QVERIFY(help->calls.empty());
        QCOMPARE(infoShown, 0);

        Press(Control("lblInfo"), Qt::LeftButton, Centre(Control("lblInfo")));
        Release(Control("lblInfo"), Qt::LeftButton, QPoint(-100, -100));
        QCOMPARE(infoShown, 0);  // released outside: no click
        QCOMPARE(ForeColor("lblInfo"), QColor(0xC0, 0xC0, 0xC0));
        Click(Control("lblInfo"));
        QCOMPARE(infoShown, 1);
    }

    void helpMenuAddsItsMarkAndRemovesItAfterwards_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("calls");
        // An empty choice stands for leaving the menu with Escape, and then no help call may be
        // made.
        QTest::newRow("dismissed") << QString() << QStringList{};
        QTest::newRow("Inhalt") << QStringLiteral("mnuHelp_Contents") << QStringList{"OpenHelpFile frmHaupt"};
        QTest::newRow("FAQ") << QStringLiteral("mnuHelp_Faq")
                             << QStringList{QStringLiteral("ShowHelpTopic frmHaupt %1").arg(kHelpTopicFaq)};
        // Support opens the makers' web page, as the About window's links do.
        QTest::newRow("Support") << QStringLiteral("mnuHelp_Support")
                                 << QStringList{QStringLiteral("OpenWebPage ") + kMakerWebAddress};
    }

    void helpMenuAddsItsMarkAndRemovesItAfterwards()
    {
        QFETCH(QString, choice);
        QFETCH(QStringList, calls);
        QString captionWhileOpen;
        QPoint menuAt;
        QString defaultItem;
        // Must exist before the click: the menu runs its own event loop inside the click, and the
        // watch's timer fires there to answer it. With nobody to close the menu, Click() would not
        // return.
        WindowWatch watch;
        watch.OnPopup([&](QMenu* menu) {
            captionWhileOpen = Control<QLabel>("lblHelp")->text();
            menuAt = menu->pos();
            defaultItem = menu->defaultAction() ? menu->defaultAction()->objectName() : QString();
            // An action missing from the menu also ends in Escape, so the menu closes either way
            // and the comparison of the calls shows the difference.
            QAction* action = choice.isEmpty() ? nullptr : menu->findChild<QAction*>(choice);
            if (action) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                QTest::keyClick(menu, Qt::Key_Escape);
            }
        });
        Click(Control("lblHelp"));
        QCOMPARE(watch.popupsAnswered, 1);
        QCOMPARE(captionWhileOpen, QStringLiteral("Hilfe >"));
        // The mark is there only while the menu is open: "Hilfe >" becomes "Hilfe" again, after
        // Escape as well as after a choice.
        QCOMPARE(Control<QLabel>("lblHelp")->text(), QStringLiteral("Hilfe"));
        QCOMPARE(defaultItem, QStringLiteral("mnuHelp_Contents"));
        QCOMPARE(menuAt, window->mapToGlobal(TwipsPoint(770, 2360)));
        QCOMPARE(help->Log(), calls);
    }

    // A second press at the opening click's point within the double-click interval (a double
    // click, or Orca's click, which often comes twice) leaves the menu open; a later one closes it.
    void helpMenuStaysOpenForTheSecondHalfOfADoubleClick_data()
    {
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("at once") << 0 << true;
        // 50 ms past the system's interval, so the second press cannot count as part of a double
        // click. The interval is read when the rows are built, so the test follows the platform's
        // setting.
        QTest::newRow("after the double-click interval")
            << QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50 << false;
    }

    void helpMenuStaysOpenForTheSecondHalfOfADoubleClick()
    {
        QFETCH(int, waitMs);
        QFETCH(bool, staysOpen);
        QWidget* label = Control("lblHelp");
        const QPoint opener = label->mapToGlobal(label->rect().center());
        QCursor::setPos(opener);
        bool openAfterSecondClick = false;
        WindowWatch watch;
        watch.OnPopup([&](QMenu* menu) {
            // The point must be outside the menu, or the click would land on the menu itself. The
            // label's centre lies about 120 + 795 / 2 = 517 twips from the window's left edge, and
            // the menu's corner is at 770.
            QVERIFY(!menu->geometry().contains(opener));
            // Events go on during the wait and the watch's timer fires too, but it leaves this
            // menu alone because it has noted it as answered.
            QTest::qWait(waitMs);
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                // Sent to the menu directly, since an open popup receives the clicks made outside
                // it. The local point is then outside the menu's rectangle; the press carries the
                // left button as held and the release carries none.
                QMouseEvent event(type, menu->mapFromGlobal(opener), opener, Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
                QApplication::sendEvent(menu, &event);
            }
            // Read before Escape closes a menu that is still open; if it stayed open, its exec()
            // would not return.
            openAfterSecondClick = menu->isVisible();
            if (menu->isVisible()) QTest::keyClick(menu, Qt::Key_Escape);
        });
        Click(label);
        QCOMPARE(openAfterSecondClick, staysOpen);
        QCOMPARE(watch.popupsAnswered, 1);
    }

    void rightButtonShowsEachControlsHelpPopup()
    {
        const std::pair<const char*, int> popups[] = {
            {"lblRGB_Wert", kHelpPopupRgbValue},  {"lblRed", kHelpPopupRed},
            {"lblGreen", kHelpPopupGreen},        {"lblBlue", kHelpPopupBlue},
            {"lblHTML_Code", kHelpPopupHtmlCode}, {"picColor", kHelpPopupPreview},
            {"cmdGetHTML", kHelpPopupGetHtml},    {"cmdGetRGB", kHelpPopupGetRgb},
            {"cmdExit", kHelpPopupExit},
        };
        // At the point of the click itself, in the control.
        for (const auto& [name, context] : popups) {
            help->calls.clear();
            // Off the centre and the corner, so the logged "3,4" can only be the point clicked.
            const QPoint at(3, 4);
            Press(Control(name), Qt::RightButton, at);
            Release(Control(name), Qt::RightButton, at);
            QCOMPARE(help->Log(),
                     QStringList{
                         QStringLiteral("ShowHelpPopup frmHaupt %1 %2 at 3,4").arg(QLatin1String(name)).arg(context)});
        }
        QVERIFY(window->isVisible());  // a right click on "Beenden" does not end the program
        help->calls.clear();
        for (const char* silent : {"txtRed", "txtGreen", "txtBlue", "txtHTML_Code", "lblCalculate", "lblColorCodes",
                                   "lblChosenColor", "picTitle", "lblTitle", "picLeiste", "imgInfo"})
            Click(Control(silent), Qt::RightButton);
        for (const char* other : {"lblRGB_Wert", "cmdExit", "picColor"}) Click(Control(other), Qt::MiddleButton);
        QCOMPARE(help->Log(), QStringList{});
        QVERIFY(window->isVisible());
    }

    void f1OpensTheHelpFileWhateverHasTheFocus()
    {
        // Three focus places with three states of the modifier keys: F1 has to open the help file
        // with Shift or Ctrl held too.
        const std::pair<const char*, Qt::KeyboardModifiers> presses[] = {
            {"txtRed", Qt::NoModifier}, {"txtHTML_Code", Qt::ShiftModifier}, {"cmdGetRGB", Qt::ControlModifier}};
        for (const auto& [focus, modifiers] : presses) {
            help->calls.clear();
            Control(focus)->setFocus();
            QTest::keyClick(Control(focus), Qt::Key_F1, modifiers);
            QCOMPARE(help->Log(), QStringList{"OpenHelpFile frmHaupt"});
        }
        help->calls.clear();
        QTest::keyClick(Control("txtRed"), Qt::Key_F2);
        QCOMPARE(help->Log(), QStringList{});
    }

    void typedKeysPassTheBoxFilters()
    {
        auto* html = Control<QLineEdit>("txtHTML_Code");
        html->setFocus();
        html->selectAll();
        // Ten keys, seven of them taken: "#", "f", "f", "8" and three zeros make "#FF8000" with
        // the letters raised to capitals, while "g", the blank and "z" beep.
        QTest::keyClicks(html, "#ff8g0 0z0");
        QCOMPARE(html->text(), QStringLiteral("#FF8000"));  // the last "0" finds the box full
        QCOMPARE(feedback->beeps, 3);

        auto* red = Control<QLineEdit>("txtRed");
        red->setFocus();
        red->selectAll();
        // Only this box's beeps are to be counted: "a", "-", the comma and the blank make four,
        // Return and Escape the other two, and "1" and "2" pass.
        feedback->beeps = 0;
        QTest::keyClicks(red, "1a-, 2");
        QTest::keyClick(red, Qt::Key_Return);
        QTest::keyClick(red, Qt::Key_Escape);
        QCOMPARE(red->text(), QStringLiteral("12"));
        QCOMPARE(feedback->beeps, 6);
    }

    void editingCommandsKeepWorking()
    {
        auto* html = Control<QLineEdit>("txtHTML_Code");
        html->setFocus();
        QTest::keyClick(html, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(html, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("#000000"));
        // Home and Right put the cursor behind the "#", so Delete takes a zero and not the "#",
        // which would be put back at once.
        QTest::keyClick(html, Qt::Key_Home);
        QTest::keyClick(html, Qt::Key_Right);
        QTest::keyClick(html, Qt::Key_Delete);
        QCOMPARE(html->text(), QStringLiteral("#00000"));
        QTest::keyClick(html, Qt::Key_End);
        QTest::keyClick(html, Qt::Key_Backspace);
        QCOMPARE(html->text(), QStringLiteral("#0000"));
        QCOMPARE(feedback->beeps, 0);

        // Pasted text passes no key filter, only the change rules, and the limit of 7.
        QGuiApplication::clipboard()->setText(QStringLiteral("ab12 cdef99"));
        // With everything selected all seven places are free, so "ab12 cd" goes in and "ef99" is
        // cut off. The letters stay small and the blank stays, because those are matters of the
        // key filter.
        html->selectAll();
        QTest::keyClick(html, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(html->text(), QStringLiteral("#ab12 cd"));  // seven pasted, then the "#" put in front
        QCOMPARE(feedback->beeps, 0);
    }

    // What a key with a modifier types goes through the box's filter like any typed key: Alt,
    // Meta and Super, AltGr (Ctrl with Alt on some systems), the keypad. Only Ctrl alone is a command.
    void modifiedKeysPassTheBoxFilters_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("modifiers");
        // Key and typed text are separate columns because a modifier can change what a key types:
        // AltGr+Q arrives as Key_At with "@".
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("beeps");
        const int alt = Qt::AltModifier, meta = Qt::MetaModifier, shift = Qt::ShiftModifier;
        // AltGr is given as Ctrl and Alt together, the pair that must not be taken for a Ctrl
        // command.
        const int altGr = Qt::ControlModifier | Qt::AltModifier, keypad = Qt::KeypadModifier;
        const QString html = QStringLiteral("txtHTML_Code"), green = QStringLiteral("txtGreen");
        // "#0000" has five characters, so there is room for one more below the limit of 7, and a
        // character that does not appear was refused by the filter.
        QTest::newRow("Alt+G beeps in the HTML box") << html << "#0000" << alt << int(Qt::Key_G) << "g"
                                                     << "#0000" << 1;
        QTest::newRow("Alt+H beeps") << html << "#0000" << alt << int(Qt::Key_H) << "h"
                                     << "#0000" << 1;
        QTest::newRow("Alt+A becomes A") << html << "#0000" << alt << int(Qt::Key_A) << "a"
                                         << "#0000A" << 0;
        QTest::newRow("Meta+C becomes C") << html << "#0000" << meta << int(Qt::Key_C) << "c"
                                          << "#0000C" << 0;
        QTest::newRow("Alt+Shift+F stays F") << html << "#0000" << (alt | shift) << int(Qt::Key_F) << "F"
                                             << "#0000F" << 0;
        QTest::newRow("Alt+5 passes") << html << "#0000" << alt << int(Qt::Key_5) << "5"
                                      << "#00005" << 0;
        QTest::newRow("Shift+3 types #") << html << "#0000" << shift << int(Qt::Key_NumberSign) << "#"
                                         << "#0000#" << 0;
        QTest::newRow("AltGr+Q (@) beeps") << html << "#0000" << altGr << int(Qt::Key_At) << "@"
                                           << "#0000" << 1;
        QTest::newRow("AltGr typing e becomes E") << html << "#0000" << altGr << int(Qt::Key_E) << "e"
                                                  << "#0000E" << 0;
        QTest::newRow("Alt+X beeps in a component box") << green << "77" << alt << int(Qt::Key_X) << "x"
                                                        << "77" << 1;
        QTest::newRow("Meta+X beeps") << green << "77" << meta << int(Qt::Key_X) << "x"
                                      << "77" << 1;
        QTest::newRow("Alt+blank beeps") << green << "77" << alt << int(Qt::Key_Space) << " "
                                         << "77" << 1;
        QTest::newRow("AltGr+8 ([) beeps") << green << "77" << altGr << int(Qt::Key_BracketLeft) << "["
                                           << "77" << 1;
        // These start from 17 and not 77 because the digit is taken: 171 and 175 stay within 255,
        // whereas 771 would bring up the range message that the test forbids.
        QTest::newRow("Alt+1 passes") << green << "17" << alt << int(Qt::Key_1) << "1"
                                      << "171" << 0;
        QTest::newRow("keypad 5 passes") << green << "17" << keypad << int(Qt::Key_5) << "5"
                                         << "175" << 0;
        QTest::newRow("keypad comma beeps") << green << "77" << keypad << int(Qt::Key_Comma) << ","
                                            << "77" << 1;
    }

    void modifiedKeysPassTheBoxFilters()
    {
        QFETCH(QString, box);
        QFETCH(QString, before);
        QFETCH(int, modifiers);
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(int, beeps);
        auto* textBox = Control<QLineEdit>(box.toLatin1().constData());
        textBox->setText(before);
        textBox->setFocus();
        // The typed character has to be added at the end, with nothing selected that it would
        // replace.
        textBox->end(false);
        feedback->beeps = 0;
        QTest::sendKeyEvent(QTest::Click, textBox, Qt::Key(key), typed, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(textBox->text(), after);
        QCOMPARE(feedback->beeps, beeps);
        QCOMPARE(feedback->Prompts(), QStringList{});
    }

    void aTypedValueAbove255EndsAt255AfterItsMessage()
    {
        auto* red = Control<QLineEdit>("txtRed");
        red->setFocus();
        red->selectAll();
        QTest::keyClicks(red, "25");
        QColor previewWhileOpen;
        // Read while the message is open: the preview still shows the last good value, 25, and
        // turns to 255 only afterwards.
        feedback->whileOpen = [&](const ShownMessage&) { previewWhileOpen = PreviewColor(); };
        QTest::keyClicks(red, "6");
        QCOMPARE(feedback->Prompts(), QStringList{kRedMessage});
        QCOMPARE(feedback->messages.front().style, MessageStyle::Information);
        QCOMPARE(feedback->messages.front().title, Message(messages::kTitle));
        QCOMPARE(previewWhileOpen, QColor(25, 0, 0));
        QCOMPARE(red->text(), QStringLiteral("255"));
        QCOMPARE(PreviewColor(), QColor(255, 0, 0));
        QCOMPARE(QApplication::focusWidget(), red);

        // The three keys go from 255 through 25 and 2 to an empty box, which turns into "0". On
        // the way one more message appears, the second counting the one for 256.
        QTest::keyClick(red, Qt::Key_Backspace);
        QTest::keyClick(red, Qt::Key_Backspace);
        QTest::keyClick(red, Qt::Key_Backspace);
        QCOMPARE(red->text(), QStringLiteral("0"));
        QCOMPARE(feedback->messages.size(), size_t(2));
    }

    void convertsBothWays()
    {
        auto* html = Control<QLineEdit>("txtHTML_Code");
        html->setFocus();
        html->selectAll();
        QTest::keyClicks(html, "#ff8000");
        QTest::mouseClick(Control<QPushButton>("cmdGetRGB"), Qt::LeftButton);
        QCOMPARE(Text("txtRed"), QStringLiteral("255"));
        QCOMPARE(Text("txtGreen"), QStringLiteral("128"));
        QCOMPARE(Text("txtBlue"), QStringLiteral("0"));
        QCOMPARE(PreviewColor(), QColor(255, 128, 0));

        auto* blue = Control<QLineEdit>("txtBlue");
        blue->selectAll();
        blue->setFocus();
        QTest::keyClicks(blue, "171");
        QCOMPARE(Text("txtHTML_Code"), QStringLiteral("#FF8000"));  // not before "HTML-Code"
        QTest::mouseClick(Control<QPushButton>("cmdGetHTML"), Qt::LeftButton);
        // 171 = 10 * 16 + 11, which is AB in hexadecimal; red and green keep the values converted
        // above.
        QCOMPARE(Text("txtHTML_Code"), QStringLiteral("#FF80AB"));
        QVERIFY(feedback->messages.empty());
    }

    void aReplacedLeadingHashKeepsAllEightCharactersAndIsRefused()
    {
        auto* html = Control<QLineEdit>("txtHTML_Code");
        html->setFocus();
        html->setCursorPosition(0);
        QTest::keyClick(html, Qt::Key_Delete);  // "000000" becomes "#000000" at once
        QCOMPARE(html->text(), QStringLiteral("#000000"));
        // Only the "#" is selected, so "A" replaces it and leaves the seven characters "A000000".
        // The "#" put back in front makes eight, one past the limit that typing has to keep.
        html->setSelection(0, 1);
        QTest::keyClicks(html, "A");
        QCOMPARE(html->text(), QStringLiteral("#A000000"));
        QTest::keyClicks(html, "1");  // the box is full
        QCOMPARE(html->text(), QStringLiteral("#A000000"));
        QTest::mouseClick(Control<QPushButton>("cmdGetRGB"), Qt::LeftButton);
        QCOMPARE(feedback->Prompts(), QStringList{kCodeMessage});
        QCOMPARE(feedback->messages.front().style, MessageStyle::Exclamation);
        QCOMPARE(Text("txtRed"), QStringLiteral("0"));
        // Backspace takes away one of the zeros and leaves seven characters, so the "5" is refused
        // and the text ends as "#A00000".
        QTest::keyClick(html, Qt::Key_Backspace);
        QTest::keyClicks(html, "5");  // back at seven characters, the limit holds again
        QCOMPARE(html->text(), QStringLiteral("#A00000"));
        html->selectAll();
        // Emptying the box altogether leaves the "#" that the change rule puts back.
        QTest::keyClick(html, Qt::Key_Delete);
        QCOMPARE(html->text(), QStringLiteral("#"));
    }

    void outOfMemoryWhileOpeningThePaletteIsTheOnlyFailureReported()
    {
        // Thrown inside a mouse event; the window has to catch it, since Qt does not support
        // exceptions passing through its event handling.
        chooseColor = [](frmHaupt&) { throw std::bad_alloc(); };
        Click(Control("lblChooseColor"));
        QCOMPARE(feedback->Prompts(), QStringList{Message(messages::kOutOfMemory)});
        QCOMPARE(feedback->messages.front().style, MessageStyle::Exclamation);
        QCOMPARE(feedback->messages.front().title, Message(messages::kTitle));

        feedback->messages.clear();
        // Another exception is caught as well but brings no message, and the HTML box keeps its
        // value.
        chooseColor = [](frmHaupt&) { throw std::runtime_error("anything else"); };
        Click(Control("lblChooseColor"));
        QVERIFY(feedback->messages.empty());
        QCOMPARE(Text("txtHTML_Code"), QStringLiteral("#000000"));
        QVERIFY(window->isVisible());
    }

    void aMissingHelpFileAndViewerLeaveEveryWindowAsItWas()
    {
        // Starts from the real environment and replaces the help file, the viewer and the socket
        // with paths that lead nowhere, so the real service is tested where it finds none of them.
        ViewerHelpService::Environment nowhere = ViewerHelpService::RealEnvironment();
        nowhere.helpFilePath = [] { return QStringLiteral("/nonexistent/chromvis.hlp"); };
        nowhere.viewerProgram = [] { return QStringLiteral("/nonexistent/chromvis-help"); };
        nowhere.socketPath = [] { return QStringLiteral("/nonexistent/chromvis-help"); };
        ViewerHelpService realHelp(nowhere);
        // Declared after the service it uses, so it is destroyed first. It stands beside the
        // window from init(), and this test does nothing that would need its empty callbacks.
        frmHaupt other(realHelp, {});
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        const QList<QWidget*> windowsBefore = QApplication::topLevelWidgets();
        auto* red = other.findChild<QLineEdit*>(QStringLiteral("txtRed"));
        red->setFocus();
        QTest::keyClick(red, Qt::Key_F1);
        Click(other.findChild<QWidget*>(QStringLiteral("cmdExit")), Qt::RightButton);
        QVERIFY(feedback->messages.empty());
        QVERIFY(other.isVisible());
        // A message box or help window left open on the way would be one more entry in this list.
        QCOMPARE(QApplication::topLevelWidgets(), windowsBefore);
        QCOMPARE(red->text(), QStringLiteral("0"));
    }

    void beendenEndsTheProgram()
    {
        // The test's unique_ptr owns the window. If closing deleted it, the check below and
        // cleanup() would use a freed object.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        QTest::mouseClick(Control<QPushButton>("cmdExit"), Qt::LeftButton);
        QVERIFY(!window->isVisible());
    }
};

// Supplies main() with the QApplication that widgets need; the moc file is included below it
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(frmHauptTest)
#include "frmHauptTest.moc"
