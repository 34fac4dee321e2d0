// libFuzzer entry: the parser must take any bytes without crashing, in bounded memory.
#include "platform/help/HelpFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const chromvis::HelpFileParse parse =
        chromvis::ParseHelpFile(std::string_view(reinterpret_cast<const char*>(data), size));
    // What the parser keeps is cut from its input, never more.
    std::size_t kept = parse.file.title.size();
    if (parse.file.contents) kept += parse.file.contents->body.size() + parse.file.contents->title.size();
    for (const auto& [number, entry] : parse.file.topics) kept += entry.body.size() + entry.title.size();
    for (const auto& [number, entry] : parse.file.popups) kept += entry.body.size();
    if (kept > size || parse.errors.size() > chromvis::kMaxHelpFileErrors + 1) std::abort();
    if (parse.usable != (parse.file.contents || !parse.file.topics.empty() || !parse.file.popups.empty())) std::abort();
    return 0;
}
