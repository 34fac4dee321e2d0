// The program's help service against a recording environment and against a viewer's request
// server in a thread.
#include "platform/help/ViewerHelpService.h"

#include "helpviewer/HelpRequestServer.h"
#include "platform/AppDirectory.h"
#include "platform/help/HelpSocket.h"
#include "tests/platform/help/HelpRequests.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace chromvis {
namespace {

using testing::Contents;
using testing::Topic;

// Tests compare parsed requests rather than argument lists, so they do not depend on how a request
// is spelled. Arguments the parser refuses give an empty optional, which equals no expected
// request.
std::optional<HelpRequest> Parsed(const QStringList& arguments)
{
    std::vector<std::string> list;
    for (const QString& argument : arguments) list.push_back(argument.toStdString());
    return ParseHelpRequest(list);
}

class ViewerHelpServiceTest : public ::testing::Test {
protected:
    // Qt allows one application object per process, so an existing one is kept. QApplication holds
    // on to argc by reference and to argv, which is why they are static; the object itself stays
    // until the process ends.
    static void SetUpTestSuite()
    {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "help_service_tests";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_directory.isValid());
        // A runtime directory of our own, so a viewer the developer has open is not disturbed.
        ASSERT_TRUE(m_runtime.isValid());
        // Has to be set before a test asks for the socket path, which is taken from this variable.
        // The new directory holds no socket, so unless a test starts a listener there is no
        // running viewer to find.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        SetAppDirectory(m_directory.path() + u'/');
    }

    // The real environment, but nothing is started or opened: the calls are recorded.
    ViewerHelpService::Environment Recording()
    {
        // The callbacks capture the fixture, so a service built from this environment must not
        // outlive the test. Both report success, as if the viewer or the browser had really
        // started.
        ViewerHelpService::Environment environment = ViewerHelpService::RealEnvironment();
        environment.viewerProgram = [] { return QStringLiteral("/opt/chromvis/chromvis-help"); };
        environment.startDetached = [this](const QString& program, const QStringList& arguments) {
            m_programs.push_back(program);
            m_started.push_back(arguments);
            return true;
        };
        environment.openUrl = [this](const QUrl& url) {
            m_opened.push_back(url);
            return true;
        };
        return environment;
    }

    // No test here creates this file. What is checked is the path that goes into the requests, not
    // the reading of it.
    QString HelpFile() const { return m_directory.filePath(QStringLiteral("chromvis.hlp")); }

    QTemporaryDir m_directory;
    QTemporaryDir m_runtime;
    std::vector<QString> m_programs;
    std::vector<QStringList> m_started;
    std::vector<QUrl> m_opened;
};

TEST_F(ViewerHelpServiceTest, WithoutRunningViewerStartsOneForEachRequest)
{
    ViewerHelpService service(Recording());
    QWidget owner;

    service.ShowHelpTopic(&owner, kHelpTopicFaq);
    service.ShowHelpPopup(&owner, QPointF(5, 5), kHelpPopupRed);  // drawn here, never by a viewer
    service.OpenHelpFile(&owner);

    // Three calls but two requests: the popup in the middle must leave no trace in the recording.
    const std::vector<HelpRequest> expected = {
        Topic(HelpFile(), kHelpTopicFaq),
        Contents(HelpFile()),
    };
    // Has to stop the test on a mismatch, because the loop below indexes both recordings up to
    // this size.
    ASSERT_EQ(m_started.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(m_programs[i], QStringLiteral("/opt/chromvis/chromvis-help"));
        EXPECT_EQ(Parsed(m_started[i]), expected[i]) << m_started[i].join(u' ').toStdString();
    }
}

TEST_F(ViewerHelpServiceTest, HelpFilePathFollowsTheProgramDirectoryAtEachCall)
{
    // One service serves both calls, so a path remembered from construction or from the first call
    // would show up as a wrong second entry.
    ViewerHelpService service(Recording());
    QTemporaryDir other;
    service.ShowHelpTopic(nullptr, kHelpTopicAboutProgram);
    SetAppDirectory(other.path() + u'/');
    service.ShowHelpTopic(nullptr, kHelpTopicAboutProgram);

    ASSERT_EQ(m_started.size(), 2u);
    EXPECT_EQ(m_started[0].last(), HelpFile());
    EXPECT_EQ(m_started[1].last(), other.filePath(QStringLiteral("chromvis.hlp")));
}

TEST_F(ViewerHelpServiceTest, NumbersOutsideTheRangeAskForNothing)
{
    ViewerHelpService service(Recording());
    // 0 and kMaxContextNumber + 1 are the neighbours just outside the valid range at either end.
    service.ShowHelpTopic(nullptr, 0);
    service.ShowHelpTopic(nullptr, kMaxContextNumber + 1);
    EXPECT_TRUE(m_started.empty());
}

// The running viewer lives in its own thread, as it lives in its own process for real.
class ViewerThread {
public:
    // Returns once the thread has tried to listen, so a test can send at once and Listening() has
    // its final value. The path is captured by copy because the thread goes on using its own.
    explicit ViewerThread(const QString& socketPath)
    {
        m_thread.reset(QThread::create([this, socketPath] {
            // Created inside the thread, so that the server and its sockets belong to it and are
            // served by the event loop below, even while the test's thread waits for an answer.
            // The callback runs in this thread too, hence the lock.
            HelpRequestServer server([this](const HelpRequest& request) {
                const std::lock_guard lock(m_mutex);
                m_received.push_back(request);
            });
            // Stored before m_ready, since the constructor stops waiting as soon as it sees that
            // flag.
            m_listening = server.Listen(socketPath);
            m_ready = true;
            // Events are handled in slices of at most about 20 ms, so that m_stop is looked at
            // regularly and the destructor does not wait long.
            QEventLoop loop;
            QObject::connect(QThread::currentThread(), &QThread::finished, &loop, &QEventLoop::quit);
            while (!m_stop) loop.processEvents(QEventLoop::AllEvents, 20);
        }));
        m_thread->start();
        while (!m_ready) QThread::msleep(1);
    }
    // The thread uses the mutex and the list, which are destroyed before m_thread because they are
    // declared after it. It must therefore have ended before any member goes.
    ~ViewerThread()
    {
        m_stop = true;
        m_thread->wait();
    }
    bool Listening() const { return m_listening; }
    // The answer reaches the sender a moment before the request is handed on here.
    std::vector<HelpRequest> Received(std::size_t atLeast)
    {
        // Gives up after 5000 rounds of about 1 ms and returns what has arrived, so a lost request
        // shows as a failed comparison instead of a test that hangs.
        for (int i = 0; i < 5000 && Received().size() < atLeast; ++i) QThread::msleep(1);
        return Received();
    }
    // Hands out a copy made under the lock, as the viewer's thread may still be adding to the
    // list.
    std::vector<HelpRequest> Received()
    {
        const std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_ready = false, m_listening = false, m_stop = false;
    std::mutex m_mutex;
    std::vector<HelpRequest> m_received;
};

TEST_F(ViewerHelpServiceTest, RunningViewerGetsTheRequestAndNoSecondViewerStarts)
{
    // Listens on the path derived from the runtime directory that SetUp has set, and has to be up
    // before the first request is made.
    ViewerThread viewer(RuntimeHelpSocketPath());
    ASSERT_TRUE(viewer.Listening());
    ViewerHelpService service(Recording());

    service.ShowHelpTopic(nullptr, kHelpTopicFaq);
    service.OpenHelpFile(nullptr);

    EXPECT_TRUE(m_started.empty());
    // The order counts as well: the requests must arrive as they were made.
    const std::vector<HelpRequest> expected = {Topic(HelpFile(), kHelpTopicFaq), Contents(HelpFile())};
    EXPECT_EQ(viewer.Received(expected.size()), expected);
}

TEST_F(ViewerHelpServiceTest, ViewerThatDoesNotAnswerIsReplacedByANewOne)
{
    QLocalServer hung;  // accepts connections but never reads: this thread is busy below
    // The system completes a connection to a listening socket by itself, so the sender gets
    // through and then waits for an answer that does not come. That is a different case from no
    // socket at all.
    ASSERT_TRUE(hung.listen(RuntimeHelpSocketPath()));
    ViewerHelpService service(Recording());

    service.ShowHelpTopic(nullptr, kHelpTopicCopyright);

    ASSERT_EQ(m_started.size(), 1u);
    EXPECT_EQ(Parsed(m_started[0]), Topic(HelpFile(), kHelpTopicCopyright));
}

TEST_F(ViewerHelpServiceTest, MissingFileAndViewerRaiseNothingAndShowNothing)
{
    // Unlike in Recording(), startDetached stays the real one, so starting the viewer truly fails
    // because the program named below does not exist.
    ViewerHelpService::Environment environment = ViewerHelpService::RealEnvironment();
    environment.viewerProgram = [this] { return m_directory.filePath(QStringLiteral("kein-chromvis-help")); };
    environment.openUrl = [this](const QUrl& url) {
        m_opened.push_back(url);
        return false;  // as when no browser is installed
    };
    ViewerHelpService service(environment);
    QWidget owner;

    EXPECT_NO_THROW({
        service.ShowHelpTopic(&owner, kHelpTopicAboutProgram);
        service.ShowHelpPopup(&owner, QPointF(5, 5), kHelpPopupRgbValue);
        service.OpenHelpFile(&owner);
        service.OpenWebPage(QStringLiteral("https://example.org/"));
    });
    // Gives anything queued, such as a message box opened later, the chance to appear before the
    // windows are listed.
    QCoreApplication::processEvents();
    const QWidgetList windows = QApplication::topLevelWidgets();
    // topLevelWidgets also lists hidden widgets, so the owner is there although it was never
    // shown, and even a hidden leftover would be noticed.
    EXPECT_EQ(windows, QWidgetList{&owner});
    // The address was passed on once; the failure reported by openUrl leads to no second attempt.
    EXPECT_EQ(m_opened.size(), 1u);
}

TEST_F(ViewerHelpServiceTest, OpensOnlyWebAddresses)
{
    ViewerHelpService service(Recording());
    // Blanks around the address are dropped, and scheme and host come out in lower case, while
    // query and fragment must arrive unchanged.
    const std::pair<const char*, const char*> accepted[] = {
        {"http://example.org/", "http://example.org/"},
        {"https://example.org/hilfe?farbe=3366CC#faq", "https://example.org/hilfe?farbe=3366CC#faq"},
        {"  https://example.org/  ", "https://example.org/"},
        {"HTTPS://Example.ORG/", "https://example.org/"},
    };
    for (const auto& [address, url] : accepted) {
        // Emptied for each row, so that the count of 1 belongs to this address alone.
        m_opened.clear();
        service.OpenWebPage(QString::fromUtf8(address));
        ASSERT_EQ(m_opened.size(), 1u) << address;
        EXPECT_EQ(m_opened[0], QUrl(QString::fromUtf8(url))) << address;
    }

    const char* refused[] = {
        "",
        "example.org",
        "//example.org/",
        "ftp://example.org/",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "mailto:team@example.org",
        "http://",
        "https:///nur/pfad",
        "http://exa mple.org/",
        "/usr/bin/xterm",
    };
    m_opened.clear();
    for (const char* address : refused) service.OpenWebPage(QString::fromUtf8(address));
    // The streamed part is evaluated only when the check fails, that is when the list has a first
    // element to show.
    EXPECT_TRUE(m_opened.empty()) << m_opened.front().toString().toStdString();
}

}  // namespace
}  // namespace chromvis

namespace chromvis {
namespace {

// The socket's directory is the user's own: named by XDG_RUNTIME_DIR, or Qt's private
// directory when that is unset; never the shared temporary directory itself. Its name is this
// display's (offscreen here).
TEST(RuntimeHelpSocketPath, IsInAPrivateDirectoryWithOrWithoutXdgRuntimeDir)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    EXPECT_EQ(RuntimeHelpSocketPath(), runtime.filePath(QStringLiteral("chromvis-help-offscreen")));

    qunsetenv("XDG_RUNTIME_DIR");
    const QString path = RuntimeHelpSocketPath();
    ASSERT_FALSE(path.isEmpty());
    // Everything below looks at the directory that holds the socket, since its owner and mode
    // decide who can reach the socket.
    const QFileInfo directory(QFileInfo(path).absolutePath());
    EXPECT_NE(directory.absoluteFilePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_EQ(directory.ownerId(), ::geteuid());
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(directory.absoluteFilePath()).constData(), &status), 0);
    // The mask drops the file type and the special bits from st_mode. What remains must be exactly
    // 0700: full access for the owner, none for group or others.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace chromvis
