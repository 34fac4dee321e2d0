// libFuzzer: the help-file parser on arbitrary bytes. Besides not crashing or leaking, what
// it returns must be what the viewer can rely on; anything else aborts with a description.
#include "platform/help/HelpFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace chromvis {
namespace {

// Prints the reason to stderr before aborting, because libFuzzer only sees the abort as a crash of
// the current input and cannot tell which check broke.
[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "\nfuzz_help_file: %s\n", what.c_str());
    std::abort();
}

// Strict UTF-8 without control characters but tab and newline: what the viewer is given
// comes from lines the parser accepted.
bool IsCleanText(std::string_view text)
{
    // Bytes are read as unsigned so that values from 0x80 up compare and mask correctly whether or
    // not plain char is signed.
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned c = b[i];
        if (c < 0x80) {
            // Carriage return is refused as well, so for a file with CRLF line ends the parser
            // must have dropped the CR before storing a line.
            if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) return false;
            ++i;
            continue;
        }
        // The lead byte gives the sequence length and the top bits of the code point. A stray
        // continuation byte (0x80 to 0xBF) or a lead byte from 0xF8 up fits no pattern and is
        // refused.
        std::size_t length;
        std::uint32_t code;
        if ((c & 0xE0) == 0xC0)
            length = 2, code = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            length = 3, code = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            length = 4, code = c & 0x07;
        else
            return false;
        // Must come before the loop, which reads b[i + 1] up to b[i + length - 1]. Since i is
        // below the size, the subtraction cannot wrap.
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((b[i + k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (b[i + k] & 0x3F);
        }
        // Indexed by sequence length: the smallest code point that really needs that many bytes.
        // C0 AF decodes to 0x2F, below 0x80, so it is an overlong spelling and refused; ED A0 80
        // decodes to 0xD800, a surrogate.
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// The rules shared by contents, topics and popups; `what` only names the kind in the message.
// Whether a title must be there differs by kind and is left to Check.
void CheckEntry(const HelpEntry& entry, const char* what, int lines)
{
    if (entry.body.empty()) Fail(std::string(what) + " with an empty body");
    if (!IsCleanText(entry.body) || !IsCleanText(entry.title))
        Fail(std::string(what) + " with bytes that are not clean UTF-8");
    if (entry.title.size() > kMaxHelpTitleBytes) Fail(std::string(what) + " with a title above the limit");
    if (entry.title.find('\n') != std::string::npos) Fail(std::string(what) + " with a title of more than one line");
    if (entry.line < 2 || entry.line > lines) Fail(std::string(what) + " from line " + std::to_string(entry.line));
}

void Check(std::string_view bytes)
{
    const HelpFileParse parse = ParseHelpFile(bytes);
    const HelpFile& file = parse.file;
    int lines = 1;
    // One more than the number of newlines, so "a" has one line and "a\n" has two. This is the
    // upper bound for the line numbers of entries and errors below.
    for (const char c : bytes) lines += c == '\n';

    // Memory in proportion to the input: all it keeps is cut from it (plus the default
    // contents title, shorter than the directive it stands for).
    std::size_t kept = file.title.size();
    if (file.contents) kept += file.contents->title.size() + file.contents->body.size();
    for (const auto& [number, entry] : file.topics) kept += entry.title.size() + entry.body.size();
    for (const auto& [number, entry] : file.popups) kept += entry.title.size() + entry.body.size();
    if (kept > bytes.size()) Fail("keeps more text than it was given");

    // Holds in both directions: a single section of whatever kind makes the file usable, and a
    // file title alone does not.
    if (parse.usable != (file.contents || !file.topics.empty() || !file.popups.empty()))
        Fail("usable does not say whether anything was read");
    if (!parse.usable && parse.errors.empty()) Fail("an unusable file without a reason");
    if (parse.errors.size() > kMaxHelpFileErrors + 1) Fail("more errors than the limit and its closing note");

    if (!IsCleanText(file.title) || file.title.size() > kMaxHelpTitleBytes ||
        file.title.find('\n') != std::string::npos)
        Fail("a window title that is not one clean line within the limit");
    if (file.contents) CheckEntry(*file.contents, "contents", lines);
    for (const auto& [number, entry] : file.topics) {
        if (number < 1 || number > kMaxContextNumber) Fail("topic number " + std::to_string(number));
        if (entry.title.empty()) Fail("topic without a title");
        // Compares addresses, so the lookup has to return the stored entry itself and not an equal
        // one.
        if (file.Topic(number) != &entry) Fail("Topic() does not find a topic");
        // Topics and popups share one range of numbers. Checking from the topic side is enough,
        // since a number in both maps is met here.
        if (file.Popup(number)) Fail("number " + std::to_string(number) + " is both topic and popup");
        CheckEntry(entry, "topic", lines);
    }
    for (const auto& [number, entry] : file.popups) {
        if (number < 1 || number > kMaxContextNumber) Fail("popup number " + std::to_string(number));
        if (!entry.title.empty()) Fail("popup with a title");
        if (file.Popup(number) != &entry) Fail("Popup() does not find a popup");
        CheckEntry(entry, "popup", lines);
    }
    for (const int outside : {0, -1, kMaxContextNumber + 1})
        if (file.Topic(outside) || file.Popup(outside))
            Fail("a number outside 1.." + std::to_string(kMaxContextNumber) + " is found");

    for (const HelpFileError& error : parse.errors) {
        if (error.line < 0 || error.line > lines) Fail("an error in line " + std::to_string(error.line));
        // The formatted text is checked too because messages quote pieces of the input, which
        // could carry bad bytes into the window.
        const std::string shown = FormatHelpFileError(error);
        if (error.message.empty() || !IsCleanText(shown)) Fail("an error message the viewer cannot show");
    }
}

}  // namespace
}  // namespace chromvis

// libFuzzer calls this many times in one process, so nothing may be carried over from one input to
// the next.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    chromvis::Check(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
