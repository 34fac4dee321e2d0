// Whatever a user pastes, drops or clicks, and whatever the system tells the About window:
// the program keeps running, answers by its rules and keeps one consistent color.
#include "core/ColorCodes.h"
#include "core/Messages.h"
#include "core/Palette.h"
#include "platform/Twips.h"
#include "ui/frmChooseColor2.h"
#include "ui/frmHaupt.h"
#include "ui/frmInfo.h"
#include "FakeSystemFacts.h"
#include "RecordingHelpService.h"
#include "UiTestSupport.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <map>
#include <memory>
#include <string>

using namespace chromvis;
using chromvis::testing::AnsweredFeedback;
using chromvis::testing::FakeFactsStore;
using chromvis::testing::FakeMemory;
using chromvis::testing::FindControl;
using chromvis::testing::Message;

namespace {

const char* const kComponentBoxes[] = {"txtRed", "txtGreen", "txtBlue"};

QString OutOfRangeMessage(const QString& box)
{
    return Message(box == QLatin1String("txtRed")     ? messages::kRedOutOfRange
                   : box == QLatin1String("txtGreen") ? messages::kGreenOutOfRange
                                                      : messages::kBlueOutOfRange);
}
const QString kCodeMessage = Message(messages::kInvalidHtmlCode);

// What a component box ends with, and whether its message came first: the box keeps
// what fits (pasted over all of it, three characters; dropped after its "0", two), and
// the component rule accepts that or puts 0 or 255 in its place.
struct ComponentOutcome {
    const char* text;
    bool message;
};

// The hostile texts, each as the clipboard or a drop carries it.
struct Payload {
    const char* name;
    QString text;
    ComponentOutcome pasted;
    ComponentOutcome dropped;
};
std::vector<Payload> Payloads()
{
    const char invalidUtf8[] =
        "\xFF\xFE\xC3\x28\xED\xA0\x80\xF4\x90\x80\x80"
        "7";
    const ComponentOutcome refused{"0", true};
    return {
        {"10,000 nines", QString(10000, u'9'), {"255", true}, {"099", false}},
        {"10,000 zeros", QString(10000, u'0'), {"000", false}, {"000", false}},
        {"10,000 letters", QString(10000, u'x'), refused, refused},
        {"10,000 characters of a code", u'#' + QString(9999, u'f'), refused, refused},
        {"invalid UTF-8", QString::fromUtf8(invalidUtf8, sizeof invalidUtf8 - 1), refused, refused},
        {"NULs", QString::fromUtf8("1\0\0002\0", 5), refused, refused},
        {"control characters", QString::fromUtf8("\x01\x1B[2J\r\n\t\x7F\x08"), refused, refused},
        {"line break after digits", QStringLiteral("12\n3"), refused, {"012", false}},
        {"RTL marks", QStringLiteral("\u200F\u202E12\u202C"), refused, refused},
        {"RTL mark inside a code", QStringLiteral("#\u200FFF0000"), refused, refused},
        {"emoji", QStringLiteral("\U0001F600\U0001F3A8\U0001F600\U0001F3A8"), refused, refused},
        {"combining marks", QStringLiteral("1\u03012\u0301"), refused, refused},
    };
}

// How much of `text` a box takes where `room` UTF-16 units are left: never half of a
// character that needs two.
qsizetype Fitting(const QString& text, qsizetype room)
{
    const qsizetype fits = std::min(room, text.size());
    return fits > 0 && text.at(fits - 1).isHighSurrogate() ? fits - 1 : fits;
}

bool IsHtmlCode(const QString& text)
{
    return QRegularExpression(QStringLiteral("^#[0-9A-Fa-f]{6}$")).match(text).hasMatch();
}

}  // namespace

class HostileInputTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AnsweredFeedback> feedback;
    testing::RecordingHelpService help;
    std::unique_ptr<frmHaupt> main;

    QLineEdit* Box(const char* name) const { return FindControl<QLineEdit>(main.get(), name); }

    void Paste(QLineEdit* box, const QString& text)
    {
        QGuiApplication::clipboard()->setText(text);
        box->setFocus();
        box->selectAll();
        QCOMPARE(QApplication::focusWidget(), box);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }

    // Dragged in from another program and let go over the box's right end.
    static void Drop(QLineEdit* box, const QString& text)
    {
        QMimeData data;
        data.setText(text);
        const QPoint at(box->width() - 2, box->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &move);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &drop);
    }

    // The three component boxes hold 0..255 in digits, equal to the stored components; the
    // preview shows them; "HTML-Code" builds the code of exactly these.
    void CheckOneConsistentColor()
    {
        const ColorState& state = main->Logic().State();
        const int stored[] = {state.Red, state.Green, state.Blue};
        for (int i = 0; i < 3; ++i) {
            const QString text = Box(kComponentBoxes[i])->text();
            QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]{1,3}$")).match(text).hasMatch(), qPrintable(text));
            QCOMPARE(text.toInt(), stored[i]);
        }
        QCOMPARE(FindControl(main.get(), "picColor")->palette().color(QPalette::Window),
                 QColor(state.Red, state.Green, state.Blue));
        const std::size_t messagesBefore = feedback->messages.size();
        QTest::mouseClick(FindControl<QPushButton>(main.get(), "cmdGetHTML"), Qt::LeftButton);
        QCOMPARE(feedback->messages.size(), messagesBefore);
        const QString code = QString::fromStdString(HtmlCodeOf(state.Red, state.Green, state.Blue));
        QCOMPARE(Box("txtHTML_Code")->text(), code);
        QCOMPARE(QString::fromStdString(main->Logic().State().HtmlCode), code);
        QVERIFY(main->isVisible());
    }

    static void AddPayloadRows(bool dropped)
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("componentText");  // for the three component boxes
        QTest::addColumn<bool>("componentMessage");
        for (const Payload& payload : Payloads()) {
            const ComponentOutcome outcome = dropped ? payload.dropped : payload.pasted;
            for (const char* box : {"txtRed", "txtGreen", "txtBlue", "txtHTML_Code"})
                QTest::addRow("%s into %s", payload.name, box)
                    << box << payload.text << outcome.text << outcome.message;
        }
    }

    // After the HTML box took hostile text: "RGB-Wert" converts it only when it is a code,
    // and otherwise says so and leaves the components alone.
    void CheckRgbWertOnHostileCode()
    {
        const QString text = Box("txtHTML_Code")->text();
        const ColorState before = main->Logic().State();
        feedback->messages.clear();
        QTest::mouseClick(FindControl<QPushButton>(main.get(), "cmdGetRGB"), Qt::LeftButton);
        if (IsHtmlCode(text)) {
            QVERIFY(feedback->messages.empty());
            QCOMPARE(QString::fromStdString(main->Logic().State().HtmlCode), text);
        } else {
            QCOMPARE(feedback->Prompts(), QStringList{kCodeMessage});
            QCOMPARE(main->Logic().State().Red, before.Red);
            QCOMPARE(main->Logic().State().Green, before.Green);
            QCOMPARE(main->Logic().State().Blue, before.Blue);
        }
    }

private slots:
    void init()
    {
        feedback = std::make_unique<AnsweredFeedback>();
        main = std::make_unique<frmHaupt>(help, frmHaupt::ModalWindows{});
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        // A color of its own, so that a box falling back to 0 is seen to change it.
        for (const char* box : kComponentBoxes) {
            Box(box)->selectAll();
            QTest::keyClicks(Box(box), "128");
        }
        QVERIFY(feedback->messages.empty());
    }
    void cleanup()
    {
        main.reset();
        feedback.reset();
        testing::FailIfAWindowIsLeftOpen();
    }

    void pastedTextEndsAsTheBoxRulesSay_data() { AddPayloadRows(false); }
    void pastedTextEndsAsTheBoxRulesSay()
    {
        QFETCH(QString, box);
        QFETCH(QString, payload);
        QFETCH(QString, componentText);
        QFETCH(bool, componentMessage);
        QLineEdit* target = Box(box.toLatin1());
        Paste(target, payload);
        if (box == QLatin1String("txtHTML_Code")) {
            // Seven characters at most, then the "#" put in front unless one came first.
            const QString text = target->text();
            QVERIFY2(text.startsWith(u'#'), qPrintable(text));
            const QString pasted = payload.startsWith(u'#') ? text : text.mid(1);
            QVERIFY(pasted.size() <= 7);
            QVERIFY(payload.startsWith(pasted));
            QCOMPARE(pasted.size(), Fitting(payload, 7));
            QVERIFY(feedback->messages.empty());
            QCOMPARE(feedback->beeps, 0);
            CheckRgbWertOnHostileCode();
        } else {
            QCOMPARE(target->text(), componentText);
            QCOMPARE(feedback->Prompts(), componentMessage ? QStringList{OutOfRangeMessage(box)} : QStringList{});
        }
        CheckOneConsistentColor();
    }

    void droppedTextEndsAsTheBoxRulesSay_data() { AddPayloadRows(true); }
    void droppedTextEndsAsTheBoxRulesSay()
    {
        QFETCH(QString, box);
        QFETCH(QString, payload);
        QFETCH(QString, componentText);
        QFETCH(bool, componentMessage);
        QLineEdit* target = Box(box.toLatin1());
        if (box == QLatin1String("txtHTML_Code")) {
            // A full box takes nothing; emptied, it keeps its "#" and takes six more.
            const QString full = target->text();
            Drop(target, payload);
            QCOMPARE(target->text(), full);
            target->selectAll();
            QTest::keyClick(target, Qt::Key_Delete);
            QCOMPARE(target->text(), QStringLiteral("#"));
            Drop(target, payload);
            const QString text = target->text();
            QVERIFY2(text.startsWith(u'#'), qPrintable(text));
            QVERIFY(text.size() <= 7);
            QCOMPARE(text.mid(1), payload.left(Fitting(payload, 6)));
            QVERIFY(feedback->messages.empty());
            CheckRgbWertOnHostileCode();
        } else {
            target->selectAll();
            QTest::keyClicks(target, "0");
            QCOMPARE(target->text(), QStringLiteral("0"));
            feedback->messages.clear();
            Drop(target, payload);
            QCOMPARE(target->text(), componentText);
            QCOMPARE(feedback->Prompts(), componentMessage ? QStringList{OutOfRangeMessage(box)} : QStringList{});
        }
        CheckOneConsistentColor();
    }

    // Pasting over the whole of a box that holds a longer text the program set may put in
    // only as many characters as the user could type there.
    // After a first paste the box holds "#" and seven pasted characters, eight that the
    // program set, its limit raised to keep them whole. What the user pastes over them
    // still gets only the room the limit of seven leaves.
    void pastingOverProgramTextKeepsTheTypingLimit_data()
    {
        QTest::addColumn<int>("pastes");
        QTest::addColumn<int>("selectFrom");  // then: from here to the end, -1 for nothing
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("expected");
        const QString full = QStringLiteral("#aaaaaaa");
        QTest::newRow("over all of it, once") << 1 << -1 << QString() << full;
        QTest::newRow("over all of it, five times") << 5 << -1 << QString() << full;
        QTest::newRow("over its last two") << 1 << 6 << QStringLiteral("bbbb") << QStringLiteral("#aaaaab");
        QTest::newRow("over its last one") << 1 << 7 << QStringLiteral("bbbb") << QStringLiteral("#aaaaaa");  // no room
    }
    void pastingOverProgramTextKeepsTheTypingLimit()
    {
        QFETCH(int, pastes);
        QFETCH(int, selectFrom);
        QFETCH(QString, then);
        QFETCH(QString, expected);
        QLineEdit* html = Box("txtHTML_Code");
        for (int i = 0; i < pastes; ++i) {
            Paste(html, QString(10000, u'a'));
            QCOMPARE(html->text(), QStringLiteral("#aaaaaaa"));
        }
        if (selectFrom >= 0) {
            QGuiApplication::clipboard()->setText(then);
            html->setSelection(selectFrom, int(html->text().size()) - selectFrom);
            QTest::keyClick(html, Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(html->text(), expected);
        QVERIFY(feedback->messages.empty());
        CheckOneConsistentColor();
    }

    // Releases that the window system reports far outside: X11 coordinates end at 16 bits,
    // Wayland's fixed-point ones at 24.
    void releasesFarOutsideTheGridPickAsThePaletteRuleSays_data()
    {
        QTest::addColumn<QPoint>("at");
        for (const int far : {32767, 8388607}) {
            const QByteArray size = QByteArray::number(far);
            QTest::newRow("left " + size) << QPoint(-far, 100);
            QTest::newRow("right " + size) << QPoint(far, 100);
            QTest::newRow("above " + size) << QPoint(100, -far);
            QTest::newRow("below " + size) << QPoint(100, far);
            QTest::newRow("above left " + size) << QPoint(-far, -far);
            QTest::newRow("above right " + size) << QPoint(far, -far);
            QTest::newRow("below left " + size) << QPoint(-far, far);
            QTest::newRow("below right " + size) << QPoint(far, far);
        }
    }
    void releasesFarOutsideTheGridPickAsThePaletteRuleSays()
    {
        QFETCH(QPoint, at);
        frmChooseColor2 palette(*main);
        palette.show();
        QVERIFY(QTest::qWaitForWindowExposed(&palette));
        QWidget* grid = FindControl(&palette, "picColor");
        QWindow* window = palette.windowHandle();
        QTest::mousePress(window, Qt::LeftButton, {}, grid->mapTo(&palette, grid->rect().center()));
        QTest::mouseMove(window, grid->mapTo(&palette, at));
        QTest::mouseRelease(window, Qt::LeftButton, {}, grid->mapTo(&palette, at));

        // What the palette rule gives there, then the component rule's ceiling of 255.
        const PaletteColor color = GetPaletteColorAt(PixelsToTwips(at.x()), PixelsToTwips(at.y()));
        QStringList prompts;
        if (color.Green > 255) prompts << OutOfRangeMessage(QStringLiteral("txtGreen"));
        if (color.Blue > 255) prompts << OutOfRangeMessage(QStringLiteral("txtBlue"));
        QCOMPARE(feedback->Prompts(), prompts);
        const std::int64_t shown[] = {color.Red, std::min<std::int64_t>(color.Green, 255),
                                      std::min<std::int64_t>(color.Blue, 255)};
        // A pick without messages is written once the main window is active again.
        for (int i = 0; i < 3; ++i) QTRY_COMPARE(Box(kComponentBoxes[i])->text(), QString::number(shown[i]));
        QVERIFY(!palette.isVisible());
        QCOMPARE(palette.result(), int(QDialog::Accepted));
        CheckOneConsistentColor();
    }

    void aboutWindowShowsOddFactsAsPlainText_data()
    {
        QTest::addColumn<QString>("value");     // the store's value name
        QTest::addColumn<QByteArray>("bytes");  // what the store holds; null: nothing at all
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        const QString os = QStringLiteral("ProductName"), owner = QStringLiteral("RegisteredOwner");
        QTest::newRow("OS missing") << os << QByteArray() << "lblOS" << QString();
        QTest::newRow("OS invalid UTF-8")
            << os << QByteArray("Debian \xFF\xC3\x28 12") << "lblOS" << QStringLiteral("Debian \uFFFD\uFFFD( 12");
        QTest::newRow("OS with a NUL inside")
            << os << QByteArray("Debian\0GNU/Linux 12", 19) << "lblOS" << QStringLiteral("Debian");
        QTest::newRow("OS of 255 bytes") << os << QByteArray(255, 'x') << "lblOS" << QString(255, u'x');
        QTest::newRow("OS of 255 bytes ending in ü") << os << QByteArray(253, 'x') + "\xC3\xBC"
                                                     << "lblOS" << QString(253, u'x') + u'ü';
        QTest::newRow("OS of 256 bytes") << os << QByteArray(256, 'x') << "lblOS" << QString();
        QTest::newRow("OS with tabs and line breaks") << os << QByteArray("  Debian\tGNU/Linux\n12\r\n  ") << "lblOS"
                                                      << QStringLiteral("Debian\tGNU/Linux\n12\r\n");
        QTest::newRow("owner with markup")
            << owner << QByteArray("<b>Ada</b> &amp; <img src=\"x\"><br>") << "lblBenutzername"
            << QStringLiteral("<b>Ada</b> &amp; <img src=\"x\"><br>");
        QTest::newRow("owner with a link") << owner << QByteArray("<a href=\"file:///etc\">Ada</a>")
                                           << "lblBenutzername" << QStringLiteral("<a href=\"file:///etc\">Ada</a>");
        QTest::newRow("owner of 1,000 characters") << owner << QByteArray(1000, 'A') << "lblBenutzername" << QString();
        QTest::newRow("owner of 127 ü and an a")
            << owner << QByteArray("\xC3\xBC").repeated(127) + 'a' << "lblBenutzername" << QString(127, u'ü') + u'a';
    }
    void aboutWindowShowsOddFactsAsPlainText()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, label);
        QFETCH(QString, shown);
        FakeFactsStore store;
        if (bytes.isNull())
            store.values.erase(value.toStdString());
        else
            store.values[value.toStdString()] = bytes.toStdString();
        FakeMemory memory;
        frmInfo about(main.get(), help, store, memory, QLocale(QLocale::German, QLocale::Germany));
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));

        const auto* caption = FindControl<QLabel>(&about, label.toLatin1());
        QCOMPARE(caption->text(), shown);
        QCOMPARE(caption->accessibleName(), shown);
        for (const QLabel* each : about.findChildren<QLabel*>())
            if (each->pixmap().isNull()) QCOMPARE(each->textFormat(), Qt::PlainText);
        // The facts beside it are untouched.
        if (value != QLatin1String("RegisteredOwner"))
            QCOMPARE(FindControl<QLabel>(&about, "lblBenutzername")->text(), QStringLiteral("Ada Lovelace"));
        QCOMPARE(FindControl<QLabel>(&about, "lblBenutzerfirma")->text(), QStringLiteral("Analytical Engines"));
        QCOMPARE(FindControl<QLabel>(&about, "lblTotalPhys")->text(), QStringLiteral("8.388.608 kB"));

        QTest::keyClick(about.windowHandle(), Qt::Key_Escape);
        QVERIFY(!about.isVisible());
        QVERIFY(feedback->messages.empty());
        QVERIFY(main->isVisible());
    }
};

QTEST_MAIN(HostileInputTest)
#include "HostileInputTest.moc"
