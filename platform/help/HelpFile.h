#pragma once
// The help file: a UTF-8 text of our own format (docs/help-format.md) with a contents page,
// topics and popups, each keyed by a context number. Standard C++ only, so the parser
// builds without the toolkit and can be fed arbitrary bytes by a fuzzer. The viewer reads it
// for its help window, the program for its popups.
//
// The parser never throws on content, keeps memory proportional to its (bounded) input and
// drops what it cannot read: a broken section is skipped and reported, the rest is kept.
#include "platform/help/HelpContexts.h"  // kMaxContextNumber

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chromvis {

// Larger input is refused before parsing; our file is a few dozen KiB.
inline constexpr std::size_t kMaxHelpFileBytes = 1024 * 1024;
// A title longer than this is a sign of a damaged directive line.
inline constexpr std::size_t kMaxHelpTitleBytes = 200;
// After this many errors only a closing note is added.
inline constexpr std::size_t kMaxHelpFileErrors = 50;

// How the bodies are shown, in the viewer's pages and the program's popups alike: Qt's defaults
// are sized for web pages, and the help reads better a step smaller.
inline constexpr char kHelpStyleSheet[] =
    "h1 { font-size: x-large; margin-bottom: 8px; }"
    "h2 { font-size: large; margin-top: 14px; }"
    "h3 { font-size: medium; margin-top: 10px; }";

struct HelpEntry {
    std::string title;  // plain text; empty for popups
    std::string body;   // a Qt rich-text HTML fragment
    int line = 0;       // where its directive stood
};

struct HelpFile {
    std::string title;  // the viewer's window title; may be empty
    std::optional<HelpEntry> contents;
    std::map<int, HelpEntry> topics;
    std::map<int, HelpEntry> popups;

    const HelpEntry* Topic(int number) const;
    const HelpEntry* Popup(int number) const;
};

struct HelpFileError {
    int line = 0;         // 1-based; 0 means the file as a whole
    std::string message;  // German, for the viewer to show
};

struct HelpFileParse {
    HelpFile file;
    std::vector<HelpFileError> errors;  // also for a usable file: what was skipped
    bool usable = false;                // false: nothing of the file may be shown
};

HelpFileParse ParseHelpFile(std::string_view bytes);

// Reads at most kMaxHelpFileBytes + 1 bytes, so a huge file costs no more than that, and only
// from a regular file, which it opens without waiting: anything else is refused as a missing file.
HelpFileParse ReadHelpFile(const std::filesystem::path& path);

// "Zeile 12: …" or the bare message for the file as a whole.
std::string FormatHelpFileError(const HelpFileError& error);

}  // namespace chromvis
