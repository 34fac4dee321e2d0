// The popups the program draws itself, through its help service, on Qt's offscreen platform:
// where they go, what closes them, what a screen reader finds, and what a help file that cannot
// give the text leaves behind (nothing).
#include "platform/ControlEvents.h"
#include "platform/Twips.h"
#include "platform/help/HelpPopup.h"
#include "platform/help/ViewerHelpService.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QWindow>

namespace chromvis {
namespace {

const char kHelpText[] =
    "@chromvis-help 1\n"
    "@contents\n"
    "<p>Start</p>\n"
    "@popup 6\n"
    "<p>Kurzhilfe zu Feld sechs.</p>\n"
    "@popup 7\n"
    "<p><b>Rotwert:</b> der <b>Rotanteil</b>.</p>\n"
    "@end\n";

// Counts the mouse presses and releases that reach a control.
class MouseCount : public QObject {
public:
    int presses = 0, releases = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        presses += event->type() == QEvent::MouseButtonPress;
        releases += event->type() == QEvent::MouseButtonRelease;
        return false;
    }
};

}  // namespace

class HelpPopupTest : public QObject {
    Q_OBJECT

    void WriteHelpFile(const QByteArray& bytes)
    {
        QFile out(m_file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }

    // The popup shown for `number` clicked at `at` in the label, or nullptr when none shows.
    HelpPopup* ShowPopup(int number, QPoint at = QPoint(7, 9))
    {
        m_service->ShowHelpPopup(m_label, at, number);
        HelpPopup* popup = m_service->Popup();
        return popup && popup->isVisible() ? popup : nullptr;
    }

private slots:
    void init()
    {
        m_directory = std::make_unique<QTemporaryDir>();
        QVERIFY(m_directory->isValid());
        m_file = m_directory->filePath(QStringLiteral("chromvis.hlp"));
        WriteHelpFile(kHelpText);
        ViewerHelpService::Environment environment = ViewerHelpService::RealEnvironment();
        environment.helpFilePath = [this] { return m_file; };
        environment.startDetached = [](const QString&, const QStringList&) { return false; };
        m_service = std::make_unique<ViewerHelpService>(environment);

        m_window = std::make_unique<QWidget>();
        m_window->setObjectName(QStringLiteral("frmHaupt"));
        m_window->resize(300, 200);
        m_label = new QLabel(QStringLiteral("Rotwert"), m_window.get());
        m_label->setGeometry(50, 40, 60, 20);
        m_box = new QLineEdit(m_window.get());
        m_box->setGeometry(50, 80, 60, 20);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_box->setFocus();
    }

    void cleanup()
    {
        m_service.reset();
        m_window.reset();
        m_directory.reset();
    }

    // A tool tip of the clicked control's window, with its top-left corner at the click.
    void showsTheTextAtTheClickAsAPopupOfTheWindow()
    {
        HelpPopup* popup = ShowPopup(6, QPoint(7, 9));
        QVERIFY(popup);
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        QVERIFY(popup->Text()->toPlainText().contains(QStringLiteral("Kurzhilfe zu Feld sechs.")));
        QCOMPARE(popup->pos(), m_label->mapToGlobal(QPoint(7, 9)));
        QCOMPARE(popup->windowType(), Qt::ToolTip);
        QCOMPARE(popup->parentWidget(), m_window.get());
        QCOMPARE(popup->windowHandle()->transientParent(), m_window->windowHandle());
        QVERIFY(!popup->isActiveWindow());

        // The next one replaces it, in the same frame.
        QCOMPARE(ShowPopup(7), popup);
        QVERIFY(popup->Text()->toPlainText().startsWith(QStringLiteral("Rotwert:")));
    }

    void staysOnTheScreen()
    {
        const QRect area = m_window->screen()->availableGeometry();
        HelpPopup* popup = ShowPopup(6, m_label->mapFromGlobal(area.bottomRight() - QPoint(2, 2)));
        QVERIFY(popup);
        QVERIFY2(area.contains(popup->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                       .arg(popup->x())
                                                                       .arg(popup->y())
                                                                       .arg(popup->width())
                                                                       .arg(popup->height())));
    }

    // The key or the click that closes the popup goes no further: the control beneath gets
    // neither the press nor its release, the focused box not the key.
    void closesOnAKeyOrAClickAnywhere_data()
    {
        QTest::addColumn<QString>("how");
        for (const char* how : {"key to the focused box", "click on the popup", "click on a control beneath",
                                "right click on a control beneath", "click in another window"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }

    void closesOnAKeyOrAClickAnywhere()
    {
        QFETCH(QString, how);
        QWidget other;
        other.resize(100, 100);
        other.move(400, 300);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        MouseCount counted;
        m_label->installEventFilter(&counted);

        HelpPopup* popup = ShowPopup(7);
        QVERIFY(popup);
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        if (how.startsWith(QLatin1String("key"))) {
            QTest::keyClick(m_box, Qt::Key_A);
            QCOMPARE(m_box->text(), QString());
        } else if (how == QLatin1String("click on the popup")) {
            QTest::mouseClick(popup->Text()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        } else if (how == QLatin1String("click in another window")) {
            QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
        } else {
            const Qt::MouseButton button = how.startsWith(QLatin1String("right")) ? Qt::RightButton : Qt::LeftButton;
            QTest::mouseClick(m_window->windowHandle(), button, {}, m_label->geometry().center());
        }
        QVERIFY(!popup->isVisible());
        QCOMPARE(counted.presses, 0);
        QCOMPARE(counted.releases, 0);

        // Then the window is the user's again.
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, m_label->geometry().center());
        QCOMPARE(counted.presses, 1);
        QCOMPARE(counted.releases, 1);
        QTest::keyClick(m_box, Qt::Key_B);
        QCOMPARE(m_box->text(), QStringLiteral("b"));
    }

    // A click outside the program closes the popup too. Under its grab the click comes to the
    // popup itself, wherever it lands, and goes no further; without a grab (none to take, or not
    // granted yet) it goes to the program beneath, which takes the focus from this one. Either
    // way the next click on the program is the user's again.
    void closesOnAClickOutsideTheProgram_data()
    {
        QTest::addColumn<bool>("underGrab");
        QTest::newRow("on the desktop, under the popup's grab") << true;
        QTest::newRow("on another program, which takes the focus") << false;
    }

    void closesOnAClickOutsideTheProgram()
    {
        QFETCH(bool, underGrab);
        MouseCount counted;
        m_label->installEventFilter(&counted);
        HelpPopup* popup = ShowPopup(7);
        QVERIFY(popup);
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        if (underGrab) {
            // A point of the screen that no window of the program covers.
            const QRect area = m_window->screen()->geometry();
            const QPoint outside = area.bottomRight() - QPoint(5, 5);
            QVERIFY(!m_window->frameGeometry().contains(outside) && !popup->frameGeometry().contains(outside));
            QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {}, popup->mapFromGlobal(outside));
        } else {
            // As the toolkit tells it when the window system moves the focus to another program.
            emit qApp->applicationStateChanged(Qt::ApplicationInactive);
        }
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(counted.presses, 0);

        if (!underGrab) emit qApp->applicationStateChanged(Qt::ApplicationActive);
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, m_label->geometry().center());
        QCOMPARE(counted.presses, 1);
        QCOMPARE(counted.releases, 1);
        QVERIFY(!popup->isVisible());
    }

    // A right click on the label shows its popup, as the main window wires it; the second click
    // of a double click closes it, and the press Qt repeats for the double click does not show it
    // again. Only a click on the same point sooner than any hand clicks twice (Orca clicking
    // again, unsure whether its first click happened) leaves it open.
    void aSecondClickClosesItUnlessItRepeatsTheFirst_data()
    {
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<bool>("open");
        QTest::newRow("at once, as Orca repeats it") << 0 << true;
        QTest::newRow("a double click's second click") << 150 << false;
        QTest::newRow("a click a second later") << 1000 << false;
    }

    void aSecondClickClosesItUnlessItRepeatsTheFirst()
    {
        QFETCH(int, afterMs);
        QFETCH(bool, open);
        ControlEvents::Of(m_label).MouseDown = [this](const MouseArgs& args) {
            if (args.button == 2) m_service->ShowHelpPopup(m_label, TwipsToPixels(QPointF(args.x, args.y)), 7);
        };
        const QPoint at = m_label->mapTo(m_window.get(), QPoint(7, 9));
        QTest::mouseClick(m_window->windowHandle(), Qt::RightButton, {}, at);
        HelpPopup* popup = m_service->Popup();
        QVERIFY(popup && popup->isVisible());
        // The second click as the toolkit delivers it: a press, within the double-click interval
        // the same press once more as a double click, and the release.
        QTest::qWait(afterMs);
        const QPoint local(7, 9);
        const QPoint global = m_label->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::RightButton, Qt::RightButton, {});
        QMouseEvent again(QEvent::MouseButtonDblClick, local, global, Qt::RightButton, Qt::RightButton, {});
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::RightButton, {}, {});
        QApplication::sendEvent(m_label, &press);
        if (afterMs < QGuiApplication::styleHints()->mouseDoubleClickInterval())
            QApplication::sendEvent(m_label, &again);
        QApplication::sendEvent(m_label, &release);
        QCOMPARE(popup->isVisible(), open);
        QTest::qWait(10);  // nothing queued opens it again
        QCOMPARE(popup->isVisible(), open);
    }

    // A screen reader finds one of the application's windows, a tool tip named after the
    // control, and reads its text whole: the text has no name to be read in its place.
    void isAToolTipNamedAfterItsControl()
    {
        HelpPopup* popup = ShowPopup(7);
        QVERIFY(popup);
        QAccessibleInterface* tip = QAccessible::queryAccessibleInterface(popup);
        QVERIFY(tip);
        QCOMPARE(tip->role(), QAccessible::ToolTip);
        QCOMPARE(tip->text(QAccessible::Name), QStringLiteral("Rotwert"));
        QCOMPARE(tip->parent(), QAccessible::queryAccessibleInterface(qApp));
        QAccessibleInterface* text = QAccessible::queryAccessibleInterface(popup->Text());
        QVERIFY(text && text->textInterface());
        QCOMPARE(text->text(QAccessible::Name), QString());
        QCOMPARE(text->textInterface()->text(0, text->textInterface()->characterCount()),
                 QStringLiteral("Rotwert: der Rotanteil."));

        QTest::keyClick(popup, Qt::Key_Escape);
        QVERIFY(ShowPopup(6));  // no bold words
        QCOMPARE(tip->text(QAccessible::Name), QStringLiteral("Kurzhilfe"));
    }

    // Where the file cannot give the popup's text the program shows nothing of its own; the file
    // is read anew each time, so the repaired one shows at the next click.
    void aFileWithoutTheTextShowsNothing_data()
    {
        QTest::addColumn<QByteArray>("content");  // null: no file at all
        QTest::addColumn<int>("number");
        QTest::newRow("missing") << QByteArray() << 6;
        QTest::newRow("empty") << QByteArray("") << 6;
        QTest::newRow("not a help file") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11) << 6;
        QTest::newRow("popup section damaged")
            << QByteArray(kHelpText).replace("Kurzhilfe zu", "Kurzhilfe \x01 zu") << 6;
        QTest::newRow("no such popup") << QByteArray(kHelpText) << 8;
    }

    void aFileWithoutTheTextShowsNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, number);
        if (content.isNull()) {
            QVERIFY(QFile::remove(m_file));
        } else {
            WriteHelpFile(content);
        }
        const QWidgetList windowsBefore = QApplication::topLevelWidgets();
        QVERIFY(!ShowPopup(number));
        QCOMPARE(QApplication::topLevelWidgets(), windowsBefore);

        WriteHelpFile(QByteArray(kHelpText).replace("@end\n", "@popup 8\n<p>Acht.</p>\n@end\n"));
        HelpPopup* popup = ShowPopup(number);
        QVERIFY(popup);
        QVERIFY(!popup->Text()->toPlainText().isEmpty());
    }

private:
    std::unique_ptr<QTemporaryDir> m_directory;
    QString m_file;
    std::unique_ptr<ViewerHelpService> m_service;
    std::unique_ptr<QWidget> m_window;
    QLabel* m_label = nullptr;
    QLineEdit* m_box = nullptr;
};

}  // namespace chromvis

QTEST_MAIN(chromvis::HelpPopupTest)
#include "HelpPopupTest.moc"
