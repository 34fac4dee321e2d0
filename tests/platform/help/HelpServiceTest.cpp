#include "platform/AppDirectory.h"
#include "platform/help/HelpProtocol.h"
#include "platform/help/HelpRequestServer.h"
#include "platform/help/ViewerHelpService.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <cstring>
#include <mutex>

namespace chromvis {
namespace {

const QString kOddPath = QStringLiteral("/tmp/Grün und Blau/100% #1\nzwei/chromvis.hlp");

std::vector<HelpRequest> SampleRequests()
{
    return {
        HelpRequest::Contents(kOddPath),
        HelpRequest::Topic(QStringLiteral("/opt/chromvis/chromvis.hlp"), 4),
        HelpRequest::Popup(kOddPath, 14, QPoint(-1280, 1079)),
        HelpRequest::Topic(kOddPath, kMaxContextNumber),
    };
}

TEST(HelpProtocol, ArgumentsCarryTheRequestAndTheFileAsOneArgument)
{
    for (const HelpRequest& request : SampleRequests()) {
        const QStringList arguments = HelpViewerArguments(request);
        EXPECT_EQ(arguments.last(), request.file);
        EXPECT_EQ(HelpRequestFromArguments(arguments), request) << arguments.join(u' ').toStdString();
    }
}

TEST(HelpProtocol, MessagesAreOneLineAndDecodeToTheSameRequest)
{
    for (const HelpRequest& request : SampleRequests()) {
        const QByteArray line = EncodeHelpRequest(request);
        EXPECT_EQ(line.count('\n'), 1);
        EXPECT_TRUE(line.endsWith('\n'));
        EXPECT_EQ(DecodeHelpRequest(line), request) << line.toStdString();
    }
}

TEST(HelpProtocol, RefusesMalformedMessages)
{
    const QByteArray file = "/opt/chromvis/chromvis.hlp";
    const QByteArray good = "CHROMVIS-HELP/1 TOPIC 4 " + file + "\n";
    ASSERT_TRUE(DecodeHelpRequest(good));  // the rows below differ from it in one point

    const QByteArray rows[] = {
        "",
        "\n",
        good.chopped(1),  // no line end
        "CHROMVIS-HELP/2 TOPIC 4 " + file + "\n",
        "chromvis-help/1 TOPIC 4 " + file + "\n",
        "CHROMVIS-HELP/1 DELETE 4 " + file + "\n",
        "CHROMVIS-HELP/1 topic 4 " + file + "\n",
        "CHROMVIS-HELP/1 TOPIC 0 " + file + "\n",
        "CHROMVIS-HELP/1 TOPIC 65536 " + file + "\n",
        "CHROMVIS-HELP/1 TOPIC 04 " + file + "\n",
        "CHROMVIS-HELP/1 TOPIC -4 " + file + "\n",
        "CHROMVIS-HELP/1 TOPIC 4x " + file + "\n",
        "CHROMVIS-HELP/1 TOPIC 4 " + file + " mehr\n",
        "CHROMVIS-HELP/1 TOPIC  4 " + file + "\n",
        "CHROMVIS-HELP/1 TOPIC 4 chromvis.hlp\n",        // relative
        "CHROMVIS-HELP/1 TOPIC 4 /a%2\n",                // cut escape
        "CHROMVIS-HELP/1 TOPIC 4 /a%G0\n",               // not hexadecimal
        "CHROMVIS-HELP/1 TOPIC 4 /a%C3%28\n",            // not UTF-8
        "CHROMVIS-HELP/1 TOPIC 4 /a%00b\n",              // NUL in a path
        "CHROMVIS-HELP/1 TOPIC 4 /gr\xC3\xBCn\n",        // raw bytes, not encoded
        "CHROMVIS-HELP/1 TOPIC 4 /a\r\n",
        "CHROMVIS-HELP/1 TOPIC 4 " + file + "\nCHROMVIS-HELP/1 TOPIC 5 " + file + "\n",
        "CHROMVIS-HELP/1 CONTENTS 4 " + file + "\n",
        "CHROMVIS-HELP/1 POPUP 6 10 " + file + "\n",
        "CHROMVIS-HELP/1 POPUP 6 10 1000001 " + file + "\n",
        "CHROMVIS-HELP/1 POPUP 6 -0 5 " + file + "\n",
        "CHROMVIS-HELP/1 POPUP 6 +3 5 " + file + "\n",
        "CHROMVIS-HELP/1 TOPIC 4 /" + QByteArray(kMaxHelpPathBytes + 1, 'a') + "\n",
        "CHROMVIS-HELP/1 TOPIC 4 /" + QByteArray(kMaxHelpMessageBytes, 'a') + "\n",
    };
    for (const QByteArray& row : rows) {
        EXPECT_FALSE(DecodeHelpRequest(row)) << row.left(80).toStdString();
    }
}

TEST(HelpProtocol, RefusesMalformedArguments)
{
    const QString file = QStringLiteral("/opt/chromvis/chromvis.hlp");
    const QStringList rows[] = {
        {},
        {QStringLiteral("chromvis.hlp")},
        {QStringLiteral("--topic"), QStringLiteral("4")},
        {QStringLiteral("--topic"), QStringLiteral("vier"), file},
        {QStringLiteral("--topic"), QStringLiteral("0"), file},
        {QStringLiteral("--thema"), QStringLiteral("4"), file},
        {QStringLiteral("--popup"), QStringLiteral("6"), file},
        {QStringLiteral("--popup"), QStringLiteral("6"), QStringLiteral("--at"), QStringLiteral("1;2"), file},
        {QStringLiteral("--popup"), QStringLiteral("6"), QStringLiteral("--at"), QStringLiteral("1,2,3"), file},
        {file, file},
    };
    for (const QStringList& row : rows) {
        EXPECT_FALSE(HelpRequestFromArguments(row)) << row.join(u' ').toStdString();
    }
}

// ---------------------------------------------------------------------------------------

class ViewerHelpServiceTest : public testing::Test {
protected:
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
        ASSERT_TRUE(directory_.isValid());
        // A socket of our own, so a viewer the developer has open is not disturbed.
        qputenv("CHROMVIS_HELP_SOCKET", QFile::encodeName(directory_.filePath(QStringLiteral("viewer"))));
        SetAppDirectory(directory_.path() + u'/');
    }

    void TearDown() override { qunsetenv("CHROMVIS_HELP_SOCKET"); }

    // The real environment, but nothing is started or opened: the calls are recorded.
    ViewerHelpService::Environment Recording()
    {
        ViewerHelpService::Environment environment = ViewerHelpService::RealEnvironment();
        environment.viewerProgram = [] { return QStringLiteral("/opt/chromvis/chromvis-help"); };
        environment.mousePosition = [this] { return mouse_; };
        environment.startDetached = [this](const QString& program, const QStringList& arguments) {
            programs_.push_back(program);
            started_.push_back(arguments);
            return true;
        };
        environment.openUrl = [this](const QUrl& url) {
            opened_.push_back(url);
            return true;
        };
        return environment;
    }

    QString HelpFile() const { return directory_.filePath(QStringLiteral("chromvis.hlp")); }

    QTemporaryDir directory_;
    QPoint mouse_{300, 200};
    std::vector<QString> programs_;
    std::vector<QStringList> started_;
    std::vector<QUrl> opened_;
};

TEST_F(ViewerHelpServiceTest, WithoutRunningViewerStartsOneForEachRequest)
{
    ViewerHelpService service(Recording());
    QWidget owner;
    mouse_ = QPoint(321, -45);

    service.ShowHelpTopic(&owner, 4);
    service.ShowHelpPopup(&owner, 7);
    service.OpenHelpFile(&owner);

    const std::vector<HelpRequest> expected = {
        HelpRequest::Topic(HelpFile(), 4),
        HelpRequest::Popup(HelpFile(), 7, QPoint(321, -45)),
        HelpRequest::Contents(HelpFile()),
    };
    ASSERT_EQ(started_.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(programs_[i], QStringLiteral("/opt/chromvis/chromvis-help"));
        EXPECT_EQ(HelpRequestFromArguments(started_[i]), expected[i]) << started_[i].join(u' ').toStdString();
    }
}

TEST_F(ViewerHelpServiceTest, HelpFilePathFollowsTheProgramDirectoryAtEachCall)
{
    ViewerHelpService service(Recording());
    QTemporaryDir other;
    service.ShowHelpTopic(nullptr, 1);
    SetAppDirectory(other.path() + u'/');
    service.ShowHelpTopic(nullptr, 1);

    ASSERT_EQ(started_.size(), 2u);
    EXPECT_EQ(HelpRequestFromArguments(started_[0])->file, HelpFile());
    EXPECT_EQ(HelpRequestFromArguments(started_[1])->file, other.filePath(QStringLiteral("chromvis.hlp")));
}

TEST_F(ViewerHelpServiceTest, NumbersOutsideTheRangeAskForNothing)
{
    ViewerHelpService service(Recording());
    service.ShowHelpTopic(nullptr, 0);
    service.ShowHelpPopup(nullptr, -6);
    service.ShowHelpTopic(nullptr, kMaxContextNumber + 1);
    EXPECT_TRUE(started_.empty());
}

// The running viewer lives in its own thread, as it lives in its own process for real.
class ViewerThread {
public:
    explicit ViewerThread(const QString& serverName)
    {
        thread_.reset(QThread::create([this, serverName] {
            HelpRequestServer server([this](const HelpRequest& request) {
                const std::lock_guard lock(mutex_);
                received_.push_back(request);
            });
            listening_ = server.Listen(serverName);
            ready_ = true;
            QEventLoop loop;
            QObject::connect(QThread::currentThread(), &QThread::finished, &loop, &QEventLoop::quit);
            while (!stop_) loop.processEvents(QEventLoop::AllEvents, 20);
        }));
        thread_->start();
        while (!ready_) QThread::msleep(1);
    }
    ~ViewerThread()
    {
        stop_ = true;
        thread_->wait();
    }
    bool Listening() const { return listening_; }
    // The answer reaches the sender a moment before the request is handed on here.
    std::vector<HelpRequest> Received(std::size_t atLeast)
    {
        for (int i = 0; i < 5000 && Received().size() < atLeast; ++i) QThread::msleep(1);
        return Received();
    }
    std::vector<HelpRequest> Received()
    {
        const std::lock_guard lock(mutex_);
        return received_;
    }

private:
    std::unique_ptr<QThread> thread_;
    std::atomic<bool> ready_ = false, listening_ = false, stop_ = false;
    std::mutex mutex_;
    std::vector<HelpRequest> received_;
};

TEST_F(ViewerHelpServiceTest, RunningViewerGetsTheRequestAndNoSecondViewerStarts)
{
    ViewerThread viewer(HelpServerName());
    ASSERT_TRUE(viewer.Listening());
    ViewerHelpService service(Recording());

    service.ShowHelpTopic(nullptr, 4);
    service.ShowHelpPopup(nullptr, 11);

    EXPECT_TRUE(started_.empty());
    const std::vector<HelpRequest> expected = {HelpRequest::Topic(HelpFile(), 4),
                                               HelpRequest::Popup(HelpFile(), 11, mouse_)};
    EXPECT_EQ(viewer.Received(expected.size()), expected);
}

TEST_F(ViewerHelpServiceTest, ViewerThatDoesNotAnswerIsReplacedByANewOne)
{
    QLocalServer hung;  // accepts connections but never reads: this thread is busy below
    ASSERT_TRUE(hung.listen(HelpServerName()));
    ViewerHelpService service(Recording());

    service.ShowHelpTopic(nullptr, 2);

    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(HelpRequestFromArguments(started_[0]), HelpRequest::Topic(HelpFile(), 2));
}

TEST_F(ViewerHelpServiceTest, MissingFileAndViewerRaiseNothingAndShowNothing)
{
    ViewerHelpService::Environment environment = ViewerHelpService::RealEnvironment();
    environment.viewerProgram = [this] { return directory_.filePath(QStringLiteral("kein-chromvis-help")); };
    environment.openUrl = [this](const QUrl& url) {
        opened_.push_back(url);
        return false;  // as when no browser is installed
    };
    ViewerHelpService service(environment);
    QWidget owner;

    EXPECT_NO_THROW({
        service.ShowHelpTopic(&owner, 1);
        service.ShowHelpPopup(&owner, 6);
        service.OpenHelpFile(&owner);
        service.OpenWebPage(QStringLiteral("https://example.org/"));
    });
    QCoreApplication::processEvents();
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_EQ(windows, QWidgetList{&owner});
    EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(ViewerHelpServiceTest, OpensOnlyWebAddresses)
{
    ViewerHelpService service(Recording());
    const std::pair<const char*, const char*> accepted[] = {
        {"http://example.org/", "http://example.org/"},
        {"https://example.org/hilfe?farbe=3366CC#faq", "https://example.org/hilfe?farbe=3366CC#faq"},
        {"  https://example.org/  ", "https://example.org/"},
        {"HTTPS://Example.ORG/", "https://example.org/"},
    };
    for (const auto& [address, url] : accepted) {
        opened_.clear();
        service.OpenWebPage(QString::fromUtf8(address));
        ASSERT_EQ(opened_.size(), 1u) << address;
        EXPECT_EQ(opened_[0], QUrl(QString::fromUtf8(url))) << address;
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
    opened_.clear();
    for (const char* address : refused) service.OpenWebPage(QString::fromUtf8(address));
    EXPECT_TRUE(opened_.empty()) << opened_.front().toString().toStdString();
}

}  // namespace
}  // namespace chromvis

namespace chromvis {
namespace {

TEST(HelpProtocol, TakesRequestsOnlyFromThisUser)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(PeerIsThisUser(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    EXPECT_FALSE(PeerIsThisUser(pipeEnds[0]));  // no socket at all
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);

    if (::getuid() != 0) GTEST_SKIP() << "connecting as another user needs root";
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    ::chmod(QFile::encodeName(directory.path()).constData(), 0777);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(directory.filePath(QStringLiteral("s")));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::chmod(path.constData(), 0777);
    ASSERT_EQ(::listen(listener, 1), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // Another user knocking at the door of this user's viewer.
        if (::setuid(65534) != 0) ::_exit(1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ::_exit(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : 2);
    }
    const int accepted = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    EXPECT_FALSE(PeerIsThisUser(accepted));
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::close(accepted);
    ::close(listener);
}

}  // namespace
}  // namespace chromvis
