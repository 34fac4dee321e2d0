#pragma once
// The whole program: the services the windows share, the splash window at start, and the
// main window it hands over to.
#include "ui/frmHaupt.h"

#include <memory>

namespace chromvis {

class HelpService;
class MemoryStatus;
class SystemFactsStore;

class Program {
public:
    Program();
    ~Program();

    // Shows the splash window; 1.5 seconds later the main window follows.
    void Start();

    // How the main window shows the palette and the About window.
    frmHaupt::ModalWindows ModalWindows();

private:
    std::unique_ptr<HelpService> m_help;
    // What the About window reads each time it opens.
    std::unique_ptr<SystemFactsStore> m_factsStore;
    std::unique_ptr<MemoryStatus> m_memoryStatus;
};

}  // namespace chromvis
