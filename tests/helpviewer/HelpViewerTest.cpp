// The viewer on Qt's offscreen platform: a topic renders and its links work, a bad file is
// reported in the window, and a second viewer hands its request to the first instead of
// opening another window.
#include "helpviewer/HelpViewer.h"

#include "helpviewer/HelpPages.h"
#include "helpviewer/HelpWindow.h"
#include "platform/help/HelpRequest.h"
#include "tests/platform/help/FifoWatch.h"
#include "tests/platform/help/HelpRequests.h"

#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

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
    "<p>Text des zweiten Themas.</p>\n"
    "@topic 4 Fragen\n"
    "<p>Antworten auf Fragen.</p>\n"
    "@popup 6\n"
    "<p>Kurzhilfe zu Feld sechs.</p>\n"
    "@end\n";

// Clicks the middle of the first occurrence of `text` in the browser.
void ClickText(QTextBrowser* browser, const QString& text)
{
    const QTextCursor found = browser->document()->find(text);
    QVERIFY2(!found.isNull(), qPrintable(text));
    QTextCursor middle(browser->document());
    middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
    const QPoint point = browser->cursorRect(middle).center();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, point);
}

QStringList TraceLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty()) lines << QString::fromUtf8(line.left(line.lastIndexOf(' ')));  // without the time
    }
    return lines;
}

}  // namespace

class HelpViewerTest : public QObject {
    Q_OBJECT

private slots:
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
        QCOMPARE(window->windowTitle(), QStringLiteral("Testhilfe – Erstes Thema"));

        ClickText(browser, QStringLiteral("Zu den Fragen"));
        QCOMPARE(browser->source(), HelpTopicUrl(4));
        QVERIFY(browser->toPlainText().contains(QStringLiteral("Antworten auf Fragen.")));

        browser->backward();
        QVERIFY(browser->toPlainText().contains(QStringLiteral("Text des ersten Themas.")));

        // A later request lands in the same window.
        viewer.Handle(Topic(m_file, 2));
        QCOMPARE(viewer.Window(), window);
        QVERIFY(browser->toPlainText().contains(QStringLiteral("Text des zweiten Themas.")));
    }

    void showsAnEditedFileOnTheNextRequest()
    {
        HelpViewer viewer(0);
        viewer.Handle(Topic(m_file, 2));
        QFile out(m_file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(kHelpText).replace("zweiten Themas", "geänderten Themas"));
        out.close();

        viewer.Handle(Topic(m_file, 2));
        QVERIFY(viewer.Window()->Browser()->toPlainText().contains(QStringLiteral("geänderten Themas")));
    }

    void unreadableFileIsReportedInGerman_data()
    {
        QTest::addColumn<QByteArray>("content");  // empty name: no file at all
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("not a help file") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11);
    }

    void unreadableFileIsReportedInGerman()
    {
        QFETCH(QByteArray, content);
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

    void secondViewerHandsOverAndEnds()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        const QString socketPath = runtime.filePath(QStringLiteral("chromvis-help-offscreen"));
        const QString trace = m_directory.filePath(QStringLiteral("trace"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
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
            socket.connectToServer(socketPath);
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

QTEST_MAIN(chromvis::HelpViewerTest)
#include "HelpViewerTest.moc"
