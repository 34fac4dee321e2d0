#pragma once
// Tells a screen reader a result that no focused control shows, as a notification the window
// lists last among its accessible children and shows anew for each result: Qt's bridge sends a
// changed name without its text, which Orca drops (Qt, Orca; docs/screen-reader.md). It has no
// size and draws nothing.
#include <QObject>
#include <QString>

class QWidget;

namespace chromvis {

class WhenActive;

class SpokenResult : public QObject {
public:
    explicit SpokenResult(QWidget* window);

    // Speaks `text` once the window is active again (a closing modal window hands the
    // activation back a moment later, and the screen reader first tells where the focus is),
    // at once if it is, and after a short wait if no activation comes.
    void Tell(const QString& text);

    const QString& Text() const { return m_text; }

private:
    void ShowNotification();

    QWidget* m_window;
    QString m_text;
    WhenActive* m_whenActive;
};

}  // namespace chromvis
