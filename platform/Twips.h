#pragma once
// Layouts and mouse coordinates are in twips; the toolkit works in logical pixels.
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <cmath>

namespace chromvis {

inline constexpr int kTwipsPerPixel = 15;

inline int TwipsToPixels(int twips) { return static_cast<int>(std::lround(twips / double(kTwipsPerPixel))); }

// Each edge is rounded on its own, so that neighbours sharing an edge in twips share it in pixels.
inline QRect TwipsRect(int left, int top, int width, int height)
{
    const int x = TwipsToPixels(left), y = TwipsToPixels(top);
    return QRect(x, y, TwipsToPixels(left + width) - x, TwipsToPixels(top + height) - y);
}

inline QSize TwipsSize(int width, int height) { return QSize(TwipsToPixels(width), TwipsToPixels(height)); }
inline QPoint TwipsPoint(int x, int y) { return QPoint(TwipsToPixels(x), TwipsToPixels(y)); }
inline QPointF PixelsToTwips(QPointF pixels) { return pixels * kTwipsPerPixel; }
inline QPointF TwipsToPixels(QPointF twips) { return twips / kTwipsPerPixel; }
inline int PixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

}  // namespace chromvis
