// How long a right-click waits for its popup: from ShowHelpPopup until the viewer paints the
// popup, once with no viewer running (a new process starts) and once with one running.
// bench/help_popup.sh builds and runs it on a private X server:
//   chromvis-help-popup-bench [COLD_RUNS] [WARM_RUNS]
// The viewer writes the moment it paints to CHROMVIS_HELP_TRACE, on the same monotonic clock.
#include "platform/help/HelpRequest.h"
#include "platform/help/ViewerHelpService.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <signal.h>

namespace {

using Clock = std::chrono::steady_clock;

qint64 NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// The paint time of the trace's line number `index`, or -1 after 10 s.
qint64 WaitForTraceLine(const QString& path, int index)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lines = file.readAll().split('\n');
            if (lines.size() > index + 1) return lines[index].split(' ').last().toLongLong();
        }
        QThread::usleep(200);
    }
    return -1;
}

struct Sample {
    double callMs;   // until ShowHelpPopup returned
    double shownMs;  // until the popup was painted
};

void Report(const char* name, std::vector<Sample> samples)
{
    if (samples.empty()) return;
    auto print = [&](const char* what, auto member) {
        std::sort(samples.begin(), samples.end(),
                  [&](const Sample& a, const Sample& b) { return a.*member < b.*member; });
        std::printf("%-5s %-22s median %7.1f ms   min %7.1f   max %7.1f   (n=%zu)\n", name, what,
                    samples[samples.size() / 2].*member, samples.front().*member, samples.back().*member,
                    samples.size());
    };
    print("call returns after", &Sample::callMs);
    print("popup painted after", &Sample::shownMs);
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const int coldRuns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int warmRuns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;

    QTemporaryDir directory;
    const QString trace = directory.filePath(QStringLiteral("trace"));
    qputenv("CHROMVIS_HELP_TRACE", QFile::encodeName(trace));

    std::vector<qint64> started;
    chromvis::ViewerHelpService::Environment environment = chromvis::ViewerHelpService::RealEnvironment();
    environment.helpFilePath = [] { return QStringLiteral(CHROMVIS_SHIPPED_HELP_FILE); };
    environment.viewerProgram = [] { return QStringLiteral(CHROMVIS_HELP_VIEWER); };
    environment.mousePosition = [] { return QPoint(200, 150); };
    environment.startDetached = [&started](const QString& program, const QStringList& arguments) {
        qint64 pid = 0;
        const bool ok = QProcess::startDetached(program, arguments, {}, &pid);
        if (ok) started.push_back(pid);
        return ok;
    };
    chromvis::ViewerHelpService service(environment);

    int traced = 0;
    auto measure = [&](int contextNumber) -> std::optional<Sample> {
        const qint64 before = NowNs();
        service.ShowHelpPopup(nullptr, contextNumber);
        const qint64 returned = NowNs();
        const qint64 painted = WaitForTraceLine(trace, traced);
        if (painted < 0) return std::nullopt;
        ++traced;
        return Sample{(returned - before) / 1e6, (painted - before) / 1e6};
    };

    std::vector<Sample> cold, warm;
    for (int i = 0; i < coldRuns; ++i) {
        // A runtime directory nobody listens in yet: the service must start a viewer.
        const QString runtime = directory.filePath(QStringLiteral("cold-%1").arg(i));
        QDir().mkdir(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        if (const auto sample = measure(chromvis::kHelpPopupRgbValue)) cold.push_back(*sample);
        QThread::msleep(300);
    }
    for (int i = 0; i < warmRuns; ++i) {
        // Each of the nine controls' popups in turn.
        const int popup = chromvis::kHelpPopupRgbValue +
                          i % (chromvis::kHelpPopupExit - chromvis::kHelpPopupRgbValue + 1);
        if (const auto sample = measure(popup)) warm.push_back(*sample);
        QThread::msleep(100);
    }

    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
    Report("cold", cold);
    Report("warm", warm);

    for (const qint64 pid : started) ::kill(pid_t(pid), SIGTERM);
    return cold.size() == std::size_t(coldRuns) && warm.size() == std::size_t(warmRuns) ? 0 : 1;
}
