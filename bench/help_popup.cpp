// How long a right click waits for its popup: from ShowHelpPopup on a control of the real main
// window until the popup's text is painted, on the display the benchmark runs on. Cold runs are
// each the first popup of a freshly started process (its main window shown and idle); warm runs
// are every later popup of one process, through the nine controls' popups in turn.
// bench/run.sh popup builds and runs it on a private X server:
//   chromvis-help-popup-bench [COLD_RUNS] [WARM_RUNS]
#include "platform/help/HelpPopup.h"
#include "platform/help/HelpContexts.h"
#include "platform/help/ViewerHelpService.h"
#include "ui/frmHaupt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QTextBrowser>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The moment the popup's text has been painted: the paint is run from here, so the time is
// taken once it is done.
class PaintWatch : public QObject {
public:
    std::optional<Clock::time_point> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_inPaint || painted || !watched->isWidgetType()) return false;
        auto* popup = qobject_cast<chromvis::HelpPopup*>(static_cast<QWidget*>(watched)->window());
        if (!popup || watched != popup->Text()->viewport()) return false;
        m_inPaint = true;
        QCoreApplication::sendEvent(watched, event);
        m_inPaint = false;
        painted = Clock::now();
        return true;
    }

private:
    bool m_inPaint = false;
};

void Spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
}

struct Sample {
    double callMs;   // until ShowHelpPopup returned
    double shownMs;  // until the popup's text was painted
};

// One program: the main window as the program shows it, its help service reading the shipped file.
class Program {
public:
    Program()
    {
        chromvis::ViewerHelpService::Environment environment = chromvis::ViewerHelpService::RealEnvironment();
        environment.helpFilePath = [] { return QStringLiteral(CHROMVIS_SHIPPED_HELP_FILE); };
        m_service.emplace(environment);
        m_window.emplace(*m_service, chromvis::frmHaupt::ModalWindows{});
        m_window->show();
        qApp->installEventFilter(&m_watch);
        // Shown, drawn and idle, as a window is when the user reaches for a label.
        Spin(500);
    }

    std::optional<Sample> Measure(int contextNumber)
    {
        QWidget* control = m_window->findChild<QWidget*>(ControlName(contextNumber));
        if (!control) return std::nullopt;
        m_watch.painted.reset();
        const Clock::time_point before = Clock::now();
        m_service->ShowHelpPopup(control, QPointF(10, 8), contextNumber);
        const double callMs = MsSince(before);
        QElapsedTimer timer;
        timer.start();
        while (!m_watch.painted && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!m_watch.painted) return std::nullopt;
        const Sample sample{callMs, std::chrono::duration<double, std::milli>(*m_watch.painted - before).count()};
        // Closed as a key closes it.
        if (chromvis::HelpPopup* popup = m_service->Popup()) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(popup, &escape);
        }
        return sample;
    }

private:
    static QString ControlName(int contextNumber)
    {
        static const char* const kNames[] = {"lblRGB_Wert", "lblRed",     "lblGreen",  "lblBlue", "lblHTML_Code",
                                             "picColor",    "cmdGetHTML", "cmdGetRGB", "cmdExit"};
        return QString::fromLatin1(kNames[contextNumber - chromvis::kHelpPopupRgbValue]);
    }

    std::optional<chromvis::ViewerHelpService> m_service;
    std::optional<chromvis::frmHaupt> m_window;
    PaintWatch m_watch;
};

void Report(const char* name, std::vector<Sample> samples)
{
    if (samples.empty()) return;
    auto print = [&](const char* what, auto member) {
        std::sort(samples.begin(), samples.end(),
                  [&](const Sample& a, const Sample& b) { return a.*member < b.*member; });
        std::printf("%-5s %-22s median %7.2f ms   min %7.2f   max %7.2f   (n=%zu)\n", name, what,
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
    QApplication::setStyle(QStringLiteral("Fusion"));
    const QStringList arguments = QApplication::arguments();

    // A cold run is a process of its own: the first popup pays for everything made at first use.
    if (arguments.value(1) == QLatin1String("--cold")) {
        Program program;
        const std::optional<Sample> sample = program.Measure(chromvis::kHelpPopupRgbValue);
        if (!sample) return 1;
        std::printf("%.4f %.4f\n", sample->callMs, sample->shownMs);
        return 0;
    }

    const int coldRuns = std::max(1, arguments.value(1, QStringLiteral("15")).toInt());
    const int warmRuns = std::max(1, arguments.value(2, QStringLiteral("40")).toInt());
    std::vector<Sample> cold, warm;
    for (int i = 0; i < coldRuns; ++i) {
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--cold")});
        if (!run.waitForFinished(30000) || run.exitCode() != 0) continue;
        const QList<QByteArray> numbers = run.readAllStandardOutput().trimmed().split(' ');
        if (numbers.size() == 2) cold.push_back({numbers[0].toDouble(), numbers[1].toDouble()});
    }

    Program program;
    program.Measure(chromvis::kHelpPopupRgbValue);  // this process's cold popup, not counted
    for (int i = 0; i < warmRuns; ++i) {
        const int popup = chromvis::kHelpPopupRgbValue +
                          i % (chromvis::kHelpPopupExit - chromvis::kHelpPopupRgbValue + 1);
        if (const auto sample = program.Measure(popup)) warm.push_back(*sample);
        Spin(100);
    }

    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
    Report("cold", cold);
    Report("warm", warm);
    return cold.size() == std::size_t(coldRuns) && warm.size() == std::size_t(warmRuns) ? 0 : 1;
}
