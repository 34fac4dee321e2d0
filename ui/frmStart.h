#pragma once
// The borderless splash window shown for the first 1.5 seconds; its timer hands over to
// the main window once, then the splash window closes itself; its owner deletes it.
#include <QTimer>
#include <QWidget>
#include <functional>

namespace chromvis {

class frmStart : public QWidget {
public:
    static constexpr int kHandOverMilliseconds = 1500;

    // `showMainWindow` loads and shows the main window, not modal.
    explicit frmStart(std::function<void()> showMainWindow);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Form_Load();
    void tmrZeit_Timer();

    std::function<void()> m_showMainWindow;
    QPixmap m_picture;
    QTimer tmrZeit;
};

}  // namespace chromvis
