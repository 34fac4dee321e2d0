/*
 * Turns the bytes of a help file into a contents page, topics and popups, with messages in German
 * about what was left out. ReadHelpFile loads the file and passes it to ParseHelpFile, which runs
 * a fresh Parser over it line by line. A directive closes the section before it and may open the
 * next; other lines add to the open section's body. Only Close stores a section, once its end is
 * known, so a faulty one is reported and dropped while the rest of the file is still read.
 */
#include "platform/help/HelpFile.h"

#include "platform/help/Utf8.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace chromvis {

const HelpEntry* HelpFile::Topic(int number) const
{
    const auto found = topics.find(number);
    return found == topics.end() ? nullptr : &found->second;
}

const HelpEntry* HelpFile::Popup(int number) const
{
    const auto found = popups.find(number);
    return found == popups.end() ? nullptr : &found->second;
}

std::string FormatHelpFileError(const HelpFileError& error)
{
    if (error.line <= 0) return error.message;
    return "Zeile " + std::to_string(error.line) + ": " + error.message;
}

namespace {

constexpr std::string_view kHeader = "@chromvis-help 1";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Line ends count as blank here because Run also asks this of the entire file.
bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF) and no control
// characters but the tab: anything else means the bytes are not the text we wrote.
const char* LineProblem(std::string_view line)
{
    for (std::size_t i = 0; i < line.size();) {
        const auto lead = static_cast<unsigned char>(line[i]);
        if ((lead < 0x20 && lead != '\t') || lead == 0x7F) return "Steuerzeichen";
        const std::size_t length = Utf8CharacterLength(line, i);
        // A length of 0 has to end the loop, since adding it would never move on.
        if (length == 0) return "ungültige UTF-8-Bytes";
        i += length;
    }
    return nullptr;
}

// Valid UTF-8 assumed; cuts at a character boundary so the message stays valid UTF-8.
std::string Shortened(std::string_view text, std::size_t maxBytes = 32)
{
    if (text.size() <= maxBytes) return std::string(text);
    // The byte at the cut is the first one left out. If byte 32 is the second half of an "ü", the
    // cut moves back to 31 and the letter goes entirely.
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "…";
}

// Decimal digits only, no sign, no leading zero, 1 to kMaxContextNumber.
std::optional<int> ParseNumber(std::string_view text)
{
    // Five digits are at most 99999, so the sum below cannot overflow; 65536 passes here and fails
    // the range check at the end.
    if (text.empty() || text.size() > 5 || text[0] == '0') return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kMaxContextNumber) return std::nullopt;
    return value;
}

std::string Quoted(std::string_view text) { return "„" + std::string(text) + "“"; }

class Parser {
public:
    HelpFileParse Run(std::string_view bytes);

private:
    // None means no section is open, so text there is stray. Skipped is a section whose opening
    // line was refused: its text is dropped without another message, as the reason has been given.
    enum class Kind { None, Contents, Topic, Popup, Skipped };

    void AddError(int line, std::string message);
    void Directive(int line, std::string_view text);
    void BodyLine(int line, std::string_view text);
    void Open(Kind kind, int line, int number, std::string_view title);
    void Skip(int line, std::string message);
    void Close();
    // The line where a number is already in use, or 0.
    int NumberInUse(int number) const;

    HelpFileParse m_result;
    bool m_truncatedErrors = false;
    bool m_sawSection = false;
    bool m_sawTitle = false;
    bool m_ended = false;

    Kind m_kind = Kind::None;
    int m_line = 0;
    int m_number = 0;
    std::string m_title;
    std::string m_body;
    // Set when a line of the open section is unreadable; Close then stores nothing of it.
    bool m_broken = false;
    bool m_reportedStrayText = false;
};

void Parser::AddError(int line, std::string message)
{
    if (m_truncatedErrors) return;
    // One closing notice follows the last error that fits, so the list never grows beyond the
    // limit plus one.
    if (m_result.errors.size() >= kMaxHelpFileErrors) {
        m_result.errors.push_back({0, "Weitere Fehler werden nicht aufgeführt."});
        m_truncatedErrors = true;
        return;
    }
    m_result.errors.push_back({line, std::move(message)});
}

int Parser::NumberInUse(int number) const
{
    // Topics and popups share one range of numbers. Only stored sections are found, so a number
    // whose section was dropped as empty or unreadable is free for a later one.
    if (const HelpEntry* topic = m_result.file.Topic(number)) return topic->line;
    if (const HelpEntry* popup = m_result.file.Popup(number)) return popup->line;
    return 0;
}

void Parser::Open(Kind kind, int line, int number, std::string_view title)
{
    Close();
    m_kind = kind;
    m_line = line;
    m_number = number;
    m_title = std::string(title);
    m_body.clear();
    m_broken = false;
    // A skipped section counts as well, so a title directive after it comes too late.
    m_sawSection = true;
}

void Parser::Skip(int line, std::string message)
{
    AddError(line, std::move(message));
    Open(Kind::Skipped, line, 0, {});
}

void Parser::Close()
{
    const Kind kind = m_kind;
    // Reset first, so that a second Close, as when Directive and then Open call it, does nothing.
    m_kind = Kind::None;
    if (kind == Kind::None || kind == Kind::Skipped || m_broken) return;

    // Blank lines and spaces at the end go; BodyLine has already kept blank lines from the start,
    // so an empty body means there was no visible text.
    while (!m_body.empty() && (m_body.back() == '\n' || m_body.back() == ' ' || m_body.back() == '\t')) {
        m_body.pop_back();
    }
    if (m_body.empty()) {
        AddError(m_line, "Abschnitt ohne Text wird übersprungen.");
        return;
    }
    HelpEntry entry{std::move(m_title), std::move(m_body), m_line};
    switch (kind) {
    case Kind::Contents: m_result.file.contents = std::move(entry); break;
    // emplace would keep an earlier entry of the same number, but Directive has refused such
    // numbers before the section opened.
    case Kind::Topic: m_result.file.topics.emplace(m_number, std::move(entry)); break;
    case Kind::Popup: m_result.file.popups.emplace(m_number, std::move(entry)); break;
    default: break;
    }
    m_title.clear();
    m_body.clear();
}

void Parser::Directive(int line, std::string_view text)
{
    const std::string_view rest = text.substr(1);
    const auto space = rest.find_first_of(" \t");
    const std::string_view name = rest.substr(0, space);
    // For "@topic  12  Farben" the name is "topic" and the arguments are "12  Farben", which split
    // further below into number and title. Trimming here means the number starts at the first
    // character.
    const std::string_view args = space == std::string_view::npos ? std::string_view{} : Trim(rest.substr(space));
    Close();  // every directive ends the section before it, so the checks below see it

    if (name == "contents") {
        // Only a stored page counts, so a contents section without text does not block a later
        // one.
        if (m_result.file.contents) {
            Skip(line, "zweite Inhaltsseite wird übersprungen (die erste steht in Zeile " +
                           std::to_string(m_result.file.contents->line) + ").");
        } else if (args.size() > kMaxHelpTitleBytes) {
            Skip(line, "Titel zu lang; die Inhaltsseite wird übersprungen.");
        } else {
            Open(Kind::Contents, line, 0, args.empty() ? std::string_view("Inhalt") : args);
        }
        return;
    }
    if (name == "topic" || name == "popup") {
        const bool topic = name == "topic";
        const auto gap = args.find_first_of(" \t");
        const std::string_view numberText = args.substr(0, gap);
        const std::string_view title = gap == std::string_view::npos ? std::string_view{} : Trim(args.substr(gap));
        const std::optional<int> number = ParseNumber(numberText);
        const std::string what = topic ? "das Thema" : "die Kurzhilfe";
        if (!number) {
            // The rejected text can be as long as the line, so it is shortened for the message.
            Skip(line, Quoted(Shortened(numberText)) + " ist keine Nummer von 1 bis " +
                           std::to_string(kMaxContextNumber) + "; " + what + " wird übersprungen.");
        } else if (const int used = NumberInUse(*number)) {
            Skip(line, "Nummer " + std::to_string(*number) + " ist schon in Zeile " + std::to_string(used) +
                           " vergeben; " + what + " wird übersprungen.");
        } else if (topic && title.empty()) {
            Skip(line, "Thema " + std::to_string(*number) + " ohne Titel wird übersprungen.");
        } else if (title.size() > kMaxHelpTitleBytes) {
            Skip(line, "Titel zu lang; das Thema wird übersprungen.");
        } else if (!topic && !title.empty()) {
            Skip(line, "nach „@popup " + std::to_string(*number) +
                           "“ darf nichts mehr stehen; die Kurzhilfe wird übersprungen.");
        } else {
            Open(topic ? Kind::Topic : Kind::Popup, line, *number, title);
        }
        return;
    }
    if (name == "title") {
        if (m_sawSection || m_sawTitle) {
            // Skipping opens a section to be ignored, so text after the refused line is dropped
            // quietly and not reported as stray.
            Skip(line, "„@title“ darf nur einmal und nur vor dem ersten Abschnitt stehen.");
        } else if (args.empty() || args.size() > kMaxHelpTitleBytes) {
            Skip(line, "„@title“ braucht einen Titel von höchstens " + std::to_string(kMaxHelpTitleBytes) + " Bytes.");
        } else {
            m_result.file.title = std::string(args);
            m_sawTitle = true;
        }
        return;
    }
    if (name == "end") {
        if (!args.empty()) {
            // The file has not ended then: reading goes on, and without a proper end directive
            // later it counts as cut off.
            Skip(line, "nach „@end“ darf nichts mehr stehen.");
            return;
        }
        // The last section was already stored by the Close above.
        m_ended = true;
        return;
    }
    // Appended, not "@" + …: GCC 12 at -O3 takes that for an overlapping copy (-Wrestrict).
    std::string directive(1, '@');
    directive += Shortened(name);
    Skip(line, "unbekannte Anweisung " + Quoted(directive) + "; der Abschnitt wird übersprungen.");
}

void Parser::BodyLine(int line, std::string_view text)
{
    switch (m_kind) {
    case Kind::Skipped: return;
    case Kind::None:
        // Stray text is reported once per file; unreadable stray lines share the same flag.
        if (!IsBlank(text) && !m_reportedStrayText) {
            AddError(line, "Text außerhalb eines Abschnitts wird ignoriert.");
            m_reportedStrayText = true;
        }
        return;
    default: break;
    }
    if (m_broken) return;
    if (m_body.empty() && IsBlank(text)) return;
    // The line break goes between lines, not after each: an empty line, "A", an empty line and "B"
    // give "A", one blank line, "B".
    if (!m_body.empty()) m_body += '\n';
    m_body += text;
}

HelpFileParse Parser::Run(std::string_view bytes)
{
    if (bytes.size() > kMaxHelpFileBytes) {
        AddError(0, "Die Datei ist größer als " + std::to_string(kMaxHelpFileBytes / (1024 * 1024)) +
                        " MiB und wird nicht gelesen.");
        // m_result is a member, so without std::move the return would copy it.
        return std::move(m_result);
    }
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
    if (IsBlank(bytes)) {
        AddError(0, "Die Datei ist leer.");
        return std::move(m_result);
    }

    int lineNumber = 0;
    std::size_t position = 0;
    while (position < bytes.size()) {
        const auto newline = bytes.find('\n', position);
        const std::size_t end = newline == std::string_view::npos ? bytes.size() : newline;
        std::string_view text = bytes.substr(position, end - position);
        // After a last line without a line break this lies beyond the end, which stops the loop.
        position = end + 1;
        ++lineNumber;
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);

        if (lineNumber == 1) {
            // The match is exact, so even a space after the header refuses the file. Without it
            // nothing else is read.
            if (text != kHeader) {
                AddError(1, "Das ist keine Chromvis-Hilfedatei: die erste Zeile muss " + Quoted(kHeader) + " lauten.");
                return std::move(m_result);
            }
            continue;
        }
        if (m_ended) {
            if (!IsBlank(text)) {
                AddError(lineNumber, "Text nach „@end“ wird ignoriert.");
                // One message is enough, and nothing further can change the result.
                break;
            }
            continue;
        }
        // Checked before the line is taken as a directive, so an unreadable opening line is not
        // obeyed. Inside a section it spoils that section, and the text after it is not added
        // either.
        if (const char* problem = LineProblem(text)) {
            if (m_kind == Kind::Skipped || m_broken) continue;
            if (m_kind == Kind::None) {
                if (!m_reportedStrayText) {
                    AddError(lineNumber, std::string(problem) + " außerhalb eines Abschnitts werden ignoriert.");
                    m_reportedStrayText = true;
                }
                continue;
            }
            AddError(lineNumber, std::string(problem) + "; der Abschnitt aus Zeile " + std::to_string(m_line) +
                                     " wird übersprungen.");
            m_broken = true;
            continue;
        }
        // A comment line vanishes without leaving a blank line in the body.
        if (text.substr(0, 2) == "@#") continue;
        if (text.substr(0, 2) == "@@") {
            // Dropping one sign lets body text begin with "@": "@@name" is stored as "@name".
            BodyLine(lineNumber, text.substr(1));
        } else if (!text.empty() && text[0] == '@') {
            Directive(lineNumber, text);
        } else {
            BodyLine(lineNumber, text);
        }
    }

    if (!m_ended) {
        const bool open = m_kind == Kind::Contents || m_kind == Kind::Topic || m_kind == Kind::Popup;
        std::string message = "Die Datei endet ohne „@end“ – sie ist wohl abgeschnitten.";
        if (open) message += " Der letzte Abschnitt (Zeile " + std::to_string(m_line) + ") wird übersprungen.";
        AddError(0, std::move(message));
        // The last section is never stored, because nothing shows that its text is complete; the
        // sections before it stay.
        m_kind = Kind::None;
    }

    const HelpFile& file = m_result.file;
    // Errors may accompany a usable result; a title alone does not make one.
    m_result.usable = file.contents || !file.topics.empty() || !file.popups.empty();
    if (!m_result.usable) AddError(0, "Die Datei enthält keinen lesbaren Abschnitt.");
    return std::move(m_result);
}

}  // namespace

HelpFileParse ParseHelpFile(std::string_view bytes) { return Parser().Run(bytes); }

// Opened without waiting and read only when it is a regular file: a FIFO would hold the open
// until some writer came, and a device may never end. Whatever is refused reads as a missing
// file does, with its own reason.
HelpFileParse ReadHelpFile(const std::filesystem::path& path)
{
    HelpFileParse failed;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        failed.errors.push_back({0, "Die Datei fehlt oder lässt sich nicht öffnen."});
        return failed;
    }
    struct Closer {
        // Closes the descriptor on every way out below.
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat status {};
    // Asks about the opened descriptor, not the path, so the answer holds for the very file that
    // is read.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        failed.errors.push_back({0, "Das ist keine gewöhnliche Datei."});
        return failed;
    }
    // A regular file never makes a read wait, so O_NONBLOCK may stay.
    std::string bytes;
    char buffer[16384];
    while (bytes.size() <= kMaxHelpFileBytes) {
        // Reads at most one byte more than the limit, so the parser can tell a file of just the
        // allowed size from one too large without loading the rest.
        const std::size_t wanted = std::min(sizeof buffer, kMaxHelpFileBytes + 1 - bytes.size());
        const ssize_t got = read(fd, buffer, wanted);
        // A signal interrupted the read before any data came; it is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            failed.errors.push_back({0, "Die Datei lässt sich nicht lesen."});
            return failed;
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return ParseHelpFile(bytes);
}

}  // namespace chromvis
