#include "platform/WindowGeometry.h"

#include "platform/Twips.h"
#include "platform/x11/WindowFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <optional>

namespace chromvis {
namespace {

QScreen* ScreenOf(const QWidget* window)
{
    QScreen* screen = window->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

// `framePixels` counts device pixels; the window is placed in logical ones.
void PlaceCentered(QWidget* window, const QMargins& framePixels)
{
    const QScreen* screen = ScreenOf(window);
    if (!screen) return;
    const QPoint inside = CenteredInsidePosition(screen->geometry(), window->size(), framePixels,
                                                 window->devicePixelRatioF());
    window->setGeometry(QRect(inside, window->size()));
}

}  // namespace

QPoint CenteredInsidePosition(const QRect& screen, const QSize& inside, const QMargins& frame, qreal pixelsPerUnit)
{
    // Centring the outer frame moves the inside by half the difference between the frame's
    // opposite sides; rounding once, in the end, keeps a scaled screen within half a pixel.
    auto shift = [pixelsPerUnit](int before, int after) {
        return static_cast<int>(std::lround((before - after) / (2 * pixelsPerUnit)));
    };
    return {screen.x() + (screen.width() - inside.width()) / 2 + shift(frame.left(), frame.right()),
            screen.y() + (screen.height() - inside.height()) / 2 + shift(frame.top(), frame.bottom())};
}

void CenterOnScreen(QWidget* window)
{
    // For a frameless window the inside is the whole window.
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        PlaceCentered(window, {});
        return;
    }
    const x11::FrameForecast forecast = x11::ForecastFrame(window);
    PlaceCentered(window, forecast.frame.value_or(QMargins()));
    if (window->isVisible()) return;
    // A window manager may frame a window otherwise than it said beforehand (mutter), or place a
    // dialog over its parent by a policy of its own: once mapped in its frame, the window is
    // centred again where the frame or the place differ; then it is left to the user to move.
    x11::WatchFrame(window, forecast,
                    [window, assumed = forecast.frame](const QMargins& frame, std::optional<QPoint> inside) {
                        const QScreen* screen = ScreenOf(window);
                        if (!screen || !inside) return;
                        // The toolkit places windows in logical pixels, `ratio` device pixels each.
                        const qreal ratio = window->devicePixelRatioF();
                        const QPoint wanted = CenteredInsidePosition(screen->geometry(), window->size(), frame, ratio);
                        const QPointF off = QPointF(*inside) / ratio - QPointF(wanted);
                        if (frame != assumed || qAbs(off.x()) * ratio > 1 || qAbs(off.y()) * ratio > 1)
                            PlaceCentered(window, frame);
                    });
}

QSize ScreenSizeInTwips(const QWidget* window)
{
    const QScreen* screen = ScreenOf(window);
    return screen ? screen->geometry().size() * kTwipsPerPixel : QSize();
}

}  // namespace chromvis
