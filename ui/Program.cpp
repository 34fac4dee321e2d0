#include "ui/Program.h"

#include "platform/help/ViewerHelpService.h"
#include "platform/sysinfo/LinuxSystemFacts.h"
#include "ui/frmChooseColor2.h"
#include "ui/frmInfo.h"
#include "ui/frmStart.h"

#include <QTimer>

namespace chromvis {
Program::Program()
    : m_help(std::make_unique<ViewerHelpService>()),
      m_factsStore(std::make_unique<LinuxSystemFactsStore>()),
      m_memoryStatus(std::make_unique<LinuxMemoryStatus>())
{}

// The main window first: its children must not outlive the services they use.
Program::~Program()
{
    m_main.reset();
    m_splash.reset();
}

frmHaupt::ModalWindows Program::ModalWindows()
{
    // Each window lives in the frame of the handler that shows it, inside the main window,
    // which outlives every handler.
    return {
        [](frmHaupt& owner) {
            frmChooseColor2 palette(owner);
            palette.exec();
        },
        [this](frmHaupt& owner) {
            frmInfo info(&owner, *m_help, *m_factsStore, *m_memoryStatus);
            info.exec();
        },
    };
}

void Program::Start()
{
    m_splash = std::make_unique<frmStart>([this] { ShowMainWindow(); });
    m_splash->show();
}

void Program::ShowMainWindow()
{
    m_main = std::make_unique<frmHaupt>(*m_help, ModalWindows());
    m_main->show();
    // The splash closes itself once this returns; it is deleted once its timer's handler is
    // over, from the main event loop, where no handler of it is left running.
    QTimer::singleShot(0, m_main.get(), [this] { m_splash.reset(); });
}

}  // namespace chromvis
