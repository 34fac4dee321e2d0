/*
 * Checks the info dialog of Chromvis through its real widgets: position, captions, fonts, link
 * looks, the popup menu, keys, and dragging the icon. Qt Test calls init before every test and
 * every data row, so a test starts with a freshly opened window built on a recording help service,
 * a fake fact store and a fake memory reading. A test that needs other facts changes the fakes
 * first and then calls Open again, because the window reads them while it loads. Tests then send
 * mouse and key events and compare the widgets, or the log of the help service, with the expected
 * result. cleanup takes the window down before the service it was given.
 */
#include "ui/frmInfo.h"

#include "platform/AutomaticDrag.h"

#include "platform/Pictures.h"
#include "platform/Twips.h"
#include "platform/sysinfo/MemoryStatus.h"
#include "platform/sysinfo/SystemFactsStore.h"
#include "ui/Program.h"
#include "RecordingHelpService.h"
#include "FakeSystemFacts.h"
#include "UiTestSupport.h"

#include <QDrag>
#include <QFile>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <cstring>
#include <map>
#include <memory>
#include <string>

using namespace chromvis;
using namespace chromvis::testing;

namespace {

// The cast comes before the shift because 64 << 30 does not fit a 32-bit int. The value is
// 68,719,476,736 bytes, which divided by 1024 gives the 67,108,864 kB that the captions below
// expect.
constexpr std::uint64_t k64GiB = std::uint64_t{64} << 30;

}  // namespace

// Slots whose name ends in _data fill the table for the slot of the same name without the ending,
// which then runs once per row and picks its values up with QFETCH. The column names and types in
// both must agree.
class frmInfoTest : public QObject {
    Q_OBJECT

    template <typename T = QWidget>
    T* Control(const char* name) const
    {
        return FindControl<T>(window.get(), name);
    }
    QString Text(const char* label) const { return Control<QLabel>(label)->text(); }

    // A link's look by name, or what it looks like when it is none of the three.
    QString Look(const char* name) const
    {
        // Bold is common to the three looks, so colour and underline tell them apart. Anything
        // else falls through to the description at the end, so that a failed comparison prints
        // what the link really looked like.
        const QWidget* link = Control(name);
        const QColor color = link->palette().color(QPalette::WindowText);
        const bool underlined = link->font().underline();
        if (link->font().bold()) {
            // The normal colour is taken from the application palette, not from a fixed value, so
            // the check holds under any colour scheme.
            if (!underlined && color == QApplication::palette().color(QPalette::ButtonText))
                return QStringLiteral("normal");
            if (underlined && color == QColor(0, 0, 255)) return QStringLiteral("hover");
            if (underlined && color == QColor(255, 0, 0)) return QStringLiteral("pressed");
        }
        return QStringLiteral("bold %1, underline %2, %3").arg(link->font().bold()).arg(underlined).arg(color.name());
    }

    // The default locale is German, which is why most expected figures have dots between the digit
    // groups.
    std::unique_ptr<frmInfo> Open(QLocale locale = QLocale(QLocale::German, QLocale::Germany))
    {
        auto opened = std::make_unique<frmInfo>(nullptr, *help, store, memory, locale);
        opened->show();
        // QVERIFY cannot be used here: on failure it returns without a value, and this function
        // has to return a window. qFatal ends the whole run instead.
        if (!QTest::qWaitForWindowExposed(opened.get())) qFatal("frmInfo not exposed");
        opened->activateWindow();
        return opened;
    }

    // Members are destroyed in reverse order, so the window declared last goes first. It was given
    // references to the service and the fakes above it, which therefore have to stay declared
    // before it.
    std::unique_ptr<testing::RecordingHelpService> help;
    FakeFactsStore store;
    FakeMemory memory;
    std::unique_ptr<frmInfo> window;

private slots:
    void init()
    {
        // A new recorder starts with an empty log, so calls made in one test cannot show up in the
        // next.
        help = std::make_unique<testing::RecordingHelpService>();
        // The store lives as long as the test object, so the full assignment also undoes what an
        // earlier test changed or erased. It has to happen before Open, which reads the values.
        store.values = {{"ProductName", "Debian GNU/Linux 12 (bookworm)"},
                        {"RegisteredOwner", "Ada Lovelace"},
                        {"RegisteredOrganization", "Analytical Engines"}};
        memory.bytes = k64GiB;
        window = Open();
        // The toolkit drops a move to where the pointer already is, so each test starts
        // from a corner that none of them moves to.
        MoveTo(window.get(), QPoint(window->width() - 1, window->height() - 1));
    }

    void cleanup()
    {
        // The hook set by the drag test captures a local vector by reference. Clearing it here
        // also covers a test that returned early on a failed check, after which that vector no
        // longer exists.
        SetAutomaticDragHook({});
        window.reset();
        help.reset();
        // Comes after the fixture's own window is gone, so that what is still open at this point
        // was left behind by the test itself.
        FailIfAWindowIsLeftOpen();
    }

    void opensCenteredAsAFixedDialogWithOnlyItsTitle()
    {
        QCOMPARE(window->windowTitle(), QStringLiteral("Info über Chromvis"));
        QCOMPARE(window->size(), TwipsSize(4575, 3870));
        // Equal minimum and maximum sizes are what keeps the user from resizing the dialog.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QVERIFY(window->isModal());
        const Qt::WindowFlags flags = window->windowFlags();
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        for (Qt::WindowType absent : {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                      Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
            QVERIFY2(!(flags & absent), QByteArray::number(int(absent), 16));
        const QRect screen = window->screen()->geometry();
        const QRect frame = window->frameGeometry();
        // The dialog may be centred by its frame or by its inner area, so half of the frame's
        // extra width is allowed, plus one pixel for rounding. With a frame of 310 and an inner
        // width of 300 the centres may differ by 6. The next line does the same for the height.
        QVERIFY(qAbs(frame.center().x() - screen.center().x()) <= (frame.width() - window->width()) / 2 + 1);
        QVERIFY(qAbs(frame.center().y() - screen.center().y()) <= (frame.height() - window->height()) / 2 + 1);
        QCOMPARE(QApplication::focusWidget(), Control("cmdOK"));
    }

    // The maker has one name: in this window, in the splash picture, in the help file, in the
    // licence and in the data software centres show. Every copyright or developer line says it.
    void namesTheMakerAsTheShippedFilesDo()
    {
        const QString author = Text("lblAutor");
        QVERIFY(author.startsWith(QLatin1String("Autor: ")));
        // "Autor: " has 7 characters, so the rest of the caption is the name that the other
        // captions and files are held to.
        const QString maker = author.mid(7);
        QCOMPARE(Text("lblCopyright"), QStringLiteral("© 2026 ") + maker);
        QCOMPARE(Text("lblProduktion"), QStringLiteral("Eine %1 Produktion").arg(maker));
        const QRegularExpression namesTheMaker(QStringLiteral("©|\\(c\\) \\d{4}|Copyright \\d{4}|<developer "));
        // CHROMVIS_MAKER_FILES has to be a string literal with paths joined by "|". An empty
        // entry, such as one after a trailing "|", is kept by split and fails when the file is
        // opened.
        for (const QString& path : QStringLiteral(CHROMVIS_MAKER_FILES).split(QLatin1Char('|'))) {
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            int lines = 0;
            for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
                if (!line.contains(namesTheMaker)) continue;
                ++lines;
                QVERIFY2(line.contains(maker), qPrintable(path + QStringLiteral(": ") + line));
            }
            // A file without a single matching line fails too. Otherwise a file whose wording
            // changed would pass with nothing compared.
            QVERIFY2(lines > 0, qPrintable(path));
        }
    }

    void controlsStandWhereTheLayoutPutsThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        // Each rectangle is left, top, width and height in twips, relative to the window. The
        // names are the object names of the controls and serve as row names as well.
        const std::pair<const char*, QRect> layout[] = {
            {"imgIcon", {200, 200, 480, 480}},
            {"lblTitel", {1125, 210, 1140, 270}},
            {"lblVersion", {1125, 450, 1095, 255}},
            {"lblCopyright", {1125, 735, 2010, 255}},
            {"lblAutor", {1125, 960, 1695, 255}},
            {"lblProduktion", {1125, 1200, 2625, 255}},
            {"lblAuftrag", {1125, 1410, 2310, 255}},
            {"lblUser", {1125, 1770, 855, 255}},
            {"lblBenutzername", {1125, 2010, 3255, 255}},
            {"lblBenutzerfirma", {1125, 2250, 3255, 255}},
            {"fratrenn", {1080, 2490, 3375, 135}},
            {"lblOS", {1125, 2730, 3255, 255}},
            {"lblAvailRamL", {1125, 2970, 2055, 255}},
            {"lblTotalPhys", {3165, 2970, 1215, 255}},
            {"cmdMehrInfo", {1965, 3450, 1215, 350}},
            {"cmdOK", {3285, 3450, 1215, 350}},
        };
        for (const auto& [name, twips] : layout) QTest::newRow(name) << QString::fromLatin1(name) << twips;
    }

    void controlsStandWhereTheLayoutPutsThem()
    {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        const QWidget* control = window->findChild<QWidget*>(name);
        QVERIFY(control);
        // geometry() is relative to the direct parent, so the comparison with the layout below
        // means something only if that parent is the window.
        QCOMPARE(control->parentWidget(), window.get());
        QCOMPARE(control->geometry(), TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
        QVERIFY(control->isVisible());
        QVERIFY(!control->accessibleName().isEmpty());
        // Only the two buttons take the focus.
        QCOMPARE(bool(control->focusPolicy() & Qt::TabFocus), name.startsWith(QLatin1String("cmd")));
        // Labels that show a picture have no caption to check, and controls that are not labels
        // give a null cast. Both skip this block.
        if (const auto* label = qobject_cast<const QLabel*>(control); label && label->pixmap().isNull()) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            // The address line is read as the address alone, without its ">> ".
            const bool address = name == QLatin1String("lblAuftrag");
            QCOMPARE(label->accessibleName(), address ? label->text().mid(3) : label->text());
            // The memory figure is the one caption aligned to the right; the others start at the
            // left edge.
            const Qt::Alignment horizontal = name == QLatin1String("lblTotalPhys") ? Qt::AlignRight : Qt::AlignLeft;
            QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, horizontal);
        }
    }

    void fontsFollowTheLayout()
    {
        // family() gives the name that was asked for, not the font the system puts in its place,
        // so this holds on a machine without Arial.
        QCOMPARE(window->font().family(), QStringLiteral("Arial"));
        QCOMPARE(window->font().pointSizeF(), 8.25);
        QVERIFY(!window->font().bold());
        const QFont title = Control("lblTitel")->font();
        QCOMPARE(title.pointSizeF(), 12.0);
        QVERIFY(title.bold());
        for (const char* link : {"lblProduktion", "lblAuftrag"}) {
            QCOMPARE(Control(link)->font().pointSizeF(), 8.25);
            QCOMPARE(Look(link), QStringLiteral("normal"));
            QCOMPARE(Control(link)->cursor().shape(), HandCursor().shape());
        }
        // Comparing whole fonts covers family, size and weight at once, so a label that sets any
        // of these for itself is noticed.
        for (const char* plain : {"lblVersion", "lblCopyright", "lblUser", "lblOS", "lblTotalPhys"})
            QCOMPARE(Control(plain)->font(), window->font());
    }

    // The labels have a fixed size: a caption that outgrows its label would lose its end.
    void everyCaptionFitsItsLabel()
    {
        // QFontInfo tells which font is really used. Text widths differ from font to font, so the
        // measurement is skipped when another one stands in.
        if (QFontInfo(window->font()).family() != QLatin1String("Liberation Sans"))
            QSKIP("Arial does not resolve to Liberation Sans here, so the widths say nothing");
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (!label->pixmap().isNull()) continue;
            // The text is measured as one line, without wrapping, and held against the contents
            // rectangle, which leaves out the label's frame and margins.
            const QSize needed = label->fontMetrics().size(Qt::TextSingleLine, label->text());
            QVERIFY2(
                needed.width() <= label->contentsRect().width() && needed.height() <= label->contentsRect().height(),
                qPrintable(QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6")
                               .arg(label->objectName(), label->text())
                               .arg(needed.width())
                               .arg(needed.height())
                               .arg(label->contentsRect().width())
                               .arg(label->contentsRect().height())));
        }
    }

    void factsShowAsPlainTextJustAsTheyCame()
    {
        // The escapes are the UTF-8 bytes of "ü", so the store's byte strings do not depend on the
        // source encoding. A hex escape runs on through any hex digits that follow; here "r" and
        // "l" end it.
        store.values = {{"ProductName", "<b>x</b>"},
                        {"RegisteredOwner", "J\xC3\xBCrgen &amp; M\xC3\xBCller"},
                        {"RegisteredOrganization", "<i>Firma</i>"}};
        // The window from init has already read the old facts, so a new one is needed. It is built
        // before the assignment destroys the old one, which means both exist for a moment.
        window = Open();
        const std::pair<const char*, QString> shown[] = {
            {"lblOS", QStringLiteral("<b>x</b>")},
            {"lblBenutzername", QStringLiteral("Jürgen &amp; Müller")},
            {"lblBenutzerfirma", QStringLiteral("<i>Firma</i>")},
            {"lblTotalPhys", QStringLiteral("67.108.864 kB")},
        };
        for (const auto& [name, text] : shown) {
            const auto* label = Control<QLabel>(name);
            QCOMPARE(label->text(), text);
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->accessibleName(), text);
        }
    }

    void aMissingFactShowsEmpty()
    {
        store.values.erase("RegisteredOrganization");
        window = Open();
        // QString compares a null and an empty string as equal, so either one passes.
        QCOMPARE(Text("lblBenutzerfirma"), QString());
        QCOMPARE(Text("lblBenutzername"), QStringLiteral("Ada Lovelace"));
    }

    void memoryFigureIsGroupedByTheGivenLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("caption");
        // Both rows show the same 67108864 kB, and just the group separator differs: dots for
        // German, commas for US English.
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral("67.108.864 kB");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << QStringLiteral("67,108,864 kB");
    }

    void memoryFigureIsGroupedByTheGivenLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, caption);
        window = Open(locale);
        QCOMPARE(Text("lblTotalPhys"), caption);
    }

    void eachOpeningReadsTheFactsAgain()
    {
        QCOMPARE(Text("lblOS"), QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
        store.values["ProductName"] = "Debian GNU/Linux 13 (trixie)";
        store.values["RegisteredOwner"] = "Grace Hopper";
        memory.bytes = k64GiB / 2;
        QCOMPARE(Text("lblOS"), QStringLiteral("Debian GNU/Linux 12 (bookworm)"));  // read once, at the load
        // The old window is kept open while the second one loads, so the new facts have to appear
        // without the first being closed. It is destroyed when this function returns, before
        // cleanup looks for leftover windows.
        const std::unique_ptr<frmInfo> first = std::move(window);
        window = Open();
        QCOMPARE(Text("lblOS"), QStringLiteral("Debian GNU/Linux 13 (trixie)"));
        QCOMPARE(Text("lblBenutzername"), QStringLiteral("Grace Hopper"));
        QCOMPARE(Text("lblBenutzerfirma"), QStringLiteral("Analytical Engines"));
        // Half of 64 GiB is 34,359,738,368 bytes, and divided by 1024 that is 33,554,432 kB.
        QCOMPARE(Text("lblTotalPhys"), QStringLiteral("33.554.432 kB"));
    }

    void hoveringOneLinkReturnsTheOtherToNormal()
    {
        MoveTo(Control("lblProduktion"));
        QCOMPARE(Look("lblProduktion"), QStringLiteral("hover"));
        QCOMPARE(Look("lblAuftrag"), QStringLiteral("normal"));
        MoveTo(Control("lblAuftrag"));
        QCOMPARE(Look("lblProduktion"), QStringLiteral("normal"));
        QCOMPARE(Look("lblAuftrag"), QStringLiteral("hover"));
        MoveTo(Control("lblProduktion"));
        QCOMPARE(Look("lblProduktion"), QStringLiteral("hover"));
        QCOMPARE(Look("lblAuftrag"), QStringLiteral("normal"));
    }

    void movingOffALinkClearsItOnlyWhereTheEventTableSays_data()
    {
        QTest::addColumn<QString>("onto");
        QTest::addColumn<bool>("clears");
        // The split does not follow from the position or kind of a control: lblBenutzername clears
        // the hover look while lblBenutzerfirma, right below it, keeps it. The two links are left
        // out because the test above covers moves between them.
        for (const char* clears : {"frmInfo", "lblUser", "lblAutor", "lblBenutzername", "lblCopyright"})
            QTest::newRow(clears) << QString::fromLatin1(clears) << true;
        for (const char* keeps : {"lblTitel", "lblVersion", "lblOS", "lblAvailRamL", "lblTotalPhys", "lblBenutzerfirma",
                                  "fratrenn", "imgIcon", "cmdMehrInfo", "cmdOK"})
            QTest::newRow(keeps) << QString::fromLatin1(keeps) << false;
    }

    void movingOffALinkClearsItOnlyWhereTheEventTableSays()
    {
        QFETCH(QString, onto);
        QFETCH(bool, clears);
        for (const char* link : {"lblProduktion", "lblAuftrag"}) {
            MoveTo(Control(link));
            QCOMPARE(Look(link), QStringLiteral("hover"));
            // findChild searches below the window and never returns the window itself, so the row
            // for the background needs a branch of its own.
            if (onto == window->objectName()) {
                // The point lies at 150 twips from the top, above the first controls, which start
                // at 200. The childAt check makes sure that no control has been moved there, since
                // the event would then go to that control.
                const QPoint background = TwipsPoint(4400, 150);  // top right, beside the title
                QCOMPARE(window->childAt(background), nullptr);
                MoveTo(window.get(), background);
            } else {
                MoveTo(window->findChild<QWidget*>(onto));
            }
            QCOMPARE(Look(link), clears ? QStringLiteral("normal") : QStringLiteral("hover"));
        }
    }

    void aLinkIsRedWhileHeldAndOpensThePageOnAClick_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("releasedOnIt");
        QTest::addColumn<bool>("opens");
        // Three cases per link make six rows. A page is expected only when the left button is both
        // pressed and released on the link.
        for (const char* link : {"lblProduktion", "lblAuftrag"}) {
            const QByteArray name(link);
            QTest::newRow(name + " click") << QString::fromLatin1(link) << Qt::LeftButton << true << true;
            QTest::newRow(name + " released elsewhere")
                << QString::fromLatin1(link) << Qt::LeftButton << false << false;
            QTest::newRow(name + " right click") << QString::fromLatin1(link) << Qt::RightButton << true << false;
        }
    }

    void aLinkIsRedWhileHeldAndOpensThePageOnAClick()
    {
        QFETCH(QString, link);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, releasedOnIt);
        QFETCH(bool, opens);
        const QByteArray name = link.toLatin1();
        const QByteArray other = link == QLatin1String("lblAuftrag") ? "lblProduktion" : "lblAuftrag";
        QWidget* control = Control(name);
        Press(control, button, Centre(control));
        // The rows with the right button pass through here too, so any tested button turns the
        // link red even though a right click opens nothing.
        QCOMPARE(Look(name), QStringLiteral("pressed"));
        QCOMPARE(Look(other), QStringLiteral("normal"));

        // While held the link keeps the moves, even over a control that would clear it or the other link.
        QWidget* elsewhere = Control(other);
        // Both targets are in the pressed link's own coordinates. The centre of the other link is
        // therefore mapped up to the window and back down. The 3 pixel shift makes the first case
        // a real move, as a move to the same spot would be dropped.
        const QPoint to = releasedOnIt
                              ? Centre(control) + QPoint(3, 0)
                              : control->mapFrom(window.get(), elsewhere->mapTo(window.get(), Centre(elsewhere)));
        MoveTo(control, to);
        // One move is enough to turn red back into the hover look, although the button is still
        // down and the pointer may already be outside the link.
        QCOMPARE(Look(name), QStringLiteral("hover"));
        QCOMPARE(Look(other), QStringLiteral("normal"));
        Release(control, button, to);
        QCOMPARE(Look(name), QStringLiteral("hover"));
        QCOMPARE(Look(other), QStringLiteral("normal"));

        // The address opened is the one the second link shows, without its ">> ".
        const QString shown = Text("lblAuftrag");
        QVERIFY(shown.startsWith(QLatin1String(">> ")));
        const QString address = shown.mid(3);
        QVERIFY(address.startsWith(QLatin1String("https://")) || address.startsWith(QLatin1String("http://")));
        // Comparing the whole log also catches a page opened twice or another call to the service.
        // In the rows that open nothing it must be empty.
        QCOMPARE(help->Log(), opens ? QStringList{QStringLiteral("OpenWebPage ") + address} : QStringList{});
        QVERIFY(window->isVisible());
    }

    void mehrPopsItsMenuUpBelowItself_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("calls");
        // An empty choice means that the menu is closed without picking an item.
        QTest::newRow("dismissed") << QString() << QStringList{};
        QTest::newRow("Über Chromvis") << QStringLiteral("mnuAbout_App")
                                       << QStringList{
                                              QStringLiteral("ShowHelpTopic frmInfo %1").arg(kHelpTopicAboutProgram)};
        QTest::newRow("Copyright") << QStringLiteral("mnuAbout_License")
                                   << QStringList{QStringLiteral("ShowHelpTopic frmInfo %1").arg(kHelpTopicCopyright)};
    }

    void mehrPopsItsMenuUpBelowItself()
    {
        QFETCH(QString, choice);
        QFETCH(QStringList, calls);
        QString menuName;
        QPoint menuAt;
        // Starts as true so that the check further down fails if the popup handler never ran and
        // set it.
        bool hasDefault = true;
        WindowWatch watch;
        // The handler has to be in place before the click, because the menu is answered while the
        // click is still being processed. It copies what it needs into locals, so the checks run
        // after the menu is gone.
        watch.OnPopup([&](QMenu* menu) {
            menuName = menu->objectName();
            menuAt = menu->pos();
            hasDefault = menu->defaultAction() != nullptr;
            // The search covers the menu's children, so the actions have to be owned by it. A name
            // that is not found ends in Escape, and the comparison of the calls then fails.
            QAction* action = choice.isEmpty() ? nullptr : menu->findChild<QAction*>(choice);
            if (action) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                QTest::keyClick(menu, Qt::Key_Escape);
            }
        });
        Click(Control("cmdMehrInfo"));
        QCOMPARE(watch.popupsAnswered, 1);
        QCOMPARE(menuName, QStringLiteral("mnuMore_Info"));
        // The top of cmdMehrInfo is at 3450 and its height is 350, so 3800 is its lower edge. The
        // menu's left edge lines up with the button's at 1965.
        QCOMPARE(menuAt, window->mapToGlobal(TwipsPoint(1965, 3800)));
        QVERIFY(!hasDefault);
        QCOMPARE(help->Log(), calls);  // the chosen item ran before the click returned
        QVERIFY(window->isVisible());
    }

    void tabMovesBetweenTheTwoButtonsOnly()
    {
        QStringList visited;
        for (int i = 0; i < 3; ++i) {
            // The focus is noted before the key is sent, so the first entry is where the window
            // opened. Three entries are needed to see the focus wrap round from the second button
            // to the first.
            visited << QApplication::focusWidget()->objectName();
            QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        }
        QCOMPARE(visited, (QStringList{"cmdOK", "cmdMehrInfo", "cmdOK"}));
    }

    void keysCloseTheWindowOrPressMehr_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Esc on OK") << QStringLiteral("cmdOK") << Qt::Key_Escape << true;
        QTest::newRow("Esc on Mehr") << QStringLiteral("cmdMehrInfo") << Qt::Key_Escape << true;
        QTest::newRow("Return on OK") << QStringLiteral("cmdOK") << Qt::Key_Return << true;
        QTest::newRow("keypad Enter on OK") << QStringLiteral("cmdOK") << Qt::Key_Enter << true;
        QTest::newRow("Return on Mehr") << QStringLiteral("cmdMehrInfo") << Qt::Key_Return << false;
    }

    void keysCloseTheWindowOrPressMehr()
    {
        QFETCH(QString, focus);
        QFETCH(Qt::Key, key);
        QFETCH(bool, closes);
        window->findChild<QWidget*>(focus)->setFocus();
        WindowWatch watch;
        watch.OnPopup([](QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); });
        // The key goes to the window and not to a button, so it reaches whichever control has the
        // focus, as a real key press would.
        QTest::keyClick(window->windowHandle(), key);
        QCOMPARE(window->isVisible(), !closes);
        // Return on cmdMehrInfo is the one row that leaves the window open, and it must show the
        // menu once. The handler dismisses that menu, which is why no help call may be recorded
        // afterwards.
        QCOMPARE(watch.popupsAnswered, closes ? 0 : 1);
        QVERIFY(help->calls.empty());
    }

    void okUnloadsTheWindow()
    {
        Click(Control("cmdOK"));
        // Closing hides the dialog without destroying it. The fixture still owns it, so its result
        // can be read on the next line.
        QVERIFY(!window->isVisible());
        QCOMPARE(window->result(), int(QDialog::Accepted));
    }

    void draggingTheIconCarriesTheCassetteAndNothingElse_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<int>("distance");
        QTest::addColumn<int>("thenTo");
        QTest::addColumn<int>("drags");
        // The distances are measured from the press point and follow the platform's setting. With
        // a setting of 10 the rows move to 9 then 1, to 10 then 16, and to 15 then 20, so a drag
        // has to start at exactly 10 and not before.
        const int start = QApplication::startDragDistance();
        QTest::newRow("short of the drag distance") << Qt::LeftButton << start - 1 << 1 << 0;
        QTest::newRow("at the drag distance") << Qt::LeftButton << start << start + 6 << 1;
        QTest::newRow("right button") << Qt::RightButton << start + 5 << start + 10 << 0;
    }

    void draggingTheIconCarriesTheCassetteAndNothingElse()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(int, distance);
        QFETCH(int, thenTo);
        QFETCH(int, drags);
        // Holds copies of what the drag carried, so the checks can run after the drag object is
        // gone.
        struct Seen {
            QObject* source;
            QImage picture;
            QPoint hotSpot;
            QStringList formats;
        };
        std::vector<Seen> seen;
        SetAutomaticDragHook([&](QDrag& drag) {
            seen.push_back({drag.source(), drag.pixmap().toImage(), drag.hotSpot(), drag.mimeData()->formats()});
        });
        QWidget* icon = Control("imgIcon");
        // Starting half the distance left of the middle keeps the first move close to the icon's
        // centre: for a distance of 10 it goes from 5 pixels left of it to 5 pixels right.
        const QPoint from = Centre(icon) - QPoint(distance / 2, 0);
        Press(icon, button, from);
        MoveTo(icon, from + QPoint(distance, 0));
        MoveTo(icon, from + QPoint(thenTo, 0));  // one press starts one drag at most
        Release(icon, button, from + QPoint(thenTo, 0));
        // A mismatch returns from the test here, so reading the first entry below is within
        // bounds.
        QCOMPARE(int(seen.size()), drags);
        if (drags == 0) return;
        const QPixmap cassette = LoadPicture(QStringLiteral("cassette"));
        // Without this check a picture that failed to load on both sides would compare equal as
        // two null images.
        QVERIFY(!cassette.isNull());
        QCOMPARE(seen[0].source, icon);
        QCOMPARE(seen[0].picture, cassette.toImage());
        // The hot spot is in device-independent pixels. A 64 by 64 picture with a pixel ratio of 2
        // counts as 32 by 32, so its middle is at 16, 16.
        const QSize size = cassette.deviceIndependentSize().toSize();
        QCOMPARE(seen[0].hotSpot, QPoint(size.width() / 2, size.height() / 2));  // the pointer at its middle
        // A private format alone: no drop target anywhere takes it.
        QCOMPARE(seen[0].formats.size(), 1);
        QVERIFY(seen[0].formats[0].startsWith(QLatin1String("application/x-")));
    }

    void theMainWindowsInfoEntryOpensAFreshModalWindowEachTime()
    {
        // The fixture's own window is not wanted here, since the dialogs are opened through the
        // main window's entry. The later reset in cleanup then has nothing to do.
        window.reset();
        Program program;
        frmHaupt owner(*help, {});
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QStringList seen;
        WindowWatch watch;
        // Registered before the entry is called, because each modal window has to be answered and
        // closed from inside that call.
        watch.OnModal<frmInfo>([&](frmInfo* info) {
            auto* os = info->findChild<QLabel*>(QStringLiteral("lblOS"));
            seen << QStringLiteral("%1 over %2, %3")
                        .arg(info->objectName(), info->parentWidget()->objectName(), os->text());
            os->setText(QStringLiteral("changed"));  // a fresh window shows the fact again
            QTest::keyClick(info->windowHandle(), Qt::Key_Escape);
        });
        // Program is not given the fake facts, so the text in lblOS depends on the machine. The
        // checks below compare the two openings with each other and rule out the placeholder
        // caption.
        const auto info = program.ModalWindows().info;
        QVERIFY(info);
        info(owner);
        info(owner);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0], seen[1]);
        QVERIFY2(seen[0].startsWith(QLatin1String("frmInfo over frmHaupt, ")), qPrintable(seen[0]));
        QVERIFY2(!seen[0].endsWith(QLatin1String("#Betriebssystem#")), qPrintable(seen[0]));
    }
};

// Supplies main with an application object and runs the slots. The moc file is included after it
// because a class with Q_OBJECT that is defined in a source file needs its generated code compiled
// in the same place.
QTEST_MAIN(frmInfoTest)
#include "frmInfoTest.moc"
