/*
 * Keeps one help window across requests and can quit the program once that window has been hidden
 * long enough. Handle loads the file first and then names a page; the window's page callback
 * builds the HTML from the m_parse and m_path that Load has just set, so that order matters. An
 * event filter on the window and its viewport drives the idle timer and the paint trace.
 */
#include "helpviewer/HelpViewer.h"

#include "helpviewer/HelpPages.h"
#include "helpviewer/HelpWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTextBrowser>

#include <chrono>

namespace chromvis {

HelpViewer::HelpViewer(int idleQuitMs, QIcon windowIcon, QObject* parent)
    : QObject(parent),
      m_window(new HelpWindow([this](const QUrl& url) { return HelpPageHtml(m_parse, m_path, url); })),
      m_windowIcon(std::move(windowIcon)),
      m_tracePath(qEnvironmentVariable("CHROMVIS_HELP_TRACE"))
{
    m_window->installEventFilter(this);
    // A scroll area's paint events arrive at its viewport, so the filter on the window alone would
    // miss them.
    m_window->Browser()->viewport()->installEventFilter(this);

    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(idleQuitMs);
    // Zero or less turns quitting off. Otherwise the check runs at once, so a viewer whose window
    // is never shown ends too.
    if (idleQuitMs > 0) {
        connect(&m_idleTimer, &QTimer::timeout, QCoreApplication::instance(), &QCoreApplication::quit);
        CheckIdle();
    }
}

HelpViewer::~HelpViewer() { delete m_window; }

void HelpViewer::Load(const QString& path)
{
    // Moved out before the new parse replaces them, for the comparison below.
    const std::vector<HelpFileError> previous = std::move(m_parse.errors);
    const bool samePath = path == m_path;
    m_path = path;
    m_parse = ReadHelpFile(std::filesystem::path(QFile::encodeName(path).toStdString()));

    // For whoever edits the file; the same complaints once per change.
    const bool sameErrors = samePath && previous.size() == m_parse.errors.size() &&
                            std::equal(previous.begin(), previous.end(), m_parse.errors.begin(),
                                       [](const HelpFileError& a, const HelpFileError& b) {
                                           return a.line == b.line && a.message == b.message;
                                       });
    if (sameErrors) return;
    for (const HelpFileError& error : m_parse.errors) {
        qWarning("chromvis-help: %s: %s", qPrintable(path), FormatHelpFileError(error).c_str());
    }
}

void HelpViewer::Handle(const HelpRequest& request)
{
    Load(QString::fromStdString(request.file));
    // Set before the window is touched, so that the first paint after this request finds it.
    m_pendingTrace = true;
    m_pendingTraceNumber = request.number;
    m_window->ShowPage(request.kind == HelpRequest::Kind::Topic ? HelpTopicUrl(request.number) : HelpContentsUrl());
    // Only the first request sets the icon; clearing the member makes later ones skip this.
    if (!m_windowIcon.isNull()) {
        m_window->setWindowIcon(m_windowIcon);
        m_windowIcon = {};
    }
    if (m_window->isMinimized()) m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

bool HelpViewer::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
        // The filter runs before the window handles the event, so the check waits for the event
        // loop and sees the settled visibility.
        if (watched == m_window) QTimer::singleShot(0, this, &HelpViewer::CheckIdle);
        break;
    case QEvent::Paint:
        if (m_pendingTrace && watched == m_window->Browser()->viewport()) {
            Trace(m_pendingTraceNumber);
            // Cleared so that later repaints of the same page write nothing.
            m_pendingTrace = false;
        }
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void HelpViewer::CheckIdle()
{
    if (m_idleTimer.interval() <= 0) return;
    if (m_window->isVisible()) {
        m_idleTimer.stop();
    } else if (!m_idleTimer.isActive()) {
        m_idleTimer.start();
    }
}

// For the tests: when the page a request asked for is first painted, on the monotonic clock.
void HelpViewer::Trace(int number)
{
    if (m_tracePath.isEmpty()) return;
    QFile file(m_tracePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Topic 4 gives a line such as "window 4 81234567890", the last number in nanoseconds.
    file.write("window " + QByteArray::number(number) + ' ' +
               QByteArray::number(qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count())) + '\n');
}

}  // namespace chromvis
