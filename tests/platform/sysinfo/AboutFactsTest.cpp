/*
 * Checks the About window's two fact readers, GetInformation and GetMemoryData, against in-memory
 * fakes. A fake store or memory supplies the input, the function under test runs once per
 * recorder, and RecordingCaptions keeps the text each label was given. Most checks on the three
 * facts compare the whole caption map, so a label left out or set in excess fails as well as a
 * wrong text. Where a test passes a log to the fakes, the calls made on them can be checked in
 * order too.
 */
#include "platform/sysinfo/AboutFacts.h"

#include "RecordingCaptions.h"
#include "tests/ui/FakeSystemFacts.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace chromvis {
namespace {

using namespace Qt::StringLiterals;
using testing::FakeFactsStore;
using testing::FakeMemory;
using testing::RecordingCaptions;

// The map is keyed by value name, so a test models a missing fact by erasing its entry after this
// call and before GetInformation runs.
FakeFactsStore StoreWith(const std::string& product, const std::string& owner, const std::string& organization)
{
    FakeFactsStore store;
    store.values = {{"ProductName", product}, {"RegisteredOwner", owner}, {"RegisteredOrganization", organization}};
    return store;
}

// The keys are the label names that GetInformation passes to the recorder. A null QString compares
// equal to an empty one, so passing {} or QString() matches a caption that was set to an empty
// string.
std::map<std::string, QString> Captions(const QString& os, const QString& owner, const QString& company)
{
    return {{"os", os}, {"owner", owner}, {"company", company}};
}

TEST(GetInformation, DropsSpacesAtBothEndsAndNothingElse)
{
    // Only the plain space is trimmed. Tabs, newlines and no-break spaces stay, as " \n " becoming
    // "\n" shows, and so does the double space inside "Ada  Lovelace". Markup and entities must
    // come through literally.
    const std::pair<const char*, QString> cases[] = {
        {"Debian GNU/Linux 12 (bookworm)", u"Debian GNU/Linux 12 (bookworm)"_s},
        {"  Ada  Lovelace  ", u"Ada  Lovelace"_s},
        {"\tTab\t", u"\tTab\t"_s},
        {"\xC2\xA0No-break\xC2\xA0", u"\u00A0No-break\u00A0"_s},
        {" \n ", u"\n"_s},
        {"   ", u""_s},
        {"", u""_s},
        {"J\xC3\xBCrgen M\xC3\xBCller", u"J\u00FCrgen M\u00FCller"_s},
        {"<b>x</b> &amp;", u"<b>x</b> &amp;"_s},
    };
    for (const auto& [stored, shown] : cases) {
        // The same text goes into all three values, so one pass proves that each caption is
        // trimmed by the same rule.
        FakeFactsStore store = StoreWith(stored, stored, stored);
        RecordingCaptions captions;
        GetInformation(store, captions);
        EXPECT_EQ(captions.captions, Captions(shown, shown, shown)) << '"' << stored << '"';
    }
}

TEST(GetInformation, ShowsValuesOfUpTo255BytesAndLongerOnesEmpty)
{
    // The query buffer holds 256 bytes including the closing NUL: 255 characters plus NUL just
    // fit, while 256 characters would need 257 bytes. An overlong value is shown empty, not cut
    // short.
    const std::pair<std::size_t, bool> cases[] = {{1, true}, {254, true}, {255, true}, {256, false}, {1000, false}};
    for (const auto& [length, shows] : cases) {
        const std::string name(length, 'x');
        // The short owner is read between the two long values, so an overlong one must neither
        // stop the later queries nor spill into the next caption.
        FakeFactsStore store = StoreWith(name, "Ada", name);
        RecordingCaptions captions;
        GetInformation(store, captions);
        const QString expected = shows ? QString::fromStdString(name) : QString();
        EXPECT_EQ(captions.captions, Captions(expected, u"Ada"_s, expected)) << length;
    }
}

TEST(GetInformation, LeavesEveryCaptionEmptyWithoutTheKeyAndStillCloses)
{
    std::vector<std::string> log;
    FakeFactsStore store(&log);
    store.values = {{"ProductName", "Debian"}, {"RegisteredOwner", "Ada"}, {"RegisteredOrganization", "ACME"}};
    store.keyExists = false;
    RecordingCaptions captions;

    GetInformation(store, captions);

    EXPECT_EQ(captions.captions, Captions({}, {}, {}));
    // The handle is still 0 after the failed open, and the close is made regardless.
    EXPECT_EQ(log.back(), "close 0");
}

TEST(GetInformation, LeavesOnlyTheMissingValuesCaptionEmpty)
{
    const char* names[] = {"ProductName", "RegisteredOwner", "RegisteredOrganization"};
    for (const char* missing : names) {
        FakeFactsStore store = StoreWith("Debian GNU/Linux 12", "Ada Lovelace", "ACME");
        store.values.erase(missing);
        RecordingCaptions captions;
        GetInformation(store, captions);

        std::map<std::string, QString> expected = Captions(u"Debian GNU/Linux 12"_s, u"Ada Lovelace"_s, u"ACME"_s);
        // These comparisons are between pointers, not texts. They work because `missing` is copied
        // out of `names`; a separate literal with the same letters need not compare equal.
        const std::string label = missing == names[0] ? "os" : missing == names[1] ? "owner" : "company";
        expected[label] = QString();
        EXPECT_EQ(captions.captions, expected) << missing;
    }
}

// Each query gets a fresh buffer, size and type although the one before changed them,
// and each caption is set before the next value is read.
TEST(GetInformation, OpensQueriesAndSetsInTurnThenCloses)
{
    // The store and the recorder append to this one log, which is what makes the order of queries
    // and caption changes visible.
    std::vector<std::string> log;
    FakeFactsStore store(&log);
    store.values = {{"ProductName", "Debian"}, {"RegisteredOwner", "Ada"}, {"RegisteredOrganization", "ACME"}};
    RecordingCaptions captions(&log);

    GetInformation(store, captions);

    const std::vector<std::string> expected = {
        "open LocalMachine SOFTWARE\\MICROSOFT\\Windows\\CurrentVersion options 0 access 1",
        "query ProductName type 1 size 256",
        "set os Debian",
        "query RegisteredOwner type 1 size 256",
        "set owner Ada",
        "query RegisteredOrganization type 1 size 256",
        "set company ACME",
        "close 7",
    };
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(store.IsOpen());
}

TEST(GetInformation, ReadsTheFactsAfreshOnEveryCall)
{
    // One store serves both calls, so the second has to open the key again after the first closed
    // it. The erased owner must turn empty; a remembered "Ada" would fail.
    FakeFactsStore store = StoreWith("Debian GNU/Linux 12", "Ada", "ACME");
    RecordingCaptions first;
    GetInformation(store, first);

    store.values["ProductName"] = "Debian GNU/Linux 13";
    store.values.erase("RegisteredOwner");
    store.values["RegisteredOrganization"] = "Muster GmbH";
    RecordingCaptions second;
    GetInformation(store, second);

    EXPECT_EQ(first.captions, Captions(u"Debian GNU/Linux 12"_s, u"Ada"_s, u"ACME"_s));
    EXPECT_EQ(second.captions, Captions(u"Debian GNU/Linux 13"_s, QString(), u"Muster GmbH"_s));
}

// Looks the caption up with at(), which throws if GetMemoryData never set "memory", so a missing
// caption cannot pass for an empty one.
QString MemoryCaption(std::uint64_t bytes, const QLocale& locale)
{
    FakeMemory memory;
    memory.bytes = bytes;
    RecordingCaptions captions;
    GetMemoryData(memory, locale, captions);
    return captions.captions.at("memory");
}

// The 64-bit type matters: 4 * GiB is 2^32 and would wrap to 0 in 32 bits.
constexpr std::uint64_t KiB = 1024;
constexpr std::uint64_t MiB = 1024 * KiB;
constexpr std::uint64_t GiB = 1024 * MiB;

TEST(GetMemoryData, ShowsRoundedKilobytesGroupedByTheRegionalSeparator)
{
    struct Case {
        std::uint64_t bytes;
        const char* german;
        const char* english;
    };
    // Halves go to the even number: 2560 bytes are 2.5 and show 2, 3584 are 3.5 and show 4.
    // Rounding comes before grouping, so 999.5 becomes 1000 and gains a separator. The largest
    // input, 2^64 - 1, is just below 2^54 kB and rounds up to it, so adding a rounding term to the
    // byte count first would overflow.
    const Case cases[] = {
        {0, "0 kB", "0 kB"},
        {511, "0 kB", "0 kB"},
        {512, "0 kB", "0 kB"},  // 0.5: halves go to the even neighbour
        {513, "1 kB", "1 kB"},
        {1536, "2 kB", "2 kB"},
        {2560, "2 kB", "2 kB"},
        {3584, "4 kB", "4 kB"},
        {100 * KiB, "100 kB", "100 kB"},
        {100 * KiB + 600, "101 kB", "101 kB"},
        {101 * KiB, "101 kB", "101 kB"},
        {999 * KiB, "999 kB", "999 kB"},
        {999 * KiB + 512, "1.000 kB", "1,000 kB"},
        {1000 * KiB, "1.000 kB", "1,000 kB"},
        {1000000 * KiB + 512, "1.000.000 kB", "1,000,000 kB"},
        {1000001 * KiB + 512, "1.000.002 kB", "1,000,002 kB"},
        {64 * MiB, "65.536 kB", "65,536 kB"},
        {4 * GiB - KiB, "4.194.303 kB", "4,194,303 kB"},
        {4 * GiB, "4.194.304 kB", "4,194,304 kB"},
        {4 * GiB + KiB, "4.194.305 kB", "4,194,305 kB"},  // past 32 bits: the real figure
        {64 * GiB, "67.108.864 kB", "67,108,864 kB"},
        {~std::uint64_t{0}, "18.014.398.509.481.984 kB", "18,014,398,509,481,984 kB"},
    };
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (const Case& c : cases) {
        EXPECT_EQ(MemoryCaption(c.bytes, german), QString::fromUtf8(c.german)) << c.bytes;
        EXPECT_EQ(MemoryCaption(c.bytes, english), QString::fromUtf8(c.english)) << c.bytes;
    }
}

// These locales group numbers their own way when QLocale formats them; the caption
// keeps to groups of three and takes only the separator from them.
TEST(GetMemoryData, GroupsByThreeWhateverTheLocalesOwnGrouping)
{
    // Indian grouping would give 6,71,08,864 and Spanish usage leaves four-digit numbers
    // ungrouped. The Swiss separator is U+2019, which takes more than one byte in UTF-8.
    const std::tuple<QLocale, std::uint64_t, QString> cases[] = {
        {QLocale(QLocale::Spanish, QLocale::Spain), 1000 * KiB, u"1.000 kB"_s},
        {QLocale(QLocale::English, QLocale::India), 64 * GiB, u"67,108,864 kB"_s},
        {QLocale(QLocale::German, QLocale::Switzerland), 64 * GiB, u"67\u2019108\u2019864 kB"_s},
    };
    for (const auto& [locale, bytes, shown] : cases)
        EXPECT_EQ(MemoryCaption(bytes, locale), shown) << locale.name().toStdString();
}

}  // namespace
}  // namespace chromvis
