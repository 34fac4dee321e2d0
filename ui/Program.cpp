#include "ui/Program.h"

#include "platform/help/ViewerHelpService.h"
#include "platform/sysinfo/LinuxSystemFacts.h"
#include "ui/frmChooseColor2.h"
#include "ui/frmInfo.h"
#include "ui/frmStart.h"

namespace chromvis {
Program::Program()
    : m_help(std::make_unique<ViewerHelpService>()),
      m_factsStore(std::make_unique<LinuxSystemFactsStore>()),
      m_memoryStatus(std::make_unique<LinuxMemoryStatus>())
{}

Program::~Program() = default;

frmHaupt::ModalWindows Program::ModalWindows()
{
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
    auto* splash = new frmStart([this] {
        auto* main = new frmHaupt(*m_help, ModalWindows());
        main->setAttribute(Qt::WA_DeleteOnClose);
        main->show();
    });
    splash->show();
}

}  // namespace chromvis
