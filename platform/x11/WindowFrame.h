#pragma once
// The frame an X11 window manager puts around a top-level window: asked for before the window
// first shows, and watched for until the window is mapped in it.
#include <QMargins>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace chromvis::x11 {

struct FrameForecast {
    // The frame the manager said it will put around the window, in device pixels; none without
    // an X11 window manager, or before it says.
    std::optional<QMargins> frame;
    // The X property in which the manager tells the frames it draws, for WatchFrame; 0 where it
    // tells none.
    std::uint32_t property = 0;
};

// Asks the window manager for the frame of `window`, waiting a little for its answer if the
// window has not shown yet.
FrameForecast ForecastFrame(QWidget* window);

// Once `window`, not shown yet, is mapped and its frame told (in `forecast`'s property), calls `framed` with the frame and
// where the window's inside is on the screen (both in device pixels; none if the server does not
// say): once, or never when that does not happen within a few seconds.
void WatchFrame(QWidget* window, const FrameForecast& forecast,
                std::function<void(const QMargins& frame, std::optional<QPoint> inside)> framed);

}  // namespace chromvis::x11
