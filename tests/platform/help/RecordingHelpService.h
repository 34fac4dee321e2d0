#pragma once
// A help service that only records what the windows ask of it, for the windows' tests.
#include "platform/help/HelpService.h"

#include <vector>

namespace chromvis {

class RecordingHelpService final : public HelpService {
public:
    enum class Operation { ShowHelpTopic, ShowHelpPopup, OpenHelpFile, OpenWebPage };

    struct Call {
        Operation operation;
        QWidget* owner = nullptr;  // compare only; it may be gone by then
        int contextNumber = 0;     // topics and popups
        QString address;           // web pages

        friend bool operator==(const Call&, const Call&) = default;
    };

    void ShowHelpTopic(QWidget* owner, int contextNumber) override
    {
        calls.push_back({Operation::ShowHelpTopic, owner, contextNumber, {}});
    }
    void ShowHelpPopup(QWidget* owner, int contextNumber) override
    {
        calls.push_back({Operation::ShowHelpPopup, owner, contextNumber, {}});
    }
    void OpenHelpFile(QWidget* owner) override { calls.push_back({Operation::OpenHelpFile, owner, 0, {}}); }
    void OpenWebPage(const QString& address) override { calls.push_back({Operation::OpenWebPage, nullptr, 0, address}); }

    std::vector<Call> calls;
};

}  // namespace chromvis
