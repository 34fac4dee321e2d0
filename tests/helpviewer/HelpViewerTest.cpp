// The viewer on Qt's offscreen platform: a topic renders and its links work, a bad file is
// reported in the window, a second viewer hands its request to the first instead of opening
// another window, and a screen reader finds the page's lines, its links and each new page.
#include "helpviewer/HelpViewer.h"

#include "helpviewer/HelpBrowserAccessible.h"
#include "helpviewer/HelpPages.h"
#include "helpviewer/HelpWindow.h"
#include "platform/help/HelpRequest.h"
#include "tests/platform/help/FifoWatch.h"
#include "tests/platform/help/HelpRequests.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <algorithm>
#include <vector>

namespace chromvis {

namespace {

using testing::Contents;
using testing::Topic;

const char kHelpText[] =
    "@chromvis-help 1\n"
    "@title Testhilfe\n"
    "@contents\n"
    "<p>Start</p>\n"
    "@topic 1 Erstes Thema\n"
    "<p>Text des ersten Themas. <a href=\"topic:4\">Zu den Fragen</a></p>\n"
    "@topic 2 Zweites Thema\n"
    "<p>Text des zweiten Themas. <a href=\"#unten\">Nach unten</a></p>\n"
    "<h2><a name=\"unten\"></a>Unten</h2>\n"
    "<p>Ende.</p>\n"
    "@topic 4 Fragen\n"
    "<p><a href=\"topic:2\">Zum zweiten Thema, ein Verweis quer über die ganze Zeile</a></p>\n"
    "<p>Antworten auf Fragen.</p>\n"
    "@popup 6\n"
    "<p>Kurzhilfe zu Feld sechs.</p>\n"
    "@end\n";

// Clicks the middle of the first occurrence of `text` in the browser.
void ClickText(QTextBrowser* browser, const QString& text)
{
    // find() gives a null cursor when the text is not on the page. QVERIFY2 then records the
    // failure and returns from this helper without clicking.
    const QTextCursor found = browser->document()->find(text);
    QVERIFY2(!found.isNull(), qPrintable(text));
    QTextCursor middle(browser->document());
    // Aims at the middle character, well inside the link: for a match from position 100 to 113 the
    // cursor goes to 106. cursorRect() answers in viewport coordinates, which is why the click
    // below goes to the viewport and not to the browser.
    middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
    const QPoint point = browser->cursorRect(middle).center();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, point);
}

// The interfaces whose focus the viewer tells, as the bridge to a screen reader gets them.
struct ToldFocus {
    QAccessible::Role role;
    QString name;
    QAccessible::Id id;
    bool focused;
};

class FocusRecorder {
public:
    FocusRecorder()
    {
        WatchHelpPageFocus([this](QAccessibleInterface* iface) {
            told.push_back({iface->role(), iface->text(QAccessible::Name), QAccessible::uniqueId(iface),
                            bool(iface->state().focused)});
        });
    }
    ~FocusRecorder() { WatchHelpPageFocus(nullptr); }
    std::vector<ToldFocus> told;
};

QPoint PointOf(QTextBrowser* browser, const QString& text, int offsetInText)
{
    const QTextCursor found = browser->document()->find(text);
    if (found.isNull()) return {};
    QTextCursor at(browser->document());
    at.setPosition(found.selectionStart() + offsetInText);
    return browser->cursorRect(at).center();
}

// Reads the trace the viewer processes write, one line per window drawn. A file that does not
// exist yet gives an empty list, so callers can poll this before the first viewer has written.
QStringList TraceLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Cuts at the last space, so a line made of "window 1", a space and a time comes back as
        // "window 1".
        if (!line.isEmpty()) lines << QString::fromUtf8(line.left(line.lastIndexOf(' ')));  // without the time
    }
    return lines;
}

}  // namespace

class HelpViewerTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and data row. The file is written afresh because
    // one test edits it, while the directory lasts as long as the test object.
    void init()
    {
        QVERIFY(m_directory.isValid());
        m_file = m_directory.filePath(QStringLiteral("chromvis.hlp"));
        QFile out(m_file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(kHelpText);
    }

    void rendersTopicAndFollowsLinks()
    {
        HelpViewer viewer(0);
        viewer.Handle(Topic(m_file, 1));
        HelpWindow* window = viewer.Window();
        HelpBrowser* browser = window->Browser();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        QVERIFY(browser->toPlainText().contains(QStringLiteral("Erstes Thema")));
        QVERIFY(browser->toPlainText().contains(QStringLiteral("Text des ersten Themas.")));
        // The window title joins the @title of the file and the title of the topic.
        QCOMPARE(window->windowTitle(), QStringLiteral("Testhilfe – Erstes Thema"));

        ClickText(browser, QStringLiteral("Zu den Fragen"));
        QCOMPARE(browser->source(), HelpTopicUrl(4));
        QVERIFY(browser->toPlainText().contains(QStringLiteral("Antworten auf Fragen.")));

        browser->backward();
        QVERIFY(browser->toPlainText().contains(QStringLiteral("Text des ersten Themas.")));

        // A later request lands in the same window.
        viewer.Handle(Topic(m_file, 2));
        // Comparing the pointers shows that the window was reused and not replaced by a new one.
        QCOMPARE(viewer.Window(), window);
        QVERIFY(browser->toPlainText().contains(QStringLiteral("Text des zweiten Themas.")));
    }

    void pageTextHasLayoutLinesAndLinksAsHyperlinks()
    {
        HelpViewer viewer(0);
        viewer.Handle(Topic(m_file, 1));
        HelpBrowser* browser = viewer.Window()->Browser();
        QVERIFY(QTest::qWaitForWindowExposed(viewer.Window()));
        // A paragraph too long for one line of the window.
        browser->setHtml(QStringLiteral("<h1>Titel</h1><p>%1<a href=\"topic:4\">Zu den Fragen</a></p>")
                             .arg(QStringLiteral("Ein Satz, der sich wiederholt. ").repeated(40)));
        QCoreApplication::processEvents();

        QAccessibleInterface* page = QAccessible::queryAccessibleInterface(browser);
        QVERIFY(page);
        QAccessibleTextInterface* text = page->textInterface();
        QVERIFY(text);
        QVERIFY(page->state().readOnly);
        QVERIFY(page->state().multiLine);
        const QString all = text->text(0, text->characterCount());
        QCOMPARE(all, browser->toPlainText());

        // Lines are the window's lines: the heading alone, then the paragraph in pieces that
        // follow each other without a gap, each one that textAfterOffset gives.
        int start = -1, end = -1;
        QCOMPARE(text->textAtOffset(0, QAccessible::LineBoundary, &start, &end), QStringLiteral("Titel\n"));
        QStringList lines;
        int offset = end;
        while (offset < text->characterCount()) {
            int lineStart = -1, lineEnd = -1;
            lines << text->textAtOffset(offset, QAccessible::LineBoundary, &lineStart, &lineEnd);
            QCOMPARE(lineStart, offset);
            QVERIFY(lineEnd > lineStart);
            int nextStart = -1, nextEnd = -1;
            const QString next = text->textAfterOffset(offset, QAccessible::LineBoundary, &nextStart, &nextEnd);
            if (lineEnd < text->characterCount()) QCOMPARE(nextStart, lineEnd);
            if (lineEnd < text->characterCount()) {
                int backStart = -1, backEnd = -1;
                QCOMPARE(text->textBeforeOffset(lineEnd, QAccessible::LineBoundary, &backStart, &backEnd),
                         lines.last());
                QCOMPARE(backStart, lineStart);
            }
            offset = lineEnd;
        }
        QVERIFY2(lines.size() > 3, qPrintable(lines.join(u'|')));
        QCOMPARE(QStringLiteral("Titel\n") + lines.join(QString()), all);
        // One run without attributes over the whole text.
        QCOMPARE((std::pair{start, end}), (std::pair{0, 6}));
        int runStart = -1, runEnd = -1;
        text->attributes(10, &runStart, &runEnd);
        QCOMPARE((std::pair{runStart, runEnd}), (std::pair{0, text->characterCount()}));

        // The link: a child of role link, named by its text, a hyperlink over that text.
        QCOMPARE(page->childCount(), 1);
        QAccessibleInterface* link = page->child(0);
        QCOMPARE(link->role(), QAccessible::Link);
        QCOMPARE(link->text(QAccessible::Name), QStringLiteral("Zu den Fragen"));
        QAccessibleHyperlinkInterface* hyperlink = link->hyperlinkInterface();
        QVERIFY(hyperlink);
        QCOMPARE(hyperlink->anchorTarget(), QStringLiteral("topic:4"));
        QCOMPARE(text->text(hyperlink->startIndex(), hyperlink->endIndex()), QStringLiteral("Zu den Fragen"));
        QCOMPARE(link->parent(), page);
        // Where the link is drawn, for a click on it.
        QVERIFY(!link->rect().isEmpty());
        QCOMPARE(browser->anchorAt(browser->viewport()->mapFromGlobal(link->rect().center())),
                 QStringLiteral("topic:4"));

        // Its press action follows it.
        QVERIFY(link->actionInterface());
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(browser->source(), HelpTopicUrl(4));
    }

    // Without a screen reader the arrow keys scroll as before; with one they move a caret that
    // is told, line by line.
    void caretOnlyWithAScreenReader_data()
    {
        QTest::addColumn<bool>("screenReader");
        QTest::newRow("none") << false;
        QTest::newRow("Orca") << true;
    }

    void caretOnlyWithAScreenReader()
    {
        QFETCH(bool, screenReader);
        HelpViewer viewer(0);
        QAccessible::setActive(screenReader);
        viewer.Handle(Topic(m_file, 1));
        HelpBrowser* browser = viewer.Window()->Browser();
        QVERIFY(QTest::qWaitForWindowActive(viewer.Window()));
        browser->setFocus();
        QTRY_VERIFY(browser->hasFocus());
        QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(browser)->textInterface();
        QCOMPARE(text->cursorPosition(), 0);
        QTest::keyClick(browser, Qt::Key_Down);
        QAccessible::setActive(false);
        // The caret is on the second line, where a screen reader reads on.
        int start = -1, end = -1;
        text->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
        QCOMPARE(text->cursorPosition(), screenReader ? end : 0);
    }

    void focusedLinkIsToldAndEachPageIsANewObjectWithItsTitle()
    {
        HelpViewer viewer(0);
        QAccessible::setActive(true);
        viewer.Handle(Topic(m_file, 1));
        HelpBrowser* browser = viewer.Window()->Browser();
        QVERIFY(QTest::qWaitForWindowActive(viewer.Window()));
        browser->setFocus();
        QTRY_VERIFY(browser->hasFocus());
        QCoreApplication::processEvents();
        const QAccessible::Id firstPage = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(browser));
        FocusRecorder recorder;

        QTest::keyClick(browser, Qt::Key_Tab);
        std::vector<ToldFocus> focus = recorder.told;
        QVERIFY(!focus.empty());
        QCOMPARE(focus.back().role, QAccessible::Link);
        QCOMPARE(focus.back().name, QStringLiteral("Zu den Fragen"));
        QVERIFY(focus.back().focused);
        // The link's focus shows as a selection, which is not one the user made.
        QCOMPARE(QAccessible::queryAccessibleInterface(browser)->textInterface()->selectionCount(), 0);

        // Also what the page says of its focus when asked.
        QAccessibleInterface* focusChild = QAccessible::queryAccessibleInterface(browser)->focusChild();
        QVERIFY(focusChild);
        QCOMPARE(focusChild->text(QAccessible::Name), QStringLiteral("Zu den Fragen"));

        recorder.told.clear();
        QTest::keyClick(browser, Qt::Key_Return);
        QTRY_VERIFY(!recorder.told.empty());
        QCOMPARE(browser->source(), HelpTopicUrl(4));
        focus = recorder.told;
        QCOMPARE(focus.back().name, QStringLiteral("Testhilfe – Fragen"));
        QCOMPARE(focus.back().role, QAccessible::EditableText);
        QVERIFY(focus.back().id != firstPage);
        QCOMPARE(viewer.Window()->windowTitle(), QStringLiteral("Testhilfe – Fragen"));

        // Back: the earlier page again, as a new object, and the link it left from has the focus.
        recorder.told.clear();
        QTest::keySequence(viewer.Window(), QKeySequence::Back);
        QTRY_VERIFY(!recorder.told.empty());
        QCOMPARE(browser->source(), HelpTopicUrl(1));
        QAccessibleInterface* page = QAccessible::queryAccessibleInterface(browser);
        QCOMPARE(page->text(QAccessible::Name), QStringLiteral("Testhilfe – Erstes Thema"));
        QVERIFY(QAccessible::uniqueId(page) != firstPage && QAccessible::uniqueId(page) != focus.back().id);
        // A screen reader says the new page, an ancestor it has not presented, with the link.
        QVERIFY(page->focusChild());
        QCOMPARE(recorder.told.back().name, QStringLiteral("Zu den Fragen"));
        QCOMPARE(page->indexOfChild(page->focusChild()), 0);
        QAccessible::setActive(false);
    }

    // A link to a place on the same page: the caret goes there, and the page is told anew, so
    // that a screen reader says where the user is and reads on from there.
    void linkOnThePageMovesTheCaretThere()
    {
        HelpViewer viewer(0);
        QAccessible::setActive(true);
        viewer.Handle(Topic(m_file, 2));
        HelpBrowser* browser = viewer.Window()->Browser();
        QVERIFY(QTest::qWaitForWindowActive(viewer.Window()));
        browser->setFocus();
        QTRY_VERIFY(browser->hasFocus());
        QCoreApplication::processEvents();
        const QAccessible::Id before = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(browser));
        FocusRecorder recorder;
        QTest::keyClick(browser, Qt::Key_Tab);
        QCOMPARE(recorder.told.back().name, QStringLiteral("Nach unten"));
        recorder.told.clear();
        QTest::keyClick(browser, Qt::Key_Return);
        QTRY_VERIFY(!recorder.told.empty());
        QAccessible::setActive(false);
        QCOMPARE(browser->source().fragment(), QStringLiteral("unten"));
        QAccessibleInterface* page = QAccessible::queryAccessibleInterface(browser);
        QCOMPARE(recorder.told.back().id, QAccessible::uniqueId(page));
        QVERIFY(QAccessible::uniqueId(page) != before);
        QCOMPARE(recorder.told.back().name, QStringLiteral("Testhilfe – Zweites Thema"));
        int start = -1, end = -1;
        QCOMPARE(page->textInterface()->textAtOffset(-2, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("Unten\n"));
    }

    // A screen reader's click: the pointer moves a little between press and release, and the
    // click may come twice, the second on the page the first one opened.
    void clickThatMovesFollowsTheLinkOnce()
    {
        HelpViewer viewer(0);
        viewer.Handle(Topic(m_file, 1));
        HelpBrowser* browser = viewer.Window()->Browser();
        QVERIFY(QTest::qWaitForWindowActive(viewer.Window()));
        browser->setFocus();
        QTRY_VERIFY(browser->hasFocus());
        const QPoint press = PointOf(browser, QStringLiteral("Zu den Fragen"), 5);
        const QPoint release = PointOf(browser, QStringLiteral("Zu den Fragen"), 8);
        QVERIFY(!press.isNull() && press != release);
        QTest::mousePress(browser->viewport(), Qt::LeftButton, {}, press);
        QTest::mouseMove(browser->viewport(), release);
        FocusRecorder recorder;
        const QAccessible::Id before = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(browser));
        QTest::mouseRelease(browser->viewport(), Qt::LeftButton, {}, release);
        QCOMPARE(browser->source(), HelpTopicUrl(4));

        // The second click lands on the new page's link, at once: the second half of a double
        // click, not a click of its own.
        QCOMPARE(browser->anchorAt(release + QPoint(1, 0)), QStringLiteral("topic:2"));
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, release + QPoint(1, 0));
        QCOMPARE(browser->source(), HelpTopicUrl(4));
        // The new page is told a while later, as a new object.
        QVERIFY(recorder.told.empty());
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.told.empty(), 5 * HelpBrowser::kClickedPageTellMs);
        QCOMPARE(recorder.told.back().name, QStringLiteral("Testhilfe – Fragen"));
        QVERIFY(recorder.told.back().id != before);
        // A click of its own follows it.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, release + QPoint(1, 0));
        QCOMPARE(browser->source(), HelpTopicUrl(2));
    }

    void showsAnEditedFileOnTheNextRequest()
    {
        HelpViewer viewer(0);
        viewer.Handle(Topic(m_file, 2));
        QFile out(m_file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(kHelpText).replace("zweiten Themas", "geänderten Themas"));
        // Closing flushes the buffered text; without it the next request could read a file that is
        // still empty.
        out.close();

        // Asks for the same topic again, so only the change in the file can make the page differ.
        viewer.Handle(Topic(m_file, 2));
        QVERIFY(viewer.Window()->Browser()->toPlainText().contains(QStringLiteral("geänderten Themas")));
    }

    void unreadableFileIsReportedInGerman_data()
    {
        QTest::addColumn<QByteArray>("content");  // empty name: no file at all
        // A default QByteArray is null, while QByteArray("") is empty but not null. The test tells
        // the two rows apart by isNull(), so they must not be merged.
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("empty") << QByteArray("");
        // The length is given because the data holds NUL bytes: eight bytes of signature and three
        // NULs make 11.
        QTest::newRow("not a help file") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11);
    }

    void unreadableFileIsReportedInGerman()
    {
        QFETCH(QByteArray, content);
        // The row name becomes the file name, so rows do not share a file and the path of the
        // "missing" row stays free.
        const QString path = m_directory.filePath(QString::fromLatin1(QTest::currentDataTag()) +
                                                  QStringLiteral(".hlp"));
        if (!content.isNull()) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        HelpViewer viewer(0);

        viewer.Handle(Contents(path));
        QVERIFY(viewer.Window()->isVisible());
        const QString expected = QStringLiteral("Die Hilfedatei „%1“ konnte nicht gelesen werden.").arg(path);
        QVERIFY2(viewer.Window()->Browser()->toPlainText().contains(expected),
                 qPrintable(viewer.Window()->Browser()->toPlainText()));
    }

    // A FIFO in the file's place, with no writer, is refused at once, as a missing file is: the
    // viewer waited in its open for ever and never showed its window.
    void fileThatIsNoRegularFileIsRefusedAtOnce()
    {
        const QString path = m_directory.filePath(QStringLiteral("pipe.hlp"));
        const FifoWatch fifo(QFile::encodeName(path).toStdString());
        QVERIFY(fifo.Made());
        HelpViewer viewer(0);

        viewer.Handle(Topic(path, 1));
        QVERIFY2(!fifo.Released(), "the viewer waited for a writer of the FIFO");
        QVERIFY(viewer.Window()->isVisible());
        QCOMPARE(viewer.Window()->windowTitle(), QStringLiteral("Hilfe nicht verfügbar"));
        const QString text = viewer.Window()->Browser()->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("Die Hilfedatei „%1“ konnte nicht gelesen werden.").arg(path)),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("keine gewöhnliche Datei")), qPrintable(text));
    }

    // Also in a runtime directory too deep for a socket address of its own, as in a build tree
    // far down: each F1 would start one more viewer that found its socket taken.
    void secondViewerHandsOverAndEnds_data()
    {
        QTest::addColumn<QString>("below");
        QTest::newRow("runtime directory") << QString();
        QTest::newRow("deep runtime directory")
            << QStringLiteral("a-directory-name-of-some-length/and-another-one-below-it/and-a-third-one-still-deeper");
    }

    void secondViewerHandsOverAndEnds()
    {
        QFETCH(QString, below);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QTemporaryDir top;
        QVERIFY(top.isValid());
        const QString runtimePath = below.isEmpty() ? top.path() : top.filePath(below);
        QVERIFY(QDir().mkpath(runtimePath));
        QFile::setPermissions(runtimePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString socketPath = QFile::decodeName(
            HelpSocketPath(QFile::encodeName(runtimePath).toStdString(), "offscreen").c_str());
        const ReachableSocketPath reachable(QFile::encodeName(socketPath).toStdString());
        QVERIFY(!reachable.Path().empty());
        const QString trace = top.filePath(QStringLiteral("trace"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimePath);
        environment.insert(QStringLiteral("CHROMVIS_HELP_TRACE"), trace);

        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(QStringLiteral(CHROMVIS_HELP_VIEWER), {QStringLiteral("--topic"), QStringLiteral("1"), m_file});
        QVERIFY(first.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(TraceLines(trace), QStringList{QStringLiteral("window 1")}, 20000);

        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(CHROMVIS_HELP_VIEWER), {QStringLiteral("--topic"), QStringLiteral("4"), m_file});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(TraceLines(trace).size(), 2, 20000);
        QCOMPARE(TraceLines(trace).last(), QStringLiteral("window 4"));

        // Garbage on the socket is dropped; the viewer goes on answering.
        for (const QByteArray& junk : {QByteArray("HALLO\n", 7), QByteArray(64 * 1024, 'x'),
                                       QByteArray("--topic\0"
                                                  "99999\0/x\0\0",
                                                  18),
                                       QByteArray("\0", 1)}) {
            QLocalSocket socket;
            socket.connectToServer(QFile::decodeName(reachable.Path().c_str()));
            QVERIFY(socket.waitForConnected(2000));
            socket.write(junk);
            socket.waitForBytesWritten(2000);
            socket.waitForReadyRead(300);
            QVERIFY(!socket.readAll().startsWith("OK"));
        }
        QVERIFY(SendHelpRequest(socketPath.toStdString(), Topic(m_file, 2), 2000, 5000));
        QTRY_COMPARE_WITH_TIMEOUT(TraceLines(trace).size(), 3, 20000);
        QCOMPARE(TraceLines(trace).last(), QStringLiteral("window 2"));
        QCOMPARE(first.state(), QProcess::Running);

        first.kill();
        first.waitForFinished();
    }

private:
    QTemporaryDir m_directory;
    QString m_file;
};

}  // namespace chromvis

// The test class is declared in a .cpp file, so the moc output has to be included below for its
// meta-object to be defined.
QTEST_MAIN(chromvis::HelpViewerTest)
#include "HelpViewerTest.moc"
