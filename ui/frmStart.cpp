#include "ui/frmStart.h"

#include "platform/AppDirectory.h"
#include "platform/Pictures.h"
#include "platform/Twips.h"
#include "platform/WindowGeometry.h"

#include <QPainter>

namespace chromvis {

frmStart::frmStart(std::function<void()> showMainWindow) : m_showMainWindow(std::move(showMainWindow))
{
    setObjectName(QStringLiteral("frmStart"));
    setWindowTitle(QStringLiteral("Lade Chromvis 1.1"));
    // A splash window has no frame and no task-bar entry; it takes no input.
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWindowIcon(NoWindowIcon());
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(TwipsSize(4695, 2370));
    // No accessible name of its own: a window's title is its accessible name. Setting one here,
    // before the first show, would start the accessibility bridge ahead of the window and hold
    // the splash back by about ten milliseconds.
    m_picture = LoadPicture(QStringLiteral("splash"));
    tmrZeit.setObjectName(QStringLiteral("tmrZeit"));
    tmrZeit.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the main window must not come before its time.
    tmrZeit.setTimerType(Qt::PreciseTimer);
    tmrZeit.setInterval(kHandOverMilliseconds);
    connect(&tmrZeit, &QTimer::timeout, this, &frmStart::tmrZeit_Timer);
    Form_Load();
    tmrZeit.start();
}

void frmStart::Form_Load() { CenterOnScreen(this); }

void frmStart::tmrZeit_Timer()
{
    SetAppDirectory(WithOneTrailingSlash(ProgramDirectory()));
    m_showMainWindow();
    close();
}

void frmStart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}

}  // namespace chromvis
