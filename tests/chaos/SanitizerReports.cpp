/*
 * Reads sanitizer reports as plain text and ELF files as raw structures. ReportCause finds the
 * kind of fault, and ReportSignature adds the program's functions from the first stack to it, so
 * that two reports can be compared as strings. IsOnlyKnownLeak goes through a leak report line by
 * line and compares size, allocating frame and, through ModulePath and BuildIdOf, the very build
 * of the library. The functions keep no state between calls.
 */
#include "SanitizerReports.h"

#include <elf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace chromvis::chaos {
namespace {

// libQt6Gui.so.6 of Debian 12's libqt6gui6 6.4.2+dfsg-10.
constexpr const char* kQtGuiBuildId = "0ef2201baf9b32a032a2739de13b6c070e1871cf";
// The return address of `new QKeyEvent(...)` (88 bytes) there, less one, as the reports print it.
constexpr const char* kAllocatingFrame = "/libQt6Gui.so.6+0x436349)";
// A direct leak must be an exact multiple of this: 176 bytes in 2 objects fits, 176 bytes in 1
// object does not.
constexpr long kKeyEventSize = 88;

// The path in "#1 0x7f... (/lib/x86_64-linux-gnu/libQt6Gui.so.6+0x436349)".
std::string ModulePath(const std::string& frame)
{
    // Both searches run from the end because a path may hold these characters itself: in
    // "(/usr/lib/libstdc++.so.6+0x1234)" only the last plus sign starts the offset.
    const std::size_t open = frame.rfind('(');
    const std::size_t plus = frame.rfind('+');
    if (open == std::string::npos || plus == std::string::npos || plus < open) return "";
    return frame.substr(open + 1, plus - open - 1);
}

}  // namespace

std::string ReportCause(const std::string& report)
{
    // Leaks are sorted out first: their summary line goes on with a byte count, which the search
    // below would take for the cause.
    if (report.find("detected memory leaks") != std::string::npos) return "leak";
    // "SUMMARY: AddressSanitizer: bad-free PLACE in FUNCTION": the word after the tool.
    const std::size_t summary = report.find("SUMMARY: ");
    if (summary != std::string::npos) {
        // The 9 skips "SUMMARY: " itself, whose own colon and blank would otherwise be found
        // instead of those behind the tool's name.
        const std::size_t tool = report.find(": ", summary + 9);
        if (tool != std::string::npos) {
            const std::size_t end = report.find_first_of(" \n", tool + 2);
            return report.substr(tool + 2, end == std::string::npos ? std::string::npos : end - tool - 2);
        }
    }
    const std::size_t error = report.find("ERROR: ");
    // Without a line end the length becomes huge, and substr cuts it off at the end of the report.
    if (error != std::string::npos) return report.substr(error + 7, report.find('\n', error) - error - 7);
    return "a report";
}

std::string ReportSignature(const std::string& report)
{
    std::string signature = "sanitizer " + ReportCause(report);
    std::istringstream lines(report);
    std::vector<std::string> seen;
    bool inStack = false;
    for (std::string line; std::getline(lines, line);) {
        const bool frame = line.rfind("    #", 0) == 0;
        // The first line after the first stack that is no frame ends the search, so later stacks,
        // such as where the memory was freed, do not change the signature.
        if (inStack && !frame) break;
        inStack = inStack || frame;
        const std::size_t at = line.find(" in chromvis::");
        if (!frame || at == std::string::npos) continue;
        // Skips " in " and stops before the parameters: " in chromvis::Foo(int)" gives
        // "chromvis::Foo".
        const std::string name = line.substr(at + 4, line.find('(', at) - at - 4);
        // A function that recurses is listed once, so the depth of the recursion does not matter.
        // It also lets the loop below tell the first name by its value.
        if (std::find(seen.begin(), seen.end(), name) == seen.end()) seen.push_back(name);
    }
    for (const std::string& name : seen) signature += (name == seen.front() ? " in " : " < ") + name;
    return signature;
}

std::string BuildIdOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    Elf64_Ehdr header{};
    if (!file.read(reinterpret_cast<char*>(&header), sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return "";
    for (int i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section{};
        // Steps by the entry size the header states, which need not be the size of Elf64_Shdr.
        file.seekg(std::streamoff(header.e_shoff + Elf64_Off(i) * header.e_shentsize));
        if (!file.read(reinterpret_cast<char*>(&section), sizeof section)) return "";
        // The limit keeps a damaged size field from causing a huge allocation.
        if (section.sh_type != SHT_NOTE || section.sh_size > 4096) continue;
        std::vector<unsigned char> notes(section.sh_size);
        file.seekg(std::streamoff(section.sh_offset));
        if (!file.read(reinterpret_cast<char*>(notes.data()), std::streamsize(notes.size()))) return "";
        for (std::size_t at = 0; at + sizeof(Elf64_Nhdr) <= notes.size();) {
            Elf64_Nhdr note{};
            std::memcpy(&note, notes.data() + at, sizeof note);
            const std::size_t name = at + sizeof note;
            // Name and descriptor are each padded to a multiple of four bytes: a name of 5 bytes
            // takes up 8.
            const std::size_t desc = name + ((note.n_namesz + 3) & ~3u);
            if (desc + note.n_descsz > notes.size()) break;
            // The length 4 counts the zero byte behind "GNU", and memcmp compares it too.
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
                std::memcmp(notes.data() + name, "GNU", 4) == 0) {
                std::string id;
                char hex[3];
                for (std::size_t k = 0; k < note.n_descsz; ++k) {
                    std::snprintf(hex, sizeof hex, "%02x", notes[desc + k]);
                    id += hex;
                }
                return id;
            }
            at = desc + ((note.n_descsz + 3) & ~3u);
        }
    }
    return "";
}

bool IsOnlyKnownLeak(const std::string& report)
{
    if (report.find("ERROR: LeakSanitizer: detected memory leaks") == std::string::npos) return false;
    std::istringstream lines(report);
    int direct = 0;
    bool inDirect = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Direct leak of ", 0) == 0) {
            long bytes = 0, objects = 0;
            // The size is tested before any frame, so a direct leak of another size ends the check
            // at once.
            if (std::sscanf(line.c_str(), "Direct leak of %ld byte(s) in %ld object(s)", &bytes, &objects) != 2 ||
                bytes != kKeyEventSize * objects)
                return false;
            ++direct;
            inDirect = true;
            continue;
        }
        if (line.rfind("Indirect leak of ", 0) == 0) inDirect = false;
        // The frame after operator new: where the leaked block was made.
        if (inDirect && line.find("    #1 ") == 0) {
            // The length test comes first because the subtraction in the next line would wrap
            // around on a shorter line. The build id is compared as well, since an offset names
            // the same call only within one build.
            if (line.size() < std::strlen(kAllocatingFrame) ||
                line.compare(line.size() - std::strlen(kAllocatingFrame), std::string::npos, kAllocatingFrame) != 0 ||
                BuildIdOf(ModulePath(line)) != kQtGuiBuildId)
                return false;
            inDirect = false;
        }
    }
    // A report with the leak heading but no direct leak does not count as the known one.
    return direct > 0;
}

}  // namespace chromvis::chaos
