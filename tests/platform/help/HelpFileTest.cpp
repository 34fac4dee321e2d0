/*
 * Checks the help file format from three sides: text built in memory goes to ParseHelpFile, files
 * and other paths on disk go to ReadHelpFile, and last the shipped file is read and its content
 * checked. Most memory cases start from GoodFile, so a damaged spot has a known line number that
 * HasErrorAt can look for. A damaged file may still be usable: the tests expect an error for the
 * bad section and the sound sections kept beside it. An unusable parse must hold no sections.
 * Describe puts the parser's complaints into the failure messages.
 */
#include "platform/help/HelpFile.h"

#include "tests/platform/help/FifoWatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <set>

#include <unistd.h>

namespace chromvis {
namespace {

// A small, complete file; the broken cases below are this file with one part damaged.
std::string GoodFile(std::string_view topicOneBody = "<p>Eins</p>")
{
    return "@chromvis-help 1\n"
           "@title Testhilfe\n"
           "@contents\n"
           "<p><a href=\"topic:1\">Eins</a></p>\n"
           "@topic 1 Erstes Thema\n" +
           std::string(topicOneBody) +
           "\n"
           "@popup 6\n"
           "<p>Sechs</p>\n"
           "@end\n";
}

bool HasErrorAt(const HelpFileParse& parse, int line, std::string_view fragment)
{
    for (const HelpFileError& error : parse.errors) {
        if (error.line == line && error.message.find(fragment) != std::string::npos) return true;
    }
    return false;
}

// Usability and the formatted errors in one string, for the message of a failed check.
std::string Describe(const HelpFileParse& parse)
{
    std::string text = parse.usable ? "usable;" : "unusable;";
    for (const HelpFileError& error : parse.errors) text += " [" + FormatHelpFileError(error) + "]";
    return text;
}

TEST(HelpFile, GoodFileParsesWithoutErrors)
{
    // The same file plain, with a UTF-8 byte order mark in front, and with CRLF line ends. The
    // exact comparisons below then also show that neither the mark nor a carriage return ends up
    // in a title or body.
    for (const std::string& variant :
         {GoodFile(), "\xEF\xBB\xBF" + GoodFile(), std::regex_replace(GoodFile(), std::regex("\n"), "\r\n")}) {
        const HelpFileParse parse = ParseHelpFile(variant);
        ASSERT_TRUE(parse.usable) << Describe(parse);
        EXPECT_TRUE(parse.errors.empty()) << Describe(parse);
        EXPECT_EQ(parse.file.title, "Testhilfe");
        ASSERT_TRUE(parse.file.contents);
        // GoodFile gives "@contents" no title of its own, so this is the parser's default.
        EXPECT_EQ(parse.file.contents->title, "Inhalt");
        ASSERT_NE(parse.file.Topic(1), nullptr);
        EXPECT_EQ(parse.file.Topic(1)->title, "Erstes Thema");
        EXPECT_EQ(parse.file.Topic(1)->body, "<p>Eins</p>");
        ASSERT_NE(parse.file.Popup(6), nullptr);
        EXPECT_EQ(parse.file.Popup(6)->body, "<p>Sechs</p>");
    }
}

TEST(HelpFile, EscapedAtSignAndCommentsInBodies)
{
    // A doubled at sign at the start of a line stands for one literal "@", and an "@#" line
    // vanishes together with its line break: three lines go in, two come out.
    const HelpFileParse parse = ParseHelpFile(GoodFile("@@media ist kein Befehl\n@# Notiz für Autoren\n<p>x</p>"));
    ASSERT_NE(parse.file.Topic(1), nullptr) << Describe(parse);
    EXPECT_EQ(parse.file.Topic(1)->body, "@media ist kein Befehl\n<p>x</p>");
    EXPECT_TRUE(parse.errors.empty()) << Describe(parse);
}

// One damaged input and what must come of it. A case can be usable and still need an error, since
// a bad section is skipped without giving up the rest.
struct BrokenCase {
    const char* name;
    // A std::string and not a char pointer, because one case carries a NUL byte.
    std::string bytes;
    bool usable;
    int errorLine;         // where the complaint must point
    const char* fragment;  // and what it must say
    // Looks at what is left of the file after the parse; nullptr where the case has nothing more
    // to check.
    std::function<void(const HelpFile&)> survivors;
};

// For damage in a section added between the two: the neighbours before and after it must both
// survive.
void TopicAndPopupKept(const HelpFile& file)
{
    EXPECT_NE(file.Topic(1), nullptr);
    EXPECT_NE(file.Popup(6), nullptr);
}

std::vector<BrokenCase> BrokenCases()
{
    const std::string good = GoodFile();
    // Ends right after the popup's body, so only the closing directive is gone.
    const std::string withoutEnd = good.substr(0, good.rfind("@end"));
    const std::string withUmlaut = GoodFile("<p>Grün</p>");
    const std::string cutInUmlaut = withUmlaut.substr(0, withUmlaut.find("ü") + 1);
    return {
        {"empty", "", false, 0, "leer", nullptr},
        {"only blank lines", "\n \r\n\t\n", false, 0, "leer", nullptr},
        {"not a help file", "<html><body>Hallo</body></html>\n", false, 1, "keine Chromvis-Hilfedatei", nullptr},
        {"other version", "@chromvis-help 2\n@contents\n<p>x</p>\n@end\n", false, 1, "keine Chromvis-Hilfedatei",
         nullptr},
        {"header only", "@chromvis-help 1\n@end\n", false, 0, "keinen lesbaren Abschnitt", nullptr},
        {"truncated before @end", withoutEnd, true, 0, "abgeschnitten",
         [](const HelpFile& file) {
             EXPECT_NE(file.Topic(1), nullptr);
             EXPECT_EQ(file.Popup(6), nullptr);  // the cut section may be incomplete
         }},
        {"truncated inside a character", cutInUmlaut, true, 6, "UTF-8",
         [](const HelpFile& file) {
             // The contents page was complete before the damaged line; the topic that holds the
             // half character is dropped whole.
             EXPECT_TRUE(file.contents);
             EXPECT_EQ(file.Topic(1), nullptr);
         }},
        {"duplicate number", GoodFile("<p>Eins</p>\n@topic 1 Noch einmal eins\n<p>zwei</p>"), true, 7,
         "schon in Zeile 5",
         [](const HelpFile& file) {
             // The first section with a number wins, and the later one must not replace its body.
             ASSERT_NE(file.Topic(1), nullptr);
             EXPECT_EQ(file.Topic(1)->body, "<p>Eins</p>");
         }},
        {"popup number taken by a topic", GoodFile("<p>Eins</p>\n@popup 1\n<p>x</p>"), true, 7, "schon in Zeile 5",
         [](const HelpFile& file) { EXPECT_EQ(file.Popup(1), nullptr); }},
        {"second contents page", GoodFile("<p>Eins</p>\n@contents Noch ein Inhalt\n<p>x</p>"), true, 7,
         "zweite Inhaltsseite", [](const HelpFile& file) { EXPECT_EQ(file.contents->title, "Inhalt"); }},
        {"unknown directive", GoodFile("<p>Eins</p>\n@topik 3 Tippfehler\n<p>x</p>"), true, 7, "„@topik“",
         [](const HelpFile& file) {
             EXPECT_EQ(file.Topic(3), nullptr);
             TopicAndPopupKept(file);
         }},
        {"number with letters", GoodFile("<p>Eins</p>\n@topic 3a X\n<p>x</p>"), true, 7, "„3a“", TopicAndPopupKept},
        {"number zero", GoodFile("<p>Eins</p>\n@topic 0 X\n<p>x</p>"), true, 7, "„0“", TopicAndPopupKept},
        {"negative number", GoodFile("<p>Eins</p>\n@popup -7\n<p>x</p>"), true, 7, "„-7“", TopicAndPopupKept},
        {"leading zero", GoodFile("<p>Eins</p>\n@popup 07\n<p>x</p>"), true, 7, "„07“", TopicAndPopupKept},
        {"number too large", GoodFile("<p>Eins</p>\n@topic 65536 X\n<p>x</p>"), true, 7, "„65536“", TopicAndPopupKept},
        {"number overflowing int", GoodFile("<p>Eins</p>\n@topic 99999999999999999999 X\n<p>x</p>"), true, 7,
         "keine Nummer", TopicAndPopupKept},
        {"topic without title", GoodFile("<p>Eins</p>\n@topic 3\n<p>x</p>"), true, 7, "ohne Titel", TopicAndPopupKept},
        {"popup with a title", GoodFile("<p>Eins</p>\n@popup 7 Titel\n<p>x</p>"), true, 7, "darf nichts mehr",
         TopicAndPopupKept},
        {"section without text", GoodFile("<p>Eins</p>\n@topic 3 Leer\n   \n"), true, 7, "ohne Text",
         TopicAndPopupKept},
        {"invalid UTF-8 byte", GoodFile("<p>Gr\xFCn</p>"), true, 6, "UTF-8",
         [](const HelpFile& file) {
             // One bad byte costs the section it stands in, not the popup after it.
             EXPECT_EQ(file.Topic(1), nullptr);
             EXPECT_NE(file.Popup(6), nullptr);
         }},
        {"overlong UTF-8", GoodFile("<p>\xC0\xAF</p>"), true, 6, "UTF-8", nullptr},
        {"UTF-8 surrogate", GoodFile("<p>\xED\xA0\x80</p>"), true, 6, "UTF-8", nullptr},
        {"beyond U+10FFFF", GoodFile("<p>\xF4\x90\x80\x80</p>"), true, 6, "UTF-8", nullptr},
        {"NUL byte", GoodFile(std::string("<p>a\0b</p>", 10)), true, 6, "Steuerzeichen", nullptr},
        {"text before the first section", "@chromvis-help 1\nverirrt\n@contents\n<p>x</p>\n@end\n", true, 2,
         "außerhalb", nullptr},
        {"text after @end", good + "nachgeschoben\n", true, 10, "nach „@end“", TopicAndPopupKept},
        {"title after a section", GoodFile("<p>Eins</p>\n@title Später\n<p>x</p>"), true, 7, "„@title“",
         TopicAndPopupKept},
        {"overlong title", GoodFile("<p>Eins</p>\n@topic 3 " + std::string(kMaxHelpTitleBytes + 1, 'T') + "\n<p>x</p>"),
         true, 7, "Titel zu lang", TopicAndPopupKept},
        {"larger than the limit", "@chromvis-help 1\n@contents\n" + std::string(kMaxHelpFileBytes, 'x') + "\n@end\n",
         false, 0, "größer", nullptr},
    };
}

TEST(HelpFile, BrokenFilesAreRejectedOrSkippedWithAClearError)
{
    for (const BrokenCase& c : BrokenCases()) {
        SCOPED_TRACE(c.name);
        const HelpFileParse parse = ParseHelpFile(c.bytes);
        EXPECT_EQ(parse.usable, c.usable) << Describe(parse);
        EXPECT_TRUE(HasErrorAt(parse, c.errorLine, c.fragment)) << Describe(parse);
        if (c.survivors) c.survivors(parse.file);
        // Callers must not find leftovers in a file that was refused, so each kind of section has
        // to be empty.
        if (!parse.usable) {
            EXPECT_FALSE(parse.file.contents);
            EXPECT_TRUE(parse.file.topics.empty());
            EXPECT_TRUE(parse.file.popups.empty());
        }
    }
}

TEST(HelpFile, LargestAcceptedFileStillParses)
{
    // The first build only measures. GoodFile and the "<p>" add 131 bytes to the filler, so the
    // size comes out 131 over the limit; the second build takes that excess off the filler and
    // lands exactly on the limit.
    std::string bytes = GoodFile("<p>" + std::string(kMaxHelpFileBytes, 'x'));
    bytes = GoodFile("<p>" + std::string(kMaxHelpFileBytes - (bytes.size() - kMaxHelpFileBytes), 'x'));
    ASSERT_EQ(bytes.size(), kMaxHelpFileBytes);
    const HelpFileParse parse = ParseHelpFile(bytes);
    EXPECT_TRUE(parse.usable) << Describe(parse);
    EXPECT_TRUE(parse.errors.empty()) << Describe(parse);
}

TEST(HelpFile, ErrorListStaysBounded)
{
    std::string bytes = "@chromvis-help 1\n";
    // Each line is an unknown directive and could yield an error of its own, so 10000 of them
    // would show a list that grows with the input. No section is ever opened, hence the file is
    // unusable.
    for (int i = 0; i < 10000; ++i) bytes += "@unbekannt\n";
    const HelpFileParse parse = ParseHelpFile(bytes);
    EXPECT_LE(parse.errors.size(), kMaxHelpFileErrors + 1);
    EXPECT_FALSE(parse.usable);
}

TEST(HelpFile, ReadingMissingDirectoryAndOversizedFilesFailsCleanly)
{
    const std::filesystem::path directory = testing::TempDir();
    EXPECT_FALSE(ReadHelpFile(directory / "gibt-es-nicht.hlp").usable);
    EXPECT_FALSE(ReadHelpFile(directory).usable);

    const std::filesystem::path huge = directory / "riesig.hlp";
    {
        // The stream lives in its own block so that it is flushed and closed before ReadHelpFile
        // opens the file.
        std::ofstream out(huge, std::ios::binary);
        out << "@chromvis-help 1\n@contents\n";
        const std::string block(1 << 16, 'x');
        for (int i = 0; i < 64; ++i) out << block;  // 4 MiB
        out << "\n@end\n";
    }
    const HelpFileParse parse = ReadHelpFile(huge);
    EXPECT_FALSE(parse.usable);
    EXPECT_TRUE(HasErrorAt(parse, 0, "größer")) << Describe(parse);
    std::filesystem::remove(huge);

    const std::filesystem::path good = directory / "gut.hlp";
    // The temporary stream closes at the end of this statement, so the bytes are on disk for the
    // read below.
    std::ofstream(good, std::ios::binary) << GoodFile();
    EXPECT_TRUE(ReadHelpFile(good).usable);
    std::filesystem::remove(good);
}

// Only a regular file is read, and nothing else makes the reader wait: a FIFO without a writer
// held the first popup for ever. Each is refused as a missing file is, with its own reason.
TEST(HelpFile, ReadsNothingButARegularFile)
{
    // The process number keeps test runs that share a temporary directory out of each other's
    // files.
    const std::filesystem::path directory = std::filesystem::path(testing::TempDir()) /
                                            ("helpfile-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    const std::filesystem::path link = directory / "link.hlp";
    {
        const FifoWatch fifo(directory / "pipe.hlp");
        ASSERT_TRUE(fifo.Made());
        std::filesystem::create_symlink("pipe.hlp", link);
        // The link leads to the FIFO, so judging the link itself is not enough; what it points to
        // counts. /dev/zero can be opened and read but has no end.
        for (const std::filesystem::path& path : {fifo.Path(), link, directory, std::filesystem::path("/dev/zero")}) {
            const HelpFileParse parse = ReadHelpFile(path);
            EXPECT_FALSE(parse.usable) << path;
            EXPECT_TRUE(HasErrorAt(parse, 0, "keine gewöhnliche Datei")) << path << ": " << Describe(parse);
        }
        EXPECT_FALSE(fifo.Released()) << "the reader waited for a writer of the FIFO";
        // The name is used again below, and creating a symlink fails where one already exists.
        std::filesystem::remove(link);
    }

    // A link to a regular file is that file.
    std::ofstream(directory / "gut.hlp", std::ios::binary) << GoodFile();
    std::filesystem::create_symlink("gut.hlp", link);
    EXPECT_TRUE(ReadHelpFile(link).usable);
    std::filesystem::remove_all(directory);
}

// The file that ships beside the program.

HelpFileParse Shipped() { return ReadHelpFile(CHROMVIS_SHIPPED_HELP_FILE); }

TEST(ShippedHelpFile, ParsesCleanly)
{
    const HelpFileParse parse = Shipped();
    ASSERT_TRUE(parse.usable) << Describe(parse);
    // Usable alone would not do, because a file with skipped sections is usable too.
    EXPECT_TRUE(parse.errors.empty()) << Describe(parse);
    EXPECT_TRUE(parse.file.contents);
}

TEST(ShippedHelpFile, HasTheTopicsTheProgramAsksFor)
{
    const HelpFileParse parse = Shipped();
    const std::pair<int, const char*> topics[] = {
        {kHelpTopicAboutProgram, "Über Chromvis"}, {kHelpTopicCopyright, "Copyright"}, {kHelpTopicFaq, "FAQ"}};
    for (const auto& [number, title] : topics) {
        const HelpEntry* topic = parse.file.Topic(number);
        ASSERT_NE(topic, nullptr) << number;
        EXPECT_NE(topic->title.find(title), std::string::npos) << topic->title;
    }
    EXPECT_NE(parse.file.Topic(kHelpTopicAboutProgram)->body.find("1.1"), std::string::npos);
    EXPECT_NE(parse.file.Topic(kHelpTopicCopyright)->body.find("© 2026 Tamiro-Software"), std::string::npos);
    // The licence of LICENSE, by name.
    EXPECT_NE(parse.file.Topic(kHelpTopicCopyright)->body.find("MIT-Lizenz"), std::string::npos);
}

// Each popup must be about the control whose number it carries.
TEST(ShippedHelpFile, HasAPopupForEveryControl)
{
    const HelpFileParse parse = Shipped();
    const std::pair<int, const char*> popups[] = {
        {kHelpPopupRgbValue, "RBG - Wert:"},  {kHelpPopupRed, "Rotwert"},
        {kHelpPopupGreen, "Grünwert"},        {kHelpPopupBlue, "Blauwert"},
        {kHelpPopupHtmlCode, "HTML - Code:"}, {kHelpPopupPreview, "Gewählte Farbe"},
        {kHelpPopupGetHtml, "HTML-Code"},     {kHelpPopupGetRgb, "RGB-Wert"},
        {kHelpPopupExit, "Beenden"},
    };
    // The search text has no closing tag, so the label need only begin the bold words: "Rotwert"
    // also matches "<b>Rotwert:</b>".
    for (const auto& [number, label] : popups) {
        const HelpEntry* popup = parse.file.Popup(number);
        ASSERT_NE(popup, nullptr) << number;
        EXPECT_NE(popup->body.find(std::string("<b>") + label), std::string::npos) << number << ": " << popup->body;
    }
}

// A link to a missing topic or anchor would end on a "not found" page.
TEST(ShippedHelpFile, EveryLinkLeadsSomewhere)
{
    const HelpFileParse parse = Shipped();
    // Zero is free for the contents page since the parser refuses it as a topic number. The
    // pointers lead into parse, which outlives the list. Popups are not collected, so their links
    // are not checked here.
    std::vector<std::pair<int, const HelpEntry*>> pages;  // 0 is the contents page
    if (parse.file.contents) pages.push_back({0, &*parse.file.contents});
    for (const auto& [number, topic] : parse.file.topics) pages.push_back({number, &topic});

    // Collects the names a link can jump to in one body. Only anchors written exactly as <a
    // name="..."> are found, so one with another attribute before the name counts as missing.
    auto anchorsOf = [](const std::string& body) {
        std::set<std::string> names;
        const std::regex anchor(R"re(<a name="([^"]+)")re");
        for (auto it = std::sregex_iterator(body.begin(), body.end(), anchor); it != std::sregex_iterator(); ++it) {
            names.insert((*it)[1]);
        }
        return names;
    };

    const std::regex link(R"re(href="([^"]*)")re");
    // Group 1 is the topic number, group 3 the anchor without its "#". "topic:3#farbe" gives "3"
    // and "farbe", "topic:3" leaves group 3 unmatched, and "topic:3#" does not match at all and
    // ends in the failure branch.
    const std::regex topicLink(R"re(topic:([0-9]+)(#(.+))?)re");
    int links = 0;
    for (const auto& [number, page] : pages) {
        const std::string& body = page->body;
        for (auto it = std::sregex_iterator(body.begin(), body.end(), link); it != std::sregex_iterator(); ++it) {
            const std::string target = (*it)[1];
            ++links;
            SCOPED_TRACE("page " + std::to_string(number) + " → " + target);
            std::smatch parts;
            if (target == "contents:") {
                EXPECT_TRUE(parse.file.contents);
            } else if (target.starts_with("#")) {
                // An anchor without a topic is looked up on the page that holds the link;
                // substr(1) drops the "#".
                EXPECT_TRUE(anchorsOf(body).contains(target.substr(1)));
            } else if (std::regex_match(target, parts, topicLink)) {
                const HelpEntry* topic = parse.file.Topic(std::stoi(parts[1]));
                ASSERT_NE(topic, nullptr);
                if (parts[3].matched) {
                    EXPECT_TRUE(anchorsOf(topic->body).contains(parts[3]));
                }
            } else {
                // Whatever fits none of the three forms fails, an empty target or a web address
                // included.
                ADD_FAILURE() << "no link the viewer follows";
            }
        }
    }
    // Without this the test would pass on a file that failed to load or whose links the pattern no
    // longer finds.
    EXPECT_GT(links, 0);
}

}  // namespace
}  // namespace chromvis
