// Faults around the help, injected under the real main window with the real service and the
// real viewer: while each lasts, F1 and a right click bring no message of the program's own (a
// popup only where the help file is whole) and the main window goes on working; once it is
// gone, the next F1 shows the help again.
#include "platform/AppDirectory.h"
#include "platform/help/HelpPopup.h"
#include "platform/help/HelpSocket.h"
#include "platform/help/ViewerHelpService.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/frmHaupt.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <unistd.h>

#include <thread>

namespace chromvis {

namespace {

// Inject() makes each of these and Remove() undoes it, so a new one needs a case in both and a row
// in survivesAndRecovers_data(). If it spoils the help file, it also belongs in the condition for
// fileWhole.
enum class Fault {
    ViewerMissing,
    ViewerNotExecutable,
    FileMissing,
    FileUnreadable,
    FileDamaged,
    ViewerKilled,
    RuntimeUnusable
};

}  // namespace
}  // namespace chromvis

// Lets a QTest column hold a Fault. The macro specialises a template of Qt's and has to stand at
// global scope, which is why the namespace is closed above and opened again below.
Q_DECLARE_METATYPE(chromvis::Fault)

namespace chromvis {

class HelpFaultsTest : public QObject {
    Q_OBJECT

private:
    QString Path(const char* name) const { return m_directory->filePath(QString::fromLatin1(name)); }

    // Counts the trace lines that begin with `what`: "window 1\nwindow 4\n" gives 2 for "window",
    // as the empty piece after the last newline does not match. No trace file yet counts as 0, so
    // callers can poll this before a viewer has drawn.
    int TraceCount(const char* what) const
    {
        QFile file(Path("trace"));
        if (!file.open(QIODevice::ReadOnly)) return 0;
        int count = 0;
        for (const QByteArray& line : file.readAll().split('\n')) count += line.startsWith(what);
        return count;
    }

    void PressF1()
    {
        QLineEdit* red = testing::FindControl<QLineEdit>(m_window.get(), "txtRed");
        red->setFocus();
        QTest::keyClick(red, Qt::Key_F1);
    }

    // The conversion still works and nothing of the program's own was shown.
    void CheckMainWindowWorks()
    {
        QVERIFY(m_window->isVisible());
        QLineEdit* red = testing::FindControl<QLineEdit>(m_window.get(), "txtRed");
        // Typing replaces the selection, so the second check in a test does not append to the 200
        // left by the first. 200 is C8 in hexadecimal, hence #C80000 below.
        red->selectAll();
        QTest::keyClicks(red, QStringLiteral("200"));
        testing::Click(testing::FindControl(m_window.get(), "cmdGetHTML"));
        QCOMPARE(testing::FindControl<QLineEdit>(m_window.get(), "txtHTML_Code")->text(), QStringLiteral("#C80000"));
        QVERIFY2(m_feedback->messages.empty(), qPrintable(m_feedback->Prompts().join(u'|')));
    }

    void Inject(Fault fault)
    {
        switch (fault) {
        case Fault::ViewerMissing: QVERIFY(QFile::remove(Path("chromvis-help"))); break;
        case Fault::ViewerNotExecutable:
            QVERIFY(QFile::setPermissions(Path("chromvis-help"), QFile::ReadOwner | QFile::WriteOwner));
            break;
        case Fault::FileMissing: QVERIFY(QFile::remove(Path("chromvis.hlp"))); break;
        case Fault::FileUnreadable:
            // Root reads any file whatever its mode; a directory in its place it cannot read.
            QVERIFY(QFile::remove(Path("chromvis.hlp")));
            QVERIFY(QDir().mkdir(Path("chromvis.hlp")));
            break;
        // Keeps the first third, then puts four bytes that are not valid UTF-8, one of them a NUL,
        // and up to 100 bytes from the middle. A file of 9000 bytes becomes 3000 + 4 + 100 = 3104.
        // The explicit length 4 keeps the NUL from ending the array early.
        case Fault::FileDamaged: {
            QFile file(Path("chromvis.hlp"));
            QVERIFY(file.open(QIODevice::ReadWrite));
            const QByteArray bytes = file.readAll();
            file.resize(0);
            file.write(bytes.left(bytes.size() / 3) + QByteArray("\xFF\xFE\0\x01", 4) +
                       bytes.mid(bytes.size() / 2, 100));
            break;
        }
        case Fault::ViewerKilled: {
            // A viewer that has taken the connection and dies before it answers.
            PressF1();
            // The viewer has to be up and drawn before it is stopped, or the second F1 would find
            // no one to connect to.
            QTRY_COMPARE_WITH_TIMEOUT(TraceCount("window"), 1, 20000);
            QVERIFY(!m_viewers.empty());
            const pid_t viewer = pid_t(m_viewers.back());
            ::kill(viewer, SIGSTOP);
            // The kill comes from a thread of its own because this one is busy in PressF1()
            // meanwhile. Half the reply timeout places the death inside the wait for an answer,
            // before the service would give up by itself. A stopped process still holds its
            // listening socket, so the connection itself succeeds.
            std::thread killer([viewer] {
                std::this_thread::sleep_for(std::chrono::milliseconds(ViewerHelpService::kReplyTimeoutMs / 2));
                ::kill(viewer, SIGKILL);
            });
            PressF1();
            killer.join();
            break;
        }
        // Both variables name a regular file, below which no directory or socket can be made. The
        // last check makes sure that the service really is left without a socket path.
        case Fault::RuntimeUnusable: {
            // Neither the runtime directory nor Qt's fallback in the temporary directory can hold a socket.
            QFile file(Path("not-a-directory"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(file.fileName()));
            qputenv("TMPDIR", QFile::encodeName(file.fileName()));
            QVERIFY(RuntimeHelpSocketPath().isEmpty());
            break;
        }
        }
    }

    void Remove(Fault fault)
    {
        switch (fault) {
        case Fault::ViewerMissing:
            QVERIFY(QFile::copy(QStringLiteral(CHROMVIS_HELP_VIEWER), Path("chromvis-help")));
            break;
        case Fault::ViewerNotExecutable:
            QVERIFY(
                QFile::setPermissions(Path("chromvis-help"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            break;
        // The directory that stood in for the file goes first; from there on the repair is the
        // same as for a missing file.
        case Fault::FileUnreadable: QVERIFY(QDir().rmdir(Path("chromvis.hlp"))); [[fallthrough]];
        case Fault::FileMissing:
        case Fault::FileDamaged:
            // QFile::copy() does not overwrite, so a damaged file has to go first. The result is
            // not checked because for a missing file there is nothing to remove.
            QFile::remove(Path("chromvis.hlp"));
            QVERIFY(QFile::copy(QStringLiteral(CHROMVIS_SHIPPED_HELP_FILE), Path("chromvis.hlp")));
            break;
        case Fault::ViewerKilled: break;  // it is gone for good
        case Fault::RuntimeUnusable:
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
            qunsetenv("TMPDIR");
            break;
        }
    }

private slots:
    // Runs before each data row. The viewer and the help file are copied into a new directory, so
    // that a fault can delete or spoil them without touching the built ones, and the environment
    // is set before the service and the window exist.
    void init()
    {
        m_directory = std::make_unique<QTemporaryDir>();
        m_runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(m_directory->isValid() && m_runtime->isValid());
        QVERIFY(QFile::copy(QStringLiteral(CHROMVIS_HELP_VIEWER), Path("chromvis-help")));
        QVERIFY(QFile::copy(QStringLiteral(CHROMVIS_SHIPPED_HELP_FILE), Path("chromvis.hlp")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
        qputenv("CHROMVIS_HELP_TRACE", QFile::encodeName(Path("trace")));
        SetAppDirectory(m_directory->path() + u'/');

        // The real environment with two functions replaced: one finds the viewer in this row's
        // directory, the other starts it as usual but notes its process id, which the kill fault
        // and cleanup() need.
        ViewerHelpService::Environment environment = ViewerHelpService::RealEnvironment();
        environment.viewerProgram = [this] { return Path("chromvis-help"); };
        environment.startDetached = [this](const QString& program, const QStringList& arguments) {
            qint64 pid = 0;
            const bool started = QProcess::startDetached(program, arguments, {}, &pid);
            // Only a successful start is noted. An id of 0 in the list would make cleanup() send
            // SIGKILL to the test's own process group.
            if (started) m_viewers.push_back(pid);
            return started;
        };
        m_service = std::make_unique<ViewerHelpService>(environment);
        m_feedback = std::make_unique<testing::AnsweredFeedback>();
        m_window = std::make_unique<frmHaupt>(*m_service, frmHaupt::ModalWindows{});
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // The window goes before the service it was given by reference. The viewers are detached and
    // would outlive the test, so they are killed here, before their directories are deleted.
    void cleanup()
    {
        m_window.reset();
        m_feedback.reset();
        m_service.reset();
        for (const qint64 pid : m_viewers) ::kill(pid_t(pid), SIGKILL);
        m_viewers.clear();
        // Also unset here for a row that did not get as far as Remove(); otherwise the next init()
        // would try to create its temporary directories below a regular file.
        qunsetenv("TMPDIR");
        qunsetenv("CHROMVIS_HELP_TRACE");
        m_runtime.reset();
        m_directory.reset();
    }

    void survivesAndRecovers_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("viewer missing") << Fault::ViewerMissing;
        QTest::newRow("viewer not executable") << Fault::ViewerNotExecutable;
        QTest::newRow("help file missing") << Fault::FileMissing;
        QTest::newRow("help file unreadable") << Fault::FileUnreadable;
        QTest::newRow("help file damaged") << Fault::FileDamaged;
        QTest::newRow("viewer killed during a request") << Fault::ViewerKilled;
        QTest::newRow("runtime directory unusable") << Fault::RuntimeUnusable;
    }

    void survivesAndRecovers()
    {
        QFETCH(Fault, fault);
        Inject(fault);
        PressF1();
        testing::Click(testing::FindControl(m_window.get(), "lblRed"), Qt::RightButton);
        // The popup is expected under the viewer and runtime directory faults too, since it
        // depends on the help file alone.
        const bool fileWhole = fault != Fault::FileMissing && fault != Fault::FileUnreadable &&
                               fault != Fault::FileDamaged;
        HelpPopup* popup = m_service->Popup();
        // No popup object and a hidden one both count as no popup.
        QCOMPARE(popup && popup->isVisible(), fileWhole);
        if (popup) QTest::keyClick(popup, Qt::Key_Escape);
        CheckMainWindowWorks();

        Remove(fault);
        // Whatever the viewers started during the fault still draw, the next F1 is shown.
        QTest::qWait(500);
        // The trace keeps its lines over the whole row, so only growth proves a new window. After
        // the killed viewer it already holds at least one line, and a plain check for any window
        // would pass at once.
        const int windowsBefore = TraceCount("window");
        PressF1();
        QTRY_VERIFY_WITH_TIMEOUT(TraceCount("window") > windowsBefore, 20000);
        CheckMainWindowWorks();
    }

private:
    std::unique_ptr<QTemporaryDir> m_directory;
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<ViewerHelpService> m_service;
    // Collects the messages the program would show; CheckMainWindowWorks() requires that there are
    // none.
    std::unique_ptr<testing::AnsweredFeedback> m_feedback;
    std::unique_ptr<frmHaupt> m_window;
    // Process ids of the viewers started in this row, the newest last.
    std::vector<qint64> m_viewers;
};

}  // namespace chromvis

QTEST_MAIN(chromvis::HelpFaultsTest)
#include "HelpFaultsTest.moc"
