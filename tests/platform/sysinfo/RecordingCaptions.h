#pragma once
#include "platform/sysinfo/AboutFacts.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace chromvis::testing {

// Keeps the captions by label ("os", "owner", "company", "memory") and, when given a
// log, writes "set <label> <text>" into it, so a fake store's entries interleave.
class RecordingCaptions final : public AboutCaptions {
public:
    explicit RecordingCaptions(std::vector<std::string>* log = nullptr) : log_(log) {}

    std::map<std::string, QString> captions;

    void SetOsCaption(const QString& text) override { Record("os", text); }
    void SetOwnerCaption(const QString& text) override { Record("owner", text); }
    void SetCompanyCaption(const QString& text) override { Record("company", text); }
    void SetMemoryCaption(const QString& text) override { Record("memory", text); }

private:
    void Record(const std::string& label, const QString& text)
    {
        captions[label] = text;
        if (log_ != nullptr) log_->push_back("set " + label + " " + text.toStdString());
    }

    std::vector<std::string>* log_;
};

}  // namespace chromvis::testing
