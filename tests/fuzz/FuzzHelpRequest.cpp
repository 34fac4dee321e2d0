// libFuzzer: the help request parser on arbitrary bytes, once as a message off the socket and
// once as a command line. What it accepts must be a request the viewer can rely on, in the one
// spelling the program writes; anything else aborts with a description.
#include "platform/help/HelpRequest.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace chromvis {
namespace {

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "\nfuzz_help_request: %s\n", what.c_str());
    std::abort();
}

void CheckAccepted(const HelpRequest& request, const std::vector<std::string>& arguments)
{
    if (request.file.empty() || request.file[0] != '/') Fail("a help file that is not an absolute path");
    if (request.file.size() > kMaxHelpPathBytes) Fail("a help file path above the limit");
    if (request.file.find('\0') != std::string::npos) Fail("a NUL in the help file path");
    switch (request.kind) {
    case HelpRequest::Kind::Contents:
        if (request.number != 0) Fail("contents with a number");
        break;
    case HelpRequest::Kind::Topic:
        if (request.number < 1 || request.number > kMaxContextNumber) Fail("number " + std::to_string(request.number));
        break;
    }
    // One spelling per request: what was accepted is exactly what the program would send.
    if (HelpRequestArguments(request) != arguments) Fail("an accepted list the program would spell differently");
    if (ParseHelpRequest(HelpRequestArguments(request)) != request) Fail("a request that does not read back");
}

void Check(std::string_view bytes)
{
    const std::size_t length = HelpMessageLength(bytes);
    if (length > bytes.size()) Fail("a message longer than its bytes");
    if (const auto arguments = DecodeHelpMessage(bytes)) {
        if (length != bytes.size()) Fail("a message decoded that is not complete");
        if (EncodeHelpMessage(*arguments) != bytes) Fail("a message that does not encode back to its bytes");
        if (const auto request = ParseHelpRequest(*arguments)) CheckAccepted(*request, *arguments);
    } else if (length == bytes.size() && length > 0 && length <= kMaxHelpMessageBytes) {
        Fail("a complete message within the limit refused");
    }

    std::vector<std::string> commandLine;
    for (std::size_t start = 0; start <= bytes.size();) {
        const std::size_t nul = bytes.find('\0', start);
        const std::size_t end = nul == std::string_view::npos ? bytes.size() : nul;
        commandLine.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    if (const auto request = ParseHelpRequest(commandLine)) CheckAccepted(*request, commandLine);
}

}  // namespace
}  // namespace chromvis

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    chromvis::Check(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
