// The chaos driver's own parts where a slip would hide faults: replay lines that do not read
// back as written, and a leak let pass that is not the known one.
#include "Action.h"
#include "SanitizerReports.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace chromvis::chaos {
namespace {

std::string ReadFixture(const char* name)
{
    std::ifstream file(std::string(CHROMVIS_CHAOS_FIXTURES) + "/" + name);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(ReplayLines, EveryGeneratedActionReadsBackAsWritten)
{
    for (std::uint64_t sequence = 1; sequence <= 20; ++sequence) {
        ActionGenerator generator(sequence);
        for (int i = 0; i < 2000; ++i) {
            const std::string line = FormatAction(generator.Next());
            const std::optional<Action> read = ParseAction(line);
            ASSERT_TRUE(read) << "sequence " << sequence << ": " << line;
            EXPECT_EQ(FormatAction(*read), line) << "sequence " << sequence;
        }
    }
}

TEST(ReplayLines, HandWrittenForms)
{
    const struct {
        const char* line;
        bool valid;
    } cases[] = {
        {"press main \"Farbe wählen\"", true},
        {"paste 0 selectall \"a\\\"b\\\\c\\n\\x01\"", true},
        {"doubleclick palette 2575,8616 1", true},
        {"click top #9999 3", true},
        {"close main manager", true},
        {"click main @cmdExit", false},    // no button
        {"click main @cmdExit 6", false},  // no such button
        {"press main 10000 0", false},     // a choice out of its range
        {"paste 4 keep \"1\"", false},     // no fifth box
        {"paste 0 keep \"open", false},    // the text never ends
        {"paste 0 keep \"bad \\q escape\"", false},
        {"key ctrl+hyper+a", false},
        {"close main \"x\"", false},
        {"endsession now", false},
        {"jump main", false},
    };
    for (const auto& each : cases) {
        const std::optional<Action> read = ParseAction(each.line);
        EXPECT_EQ(read.has_value(), each.valid) << each.line;
        if (read) {
            EXPECT_EQ(FormatAction(*read), each.line);
        }
    }
}

// A report as LeakSanitizer wrote it in a chaos run: the bridge's key event and its text.
TEST(KnownLeak, OnlyTheBridgesKeyEventsPass)
{
    const std::string known = ReadFixture("qt-key-event-leak.txt");
    ASSERT_NE(known, "");
    if (BuildIdOf("/lib/x86_64-linux-gnu/libQt6Gui.so.6") != "0ef2201baf9b32a032a2739de13b6c070e1871cf")
        GTEST_SKIP() << "another build of libQt6Gui: the leak's frame must be confirmed anew for it";
    EXPECT_TRUE(IsOnlyKnownLeak(known));

    const std::string header = "Direct leak of 88 byte(s) in 1 object(s) allocated from:\n";
    const std::size_t at = known.find(header);
    ASSERT_NE(at, std::string::npos);
    // Another direct leak beside it.
    std::string more = known;
    more.insert(at,
                "Direct leak of 24 byte(s) in 1 object(s) allocated from:\n"
                "    #0 0x7f51fd0b94c8 in operator new(unsigned long) asan_new_delete.cpp:95\n"
                "    #1 0x55d1 in chromvis::frmHaupt::CreateControls() /src/chromvis/ui/frmHaupt.cpp:90\n\n");
    EXPECT_FALSE(IsOnlyKnownLeak(more));
    // The same size from another place in the library.
    std::string elsewhere = known;
    elsewhere.replace(elsewhere.find("+0x436349)"), 10, "+0x436350)");
    EXPECT_FALSE(IsOnlyKnownLeak(elsewhere));
    // Two key events leaked are still the known leak; one of another size is not.
    std::string two = known;
    two.replace(at, header.size(), "Direct leak of 176 byte(s) in 2 object(s) allocated from:\n");
    EXPECT_TRUE(IsOnlyKnownLeak(two));
    std::string bigger = known;
    bigger.replace(at, header.size(), "Direct leak of 96 byte(s) in 1 object(s) allocated from:\n");
    EXPECT_FALSE(IsOnlyKnownLeak(bigger));
    // An error that is no leak report.
    EXPECT_FALSE(IsOnlyKnownLeak("==1==ERROR: AddressSanitizer: heap-use-after-free\n" + known.substr(at)));
}

}  // namespace
}  // namespace chromvis::chaos
