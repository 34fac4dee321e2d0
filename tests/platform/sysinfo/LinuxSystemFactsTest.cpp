/*
 * Runs the Linux facts store and its helper functions against real files, mostly in a temporary
 * directory. Paths, owner and organization are injected through LinuxFactSources, so most results
 * do not depend on the machine; a few tests use the real account, environment and memory size
 * instead. Some tests go through Query, which opens the key, reads one value and closes the key
 * again, and look at status, size and buffer. Others pass the store to GetInformation and check
 * the captions that come out at the end.
 */
#include "platform/sysinfo/LinuxSystemFacts.h"

#include "platform/sysinfo/AboutFacts.h"
#include "RecordingCaptions.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace chromvis {
namespace {

using namespace Qt::StringLiterals;
using testing::RecordingCaptions;

// One value through open, query and close, with a buffer of `size` bytes, each 0xAA.
struct Answer {
    FactsStatus status;
    std::string text;    // up to the first NUL; empty when the buffer holds none
    std::uint32_t size;  // as the query left it
    // Query starts this at 0, so 0 afterwards means that the store reported no type.
    std::uint32_t type;
    bool restUntouched;  // every byte past the text and its NUL still 0xAA
};

// Each call uses a key of its own, so calls do not depend on each other. `size` is what the store
// is told it may fill and must not exceed the 300 bytes really there.
Answer Query(SystemFactsStore& store, std::string_view name, std::uint32_t size = 256)
{
    FactsKey key = 0;
    EXPECT_EQ(store.OpenKey(FactsRoot::LocalMachine, kCurrentVersionKeyPath, 0, FactsAccess::Query, key),
              FactsStatus::Success);
    // Larger than the default size of 256, so a write past the announced end lands in the spare 44
    // bytes and shows up in restUntouched instead of damaging the stack.
    std::array<std::uint8_t, 300> buffer;
    buffer.fill(0xAA);
    Answer answer{};
    answer.size = size;
    answer.status = store.QueryValue(key, name, answer.type, buffer.data(), answer.size);
    EXPECT_EQ(store.CloseKey(key), FactsStatus::Success);

    // The filler contains no zero byte, so a NUL found here was written by the store.
    const auto nul = std::find(buffer.begin(), buffer.end(), 0);
    const bool hasNul = nul != buffer.end();
    // Every use of Query also checks this rule: a NUL is in the buffer exactly when the status is
    // Success.
    EXPECT_EQ(hasNul, answer.status == FactsStatus::Success) << name;
    if (hasNul) answer.text.assign(buffer.begin(), nul);
    // After a success the check starts behind the NUL; otherwise it covers the whole buffer, so a
    // partly copied value is caught too.
    answer.restUntouched = std::all_of(hasNul ? nul + 1 : buffer.begin(), buffer.end(),
                                       [](auto b) { return b == 0xAA; });
    return answer;
}

// GoogleTest builds a new fixture object for each test, so every test starts with an empty
// directory of its own, which QTemporaryDir removes afterwards.
class LinuxFacts : public ::testing::Test {
protected:
    // Only builds the path and creates nothing, so tests also use it to name a file that is
    // missing.
    std::string PathOf(const std::string& name) const
    {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }

    // Replaces earlier content. The stream is a temporary that is closed at the end of its
    // statement, so the text is on disk before the path is returned. Binary mode and std::string
    // keep CR and NUL bytes as given.
    std::string Write(const std::string& name, const std::string& content) const
    {
        const std::string path = PathOf(name);
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // A store whose owner and organization are fixed, reading the os-release files given.
    static LinuxSystemFactsStore StoreReading(std::vector<std::string> osReleasePaths,
                                              std::optional<std::string> owner = std::nullopt,
                                              std::optional<std::string> organization = std::nullopt)
    {
        LinuxFactSources sources;
        sources.osReleasePaths = std::move(osReleasePaths);
        // The lambdas hold their own copies, since the store calls them after this function's
        // parameters are gone. An empty optional stands for a fact the computer does not know.
        sources.owner = [owner] { return owner; };
        sources.organization = [organization] { return organization; };
        return LinuxSystemFactsStore(std::move(sources));
    }

private:
    QTemporaryDir dir_;
};

TEST_F(LinuxFacts, ProductNameIsThePrettyNameWithItsQuotingUndone)
{
    const std::pair<std::string, std::string> cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Fedora Linux 39 (Workstation Edition)'\n", "Fedora Linux 39 (Workstation Edition)"},
        {"PRETTY_NAME=Arch\n", "Arch"},
        {"PRETTY_NAME=Plain\\ Name\n", "Plain Name"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$HOME \\`x\\`\"\n", "Say \"hi\" \\ $HOME `x`"},
        {"PRETTY_NAME=\"C:\\temp\"\n", "C:\\temp"},    // other backslashes stay in double quotes
        {"PRETTY_NAME='a\\b \"c\"'\n", "a\\b \"c\""},  // single quotes take everything as it is
        {"PRETTY_NAME=\"  Spaced  \"\n", "  Spaced  "},
        {"PRETTY_NAME=\"CRLF line\"\r\n", "CRLF line"},
        {"PRETTY_NAME=\"Trailing\"   \n", "Trailing"},
        {"PRETTY_NAME=\"Unclosed\n", "Unclosed"},
        {"PRETTY_NAME=\"\"\n", ""},
        {"PRETTY_NAME=\"First\"\nPRETTY_NAME=\"Second\"\n", "Second"},
        {"PRETTY_NAME=\"<b>x</b>\"\n", "<b>x</b>"},
        {"PRETTY_NAME=\"J\xC3\xBCrgen OS\"", "J\xC3\xBCrgen OS"},  // last line without newline
    };
    for (const auto& [line, name] : cases) {
        // The lines in front are decoys: another key, a commented-out assignment and a key that
        // merely ends in PRETTY_NAME. The tested line comes last, so the case without a newline
        // really ends the file.
        const std::string content = "NAME=\"Other\"\n# PRETTY_NAME=\"Comment\"\nMY_PRETTY_NAME=\"Other key\"\n" + line;
        LinuxSystemFactsStore store = StoreReading({Write("os-release", content)});
        const Answer answer = Query(store, "ProductName");
        // PRETTY_NAME="" is a success with empty text, unlike a file without the key, which gives
        // NotFound.
        EXPECT_EQ(answer.status, FactsStatus::Success) << line;
        EXPECT_EQ(answer.text, name) << line;
    }
}

TEST_F(LinuxFacts, OsReleaseFallsBackOnlyWhenTheFirstFileIsMissing)
{
    // Only a path so far; the file is first written further down, after the fallback has been
    // checked.
    const std::string etc = PathOf("etc-os-release");
    const std::string lib = Write("lib-os-release", "PRETTY_NAME=\"From lib\"\n");

    LinuxSystemFactsStore fallingBack = StoreReading({etc, lib});
    EXPECT_EQ(Query(fallingBack, "ProductName").text, "From lib");

    Write("etc-os-release", "NAME=\"No pretty name here\"\n");
    LinuxSystemFactsStore firstDecides = StoreReading({etc, lib});
    // The first file now exists but has no name in it. The answer is NotFound and not "From lib",
    // because the choice depends on the file being there, not on what it contains.
    EXPECT_EQ(Query(firstDecides, "ProductName").status, FactsStatus::NotFound);

    LinuxSystemFactsStore nothing = StoreReading({PathOf("missing-1"), PathOf("missing-2")});
    const Answer answer = Query(nothing, "ProductName");
    EXPECT_EQ(answer.status, FactsStatus::NotFound);
    EXPECT_EQ(answer.size, 256u);
    EXPECT_TRUE(answer.restUntouched);
}

// A damaged file gives an empty caption, the other facts stay, and nothing in place of the
// file holds the About window up; a directory, a pipe or a device counts as no file.
TEST_F(LinuxFacts, ADamagedOsReleaseShowsNoNameAndHoldsNothingUp)
{
    const std::string lib = Write("lib-os-release", "PRETTY_NAME=\"From lib\"\n");
    const std::string etc = PathOf("etc-os-release");
    std::string junk;
    // The values run from 1 to 251, so the junk holds no NUL, and it is the same on every run: it
    // starts with 1, 139.
    for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 7919) % 251 + 1);
    // Each `make` puts one kind of damage at the `etc` path. The NUL case passes the length 22
    // explicitly, because a string built from the bare literal would stop after "Deb". In the
    // read-limit case the comment line alone uses up kOsReleaseReadLimit bytes, so the name lies
    // beyond what is read.
    const struct {
        const char* damage;
        std::function<void()> make;
        QString shown;
    } cases[] = {
        {"junk without a name", [&] { Write("etc-os-release", junk); }, QString()},
        {"empty", [&] { Write("etc-os-release", ""); }, QString()},
        {"a NUL inside the name", [&] { Write("etc-os-release", std::string("PRETTY_NAME=\"Deb\0ian\"\n", 22)); },
         u"Deb"_s},
        {"cut off inside the name", [&] { Write("etc-os-release", "NAME=x\nPRETTY_NAME=\"Debian GNU/Li"); },
         u"Debian GNU/Li"_s},
        {"the name only after 64 KiB",
         [&] { Write("etc-os-release", std::string(kOsReleaseReadLimit, '#') + "\nPRETTY_NAME=Late\n"); }, QString()},
        {"a directory", [&] { ASSERT_EQ(::mkdir(etc.c_str(), 0755), 0); }, u"From lib"_s},
        {"a pipe nobody writes to", [&] { ASSERT_EQ(::mkfifo(etc.c_str(), 0644), 0); }, u"From lib"_s},
        {"a link to a device without end", [&] { ASSERT_EQ(::symlink("/dev/zero", etc.c_str()), 0); }, u"From lib"_s},
    };
    // What the previous case left must go first, since mkdir, mkfifo and symlink fail on an
    // existing path. unlink removes a file, a pipe or the link itself, not its target; rmdir
    // removes the directory. The call that does not fit simply fails, and its result is ignored.
    for (const auto& each : cases) {
        ::unlink(etc.c_str());
        ::rmdir(etc.c_str());
        // An ASSERT inside one of these lambdas leaves only the lambda, so the loop goes on after
        // a failed setup and the caption checks below still run.
        each.make();
        LinuxSystemFactsStore store = StoreReading({etc, lib}, "Ada", "ACME");
        RecordingCaptions captions;
        // There is no timeout here: a store that waited for a writer on the pipe, or read the
        // device to its end, would hang the test instead of failing it.
        GetInformation(store, captions);
        EXPECT_EQ(captions.captions.at("os"), each.shown) << each.damage;
        EXPECT_EQ(captions.captions.at("owner"), u"Ada"_s) << each.damage;
        EXPECT_EQ(captions.captions.at("company"), u"ACME"_s) << each.damage;
    }
}

TEST_F(LinuxFacts, QueryWritesTextAndNulOrLeavesTheBufferAlone)
{
    LinuxSystemFactsStore store = StoreReading({PathOf("missing")}, "Ada", "ACME");

    // "ACME" needs 4 bytes plus the NUL, so 5 is the smallest size that works.
    const Answer fits = Query(store, "RegisteredOrganization", 5);
    EXPECT_EQ(fits.status, FactsStatus::Success);
    EXPECT_EQ(fits.text, "ACME");
    EXPECT_EQ(fits.size, 5u);
    EXPECT_EQ(fits.type, kTextValue);
    EXPECT_TRUE(fits.restUntouched);

    // One byte short: nothing is copied, not even a part, and the size comes back as the 5 bytes
    // needed, so a caller could retry with a larger buffer.
    const Answer tooSmall = Query(store, "RegisteredOrganization", 4);
    EXPECT_EQ(tooSmall.status, FactsStatus::MoreData);
    EXPECT_EQ(tooSmall.text, "");
    EXPECT_EQ(tooSmall.size, 5u);
    EXPECT_TRUE(tooSmall.restUntouched);

    const Answer unknown = Query(store, "NoSuchValue");
    EXPECT_EQ(unknown.status, FactsStatus::NotFound);
    // With no value there is no length to report, so the size stays as passed in and the type
    // stays unset.
    EXPECT_EQ(unknown.size, 256u);
    EXPECT_EQ(unknown.type, 0u);
    EXPECT_TRUE(unknown.restUntouched);

    // Value names match in any letter case, as the key path does.
    EXPECT_EQ(Query(store, "registeredowner").text, "Ada");
}

TEST_F(LinuxFacts, WhatTheComputerDoesNotKnowIsNotFound)
{
    LinuxSystemFactsStore store = StoreReading({PathOf("missing")});
    for (const char* name : {"ProductName", "RegisteredOwner", "RegisteredOrganization"})
        EXPECT_EQ(Query(store, name).status, FactsStatus::NotFound) << name;
}

TEST_F(LinuxFacts, OpensOnlyTheCurrentVersionKeyInAnyCase)
{
    // Letter case is ignored, but otherwise the path must match in full: a parent key, a trailing
    // backslash, forward slashes and an empty path are all refused.
    const std::pair<std::string_view, bool> cases[] = {
        {"SOFTWARE\\MICROSOFT\\Windows\\CurrentVersion", true},
        {"software\\microsoft\\windows\\currentversion", true},
        {"SOFTWARE\\MICROSOFT\\Windows", false},
        {"SOFTWARE\\MICROSOFT\\Windows\\CurrentVersion\\", false},
        {"SOFTWARE/MICROSOFT/Windows/CurrentVersion", false},
        {"", false},
    };
    LinuxSystemFactsStore store;
    for (const auto& [path, opens] : cases) {
        // Starts at 0, the value that never names an open key. A refused open must leave it there,
        // and closing it then reports InvalidHandle.
        FactsKey key = 0;
        const FactsStatus status = store.OpenKey(FactsRoot::LocalMachine, path, 0, FactsAccess::Query, key);
        EXPECT_EQ(status, opens ? FactsStatus::Success : FactsStatus::NotFound) << path;
        EXPECT_EQ(key != 0, opens) << path;
        EXPECT_EQ(store.CloseKey(key), opens ? FactsStatus::Success : FactsStatus::InvalidHandle) << path;
    }
}

TEST_F(LinuxFacts, QueriesNeedAnOpenKey)
{
    LinuxSystemFactsStore store = StoreReading({PathOf("missing")}, "Ada");
    std::uint8_t buffer[16] = {};
    std::uint32_t size = sizeof buffer;
    std::uint32_t type = kTextValue;
    EXPECT_EQ(store.QueryValue(0, "RegisteredOwner", type, buffer, size), FactsStatus::InvalidHandle);

    FactsKey key = 0;
    ASSERT_EQ(store.OpenKey(FactsRoot::LocalMachine, kCurrentVersionKeyPath, 0, FactsAccess::Query, key),
              FactsStatus::Success);
    EXPECT_EQ(store.QueryValue(key, "RegisteredOwner", type, buffer, size), FactsStatus::Success);
    EXPECT_EQ(store.CloseKey(key), FactsStatus::Success);
    // The same handle that worked two lines earlier must be refused once it is closed, and closing
    // it a second time is reported as well.
    EXPECT_EQ(store.QueryValue(key, "RegisteredOwner", type, buffer, size), FactsStatus::InvalidHandle);
    EXPECT_EQ(store.CloseKey(key), FactsStatus::InvalidHandle);
}

TEST(OwnerFromAccount, TakesTheFullNameUpToTheFirstCommaElseTheLogin)
{
    // The full name ends at the first comma, so ",Room 1,," has an empty name and falls back to
    // the login, just as an empty field does.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"Ada Lovelace,Room 1,555-0100,", "ada", "Ada Lovelace"},
        {"Ada Lovelace", "ada", "Ada Lovelace"},
        {",Room 1,,", "ada", "ada"},
        {"", "ada", "ada"},
    };
    for (const auto& [gecos, login, owner] : cases) EXPECT_EQ(OwnerFromAccount(gecos, login), owner) << gecos;
}

TEST(AccountOwnerName, NamesTheRunningAccount)
{
    // The name differs from machine to machine, so the test can only ask that there is one. It
    // needs a password entry for the account that runs it.
    const std::optional<std::string> owner = AccountOwnerName(::getuid());
    ASSERT_TRUE(owner.has_value());
    EXPECT_FALSE(owner->empty());
}

// Running under an account the password database does not know: the owner's caption is
// empty, the rest as usual.
TEST_F(LinuxFacts, AnAccountWithoutPasswordEntryHasNoOwner)
{
    // 0 marks that no unknown uid was found yet, which works because 0 is not among the
    // candidates.
    uid_t unknown = 0;
    for (uid_t candidate : {uid_t(2147480001), uid_t(2147480002), uid_t(3999999999u), uid_t(54321)}) {
        if (::getpwuid(candidate) == nullptr) {
            unknown = candidate;
            break;
        }
    }
    // Skips instead of failing, as a machine where all four candidates have entries cannot show
    // this case.
    if (unknown == 0) GTEST_SKIP() << "every candidate uid has an entry here";
    EXPECT_EQ(AccountOwnerName(unknown), std::nullopt);

    LinuxFactSources sources;
    sources.osReleasePaths = {Write("os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n")};
    // Here the real lookup is plugged in, so the missing entry travels from the password database
    // through the store to the caption.
    sources.owner = [unknown] { return AccountOwnerName(unknown); };
    sources.organization = [] { return std::optional<std::string>("ACME"); };
    LinuxSystemFactsStore store(std::move(sources));
    RecordingCaptions captions;
    GetInformation(store, captions);
    EXPECT_EQ(captions.captions.at("owner"), QString());
    EXPECT_EQ(captions.captions.at("os"), u"Debian GNU/Linux 12 (bookworm)"_s);
    EXPECT_EQ(captions.captions.at("company"), u"ACME"_s);
}

TEST(OrganizationFromEnvironment, IsDeliveredWhenSetEvenEmpty)
{
    const char* before = std::getenv("ORGANIZATION");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv or
    // unsetenv has run.
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;

    // One store answers all three queries below, so the variable has to be read at each query and
    // not when the store is built.
    LinuxSystemFactsStore store;
    ::setenv("ORGANIZATION", "Muster GmbH", 1);
    EXPECT_EQ(Query(store, "RegisteredOrganization").text, "Muster GmbH");
    ::setenv("ORGANIZATION", "", 1);
    const auto empty = Query(store, "RegisteredOrganization");
    EXPECT_EQ(empty.status, FactsStatus::Success);
    EXPECT_EQ(empty.text, "");
    ::unsetenv("ORGANIZATION");
    EXPECT_EQ(Query(store, "RegisteredOrganization").status, FactsStatus::NotFound);

    // The environment belongs to the whole process, so later tests would see the change. If the
    // variable was unset before, the unsetenv above has already restored that state. The checks in
    // between are EXPECTs, which do not return early and skip this step.
    if (saved) ::setenv("ORGANIZATION", saved->c_str(), 1);
}

// The About window's reading against the real layer: the 255-byte limit, trimming, a
// missing fact, and a changed file seen on the next call.
TEST_F(LinuxFacts, AboutCaptionsComeFromTheLinuxFacts)
{
    // With its NUL, a name of 255 bytes fills the 256-byte buffer exactly, and one of 256 bytes no
    // longer fits. The second round overwrites the same file.
    const std::pair<std::size_t, bool> lengths[] = {{255, true}, {256, false}};
    for (const auto& [length, shows] : lengths) {
        const std::string name(length, 'x');
        const std::string path = Write("os-release", "PRETTY_NAME=\"" + name + "\"\n");
        LinuxSystemFactsStore store = StoreReading({path}, "  Ada  Lovelace  ");
        RecordingCaptions captions;
        GetInformation(store, captions);
        EXPECT_EQ(captions.captions.at("os"), shows ? QString::fromStdString(name) : QString()) << length;
        EXPECT_EQ(captions.captions.at("owner"), u"Ada  Lovelace"_s);
        EXPECT_EQ(captions.captions.at("company"), QString());
    }

    const std::string path = Write("os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    // Both readings use this one store, so the new name can only appear if the file is read again
    // for each call.
    LinuxSystemFactsStore store = StoreReading({path});
    RecordingCaptions before;
    GetInformation(store, before);
    Write("os-release", "PRETTY_NAME='Debian GNU/Linux 13 (trixie)'\n");
    RecordingCaptions after;
    GetInformation(store, after);
    EXPECT_EQ(before.captions.at("os"), u"Debian GNU/Linux 12 (bookworm)"_s);
    EXPECT_EQ(after.captions.at("os"), u"Debian GNU/Linux 13 (trixie)"_s);
}

TEST_F(LinuxFacts, MemTotalIsReadInUnitsOf1024Bytes)
{
    // MemTotal stands between other entries, so the reader must find it by name and not by
    // position. 67108864 * 1024 is 68719476736, which needs more than 32 bits.
    const std::string big = Write("meminfo-big", "MemFree:  1 kB\nMemTotal:       67108864 kB\nSwapTotal: 2 kB\n");
    EXPECT_EQ(MemTotalBytesFromMeminfo(big), std::optional<std::uint64_t>(68719476736u));
    const std::string small = Write("meminfo-small", "MemTotal: 3 kB\n");
    EXPECT_EQ(MemTotalBytesFromMeminfo(small), std::optional<std::uint64_t>(3072u));
    // A file without the entry and a file that is not there both give no value, which keeps them
    // apart from a total of 0.
    EXPECT_EQ(MemTotalBytesFromMeminfo(Write("meminfo-none", "MemFree: 1 kB\n")), std::nullopt);
    EXPECT_EQ(MemTotalBytesFromMeminfo(PathOf("missing")), std::nullopt);
}

TEST(LinuxMemoryStatus, ReportsTheInstalledMemory)
{
    LinuxMemoryStatus memory;
    const std::uint64_t total = memory.TotalPhysicalBytes();
    EXPECT_GT(total, 0u);
    // The kernel counts memory in whole pages, so the total is whole kB.
    EXPECT_EQ(total % 1024, 0u);
}

}  // namespace
}  // namespace chromvis
