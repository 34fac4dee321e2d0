#pragma once
// Runs an action once a window is active again. A closing modal window hands the activation back
// a moment later (through the window manager), and the toolkit tells the returned focus first;
// what runs here comes after both. At once (after the events in hand) if the window is active,
// and after half a second if no activation comes.
#include <QObject>
#include <functional>

class QTimer;
class QWidget;

namespace chromvis {

class WhenActive : public QObject {
public:
    explicit WhenActive(QWidget* window);

    // A later action replaces one still waiting.
    void Run(std::function<void()> action);
    // The waiting action, if any, will not run.
    void Cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RunWaiting();

    QWidget* m_window;
    std::function<void()> m_waiting;
    QTimer* m_noActivation;
};

}  // namespace chromvis
