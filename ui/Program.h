#pragma once
// The whole program: the services the windows share, the splash window at start, and the
// main window it hands over to. The program owns both windows for as long as it runs, so that
// no window is ever deleted while one of its handlers still waits in a popup menu, a modal
// window or a message box; the main window goes when the program object goes, after the event
// loop has ended.
#include "ui/frmHaupt.h"

#include <memory>

namespace chromvis {

class HelpService;
class MemoryStatus;
class SystemFactsStore;
class frmStart;

class Program {
public:
    Program();
    ~Program();

    // Shows the splash window; 1.5 seconds later the main window follows.
    void Start();

    // How the main window shows the palette and the About window.
    frmHaupt::ModalWindows ModalWindows();

    // The main window once the splash has handed over; nullptr before.
    frmHaupt* MainWindow() const { return m_main.get(); }

private:
    void ShowMainWindow();

    std::unique_ptr<HelpService> m_help;
    // What the About window reads each time it opens.
    std::unique_ptr<SystemFactsStore> m_factsStore;
    std::unique_ptr<MemoryStatus> m_memoryStatus;
    std::unique_ptr<frmStart> m_splash;
    std::unique_ptr<frmHaupt> m_main;
};

}  // namespace chromvis
