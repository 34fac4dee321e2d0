#pragma once
// A press that repeats the click just before it rather than being a click of its own: the second
// half of a double click, or Orca's click, which often comes twice (it finds at once that the
// pointer has not moved, since the registry that moves it waits for Orca's answer to that very
// key, and clicks again a pixel beside; docs/screen-reader.md). The side bar, the popup menus and
// the help popup each ask one of these.
#include <QElapsedTimer>
#include <QPointF>
#include <Qt>

class QEvent;
class QMouseEvent;

namespace chromvis {

class RepeatedClick {
public:
    // How soon after the first click a press repeats it.
    enum class Within {
        // The toolkit's double-click interval: where the second half of a double click would land
        // where the first half's window was, on a menu opened anew or on a button beneath it, as
        // after a pick that closes the palette or beside a popup menu just opened.
        DoubleClickInterval,
        // kScreenReaderRepeatMs, sooner than any hand clicks twice: where a second click of the
        // user's is a click of its own, as the one that closes the help popup.
        ScreenReaderRepeat,
    };
    static constexpr int kScreenReaderRepeatMs = 50;

    // A click at the global point `at` just happened; one of `button` only, or of any button
    // with Qt::NoButton, may repeat it.
    void Arm(QPointF at, Within within, Qt::MouseButton button = Qt::NoButton);
    void Disarm() { m_since.invalidate(); }

    // Whether `press` repeats the armed click: soon enough, and within the toolkit's double-click
    // distance of it on each axis.
    bool Repeats(const QMouseEvent& press) const;

    // For an event filter that takes the repeating press and what it brings up to its release:
    // whether to take `event`. The first press after Arm() disarms it; the moves in between are
    // taken with `moves`.
    bool Take(const QEvent& event, bool moves);

private:
    QPointF m_at;
    Within m_within = Within::DoubleClickInterval;
    Qt::MouseButton m_button = Qt::NoButton;
    QElapsedTimer m_since;
    Qt::MouseButton m_taking = Qt::NoButton;
};

}  // namespace chromvis
