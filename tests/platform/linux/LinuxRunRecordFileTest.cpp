/*
 * Checks the run record file on real temporary folders: appending, rewriting whole, reading
 * backwards from the end, and two threads writing at once. The threaded tests give each writer its
 * own file object on the same path, so lines can stay whole only through what the objects share on
 * disk. Later suites check how the record's and the settings' paths follow from environment
 * variables or a simulated machine's folder. Those change the process's environment, so their
 * fixture saves each variable first and puts it back after each case.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <map>
#include <thread>

#include "core/job/RunHistory.h"
#include "platform/machine/RunRecordFile.h"
#include "platform/machine/UserSettingsPath.h"
#include "platform/linux/LinuxRunRecordFile.h"
#include "support/TempFolder.h"

namespace pv::test {
namespace {

using linux_platform::LinuxRunRecordFile;

// Reads through a file object of its own, apart from the writers'. A failed read counts as empty
// content, so a caller sees it as missing lines.
std::vector<std::string> Lines(const std::string& path) {
    LinuxRunRecordFile file(path);
    return CompleteLines(file.ReadAll().value_or(""));
}

TEST(LinuxRunRecordFile, AppendMakesAPrivateFolderAndFile) {
    TempFolder temp;
    const std::string path = temp / "state/pressvault/runs.tsv";
    LinuxRunRecordFile file(path);
    // A file that does not exist yet reads as an empty string, not as nullopt; nullopt is the
    // answer for something that cannot be read, such as the pipe further down.
    EXPECT_EQ(file.ReadAll(), std::string());

    // Append returns the reason it failed and nothing when it worked, so a false result is success
    // here. Rewrite does the same.
    ASSERT_FALSE(file.Append("one\n"));
    ASSERT_FALSE(file.Append("two\n"));

    EXPECT_EQ(file.ReadAll(), "one\ntwo\n");
    struct stat info {};
    ASSERT_EQ(::stat((temp / "state/pressvault").c_str(), &info), 0);
    // The exact modes matter: with a usual umask of 022, default creation would give 0755 for the
    // folder and 0644 for the file, which lets other users read the record.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(LinuxRunRecordFile, FolderThatCannotBeMadeIsAReason) {
    TempFolder temp;
    // A plain file where a parent folder has to be stops the folder from being made even for root,
    // which a permission bit would not.
    WriteFile(temp / "state", "a file");
    LinuxRunRecordFile file(temp / "state/pressvault/runs.tsv");
    const auto failed = file.Append("line\n");
    ASSERT_TRUE(failed);
    EXPECT_NE(failed->find(temp / "state"), std::string::npos) << *failed;
    EXPECT_EQ(ReadFile(temp / "state"), "a file");
}

TEST(LinuxRunRecordFile, RewriteReplacesTheFileWholeAndLeavesNoTemporary) {
    TempFolder temp;
    const std::string path = temp / "runs.tsv";
    LinuxRunRecordFile file(path);
    ASSERT_FALSE(file.Append("a\nb\nc\n"));

    // The callback gets the whole current content and returns what replaces it; returning nullopt
    // leaves the file alone.
    ASSERT_FALSE(file.Rewrite([](const std::string& current) {
        EXPECT_EQ(current, "a\nb\nc\n");
        return std::optional<std::string>("c\n");
    }));
    EXPECT_EQ(file.ReadAll(), "c\n");
    // Nothing to change: the file stays.
    ASSERT_FALSE(file.Rewrite([](const std::string&) { return std::optional<std::string>(); }));
    EXPECT_EQ(file.ReadAll(), "c\n");
    // Counts everything in the folder, so a temporary left beside runs.tsv would make this 2.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(temp.Path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

// A writer killed in the middle of its line: the next record is a line of its
// own, and the cut one is no line at all.
TEST(LinuxRunRecordFile, ALineCutShortIsEndedBeforeTheNextOne) {
    TempFolder temp;
    const std::string path = temp / "runs.tsv";
    WriteFile(path, "one\n2026-12-18T18:02:05+01:00\tcut sh");
    LinuxRunRecordFile file(path);
    std::vector<std::string> backwards;
    ASSERT_TRUE(file.ReadLinesBackwards([&](std::string_view line) {
        backwards.emplace_back(line);
        return true;
    }));
    EXPECT_EQ(backwards, std::vector<std::string>{"one"});

    ASSERT_FALSE(file.Append("two\n"));
    ASSERT_FALSE(file.Append("three\n"));
    // The first append ends the cut line with a newline before writing its own; the second finds
    // the file ending in a newline and adds none, so no blank line appears.
    EXPECT_EQ(ReadFile(path), "one\n2026-12-18T18:02:05+01:00\tcut sh\ntwo\nthree\n");
}

// A pipe in the file's place is never waited on: the window's start-up and
// `status` would hang until somebody wrote to it.
TEST(LinuxRunRecordFile, APipeInItsPlaceIsNoFileAndNothingWaits) {
    TempFolder temp;
    const std::string path = temp / "runs.tsv";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Opening a pipe to read normally blocks until a writer opens it, so the calls run on another
    // thread and the test waits ten seconds at most.
    auto attempt = std::async(std::launch::async, [&] {
        LinuxRunRecordFile file(path);
        const bool read = file.ReadLinesBackwards([](std::string_view) { return true; });
        return !read && !file.ReadAll() && file.Append("line\n").has_value() &&
               RunHistory(file).Latest() == std::nullopt;
    });
    ASSERT_EQ(attempt.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "waited on the pipe";
    EXPECT_TRUE(attempt.get());
}

// From the end, across the pieces it reads, each line whole; a line longer
// than any record is passed over.
TEST(LinuxRunRecordFile, ReadsItsLinesBackwardsWhole) {
    TempFolder temp;
    const std::string path = temp / "runs.tsv";
    std::vector<std::string> written;
    std::string content;
    for (int i = 0; i < 2000; ++i) {
        // Lengths run from 1 character to over 1,200, so line ends fall at shifting places in the
        // pieces read. The number at the end makes each line unique: i = 100 gives 39 x's and then
        // "100". A lost, repeated or swapped line therefore shows.
        written.push_back(std::string(static_cast<std::size_t>(i % 97) * 13, 'x') + std::to_string(i));
        content += written.back() + "\n";
    }
    // The overlong line is left out of the expected list, while its neighbours on both sides must
    // still be read.
    content += std::string(IRunRecordFile::kLongestLine + 5, 'y') + "\n" + "last\n";
    written.push_back("last");
    WriteFile(path, content);
    LinuxRunRecordFile file(path);
    std::vector<std::string> read;
    ASSERT_TRUE(file.ReadLinesBackwards([&](std::string_view line) {
        read.emplace_back(line);
        return true;
    }));
    std::reverse(read.begin(), read.end());
    EXPECT_EQ(read, written);
    int seen = 0;
    // Returning false from the callback ends the reading early, and that still counts as success:
    // the third call returns false, so seen stops at 3.
    ASSERT_TRUE(file.ReadLinesBackwards([&](std::string_view) { return ++seen < 3; }));
    EXPECT_EQ(seen, 3);
}

// Lines far longer than a pipe's atomic size, from two writers at once.
TEST(LinuxRunRecordFile, TwoWritersAtOnceNeverInterleave) {
    TempFolder temp;
    const std::string path = temp / "state/runs.tsv";
    constexpr int kLines = 300;
    constexpr std::size_t kLength = 20000;
    auto writer = [&](char letter) {
        LinuxRunRecordFile file(path);
        const std::string line = std::string(kLength, letter) + '\n';
        for (int i = 0; i < kLines; ++i) EXPECT_FALSE(file.Append(line));
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();

    std::map<char, int> counts;
    for (const std::string& line : Lines(path)) {
        // The length is checked first, so line[0] exists below. Length alone is not enough, since
        // a line mixed from both writers could still have the right size.
        ASSERT_EQ(line.size(), kLength);
        ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "mixed line";
        ++counts[line[0]];
    }
    EXPECT_EQ(counts['a'], kLines);
    EXPECT_EQ(counts['b'], kLines);
}

// Two programs appending and trimming: what a trim leaves of each writer is
// the end of its runs without a gap, so no line went into a replaced file.
TEST(LinuxRunRecordFile, TrimsWhileAnotherWritesLoseOnlyTheOldestRuns) {
    TempFolder temp;
    const std::string path = temp / "state/runs.tsv";
    constexpr uint64_t kRuns = 900;
    // Each writer has its own RunHistory too, so one may trim the file while the other is
    // appending. The files field serves as the writer's serial number and how tells the writers
    // apart.
    auto writer = [&](RunHow how) {
        LinuxRunRecordFile file(path);
        RunHistory history(file);
        RunRecord r;
        r.started = "2026-12-18T18:02:05+01:00";
        r.ended = r.started;
        r.how = how;
        r.target = std::string(300, 't');
        for (uint64_t n = 0; n < kRuns; ++n) {
            r.files = n;
            EXPECT_FALSE(history.Append(r));
        }
    };
    std::thread a(writer, RunHow::Watch), b(writer, RunHow::Cli);
    a.join();
    b.join();

    const auto lines = Lines(path);
    std::vector<RunRecord> records;
    for (const std::string& line : lines)
        if (auto record = ParseRunRecord(line)) records.push_back(std::move(*record));
    ASSERT_EQ(records.size(), lines.size()) << "a broken line";
    // Trimming happens while appending, so the final count need not be exactly kKeptRuns; it may
    // lie anywhere up to kTrimAbove.
    EXPECT_GE(records.size(), RunHistory::kKeptRuns);
    EXPECT_LE(records.size(), RunHistory::kTrimAbove);
    std::map<RunHow, std::vector<uint64_t>> seen;
    for (const RunRecord& r : records) seen[r.how].push_back(r.files);
    // If trims dropped a writer's first 500 runs, its numbers must be 500 to 899 without a break;
    // 700 followed by 702 would mean that 701 was lost. A writer whose runs were all trimmed has
    // no entry here.
    for (const auto& [how, numbers] : seen) {
        ASSERT_FALSE(numbers.empty());
        EXPECT_EQ(numbers.back(), kRuns - 1);
        for (std::size_t i = 1; i < numbers.size(); ++i)
            ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << HowName(how) << " lost a run";
    }
}

// Shared by both path suites: xdgState goes into XDG_STATE_HOME in one and into XDG_CONFIG_HOME in
// the other.
struct PathCase {
    const char* name;
    std::optional<std::string> simulate;
    const char* xdgState;  // nullptr: unset
    const char* home;
    const char* path;
};

class RunRecordPaths : public ::testing::TestWithParam<PathCase> {
  protected:
    void SetUp() override {
        Keep("XDG_STATE_HOME");
        Keep("HOME");
        // Saved and then cleared, so that a value inherited from the surrounding shell does not
        // reach the cases.
        Keep("PRESSVAULT_SIM");
        ::unsetenv("PRESSVAULT_SIM");
    }
    void TearDown() override {
        for (const auto& [name, value] : m_kept) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    // Call this before changing the variable. The value is copied because getenv's pointer may not
    // survive a later setenv, and nullopt records "unset", which is not the same as set to an
    // empty string.
    void Keep(const char* name) {
        const char* value = std::getenv(name);
        m_kept[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }

  private:
    std::map<std::string, std::optional<std::string>> m_kept;
};

TEST_P(RunRecordPaths, FollowTheStateFolderOrTheSimulatedMachine) {
    const PathCase& c = GetParam();
    if (c.xdgState)
        ::setenv("XDG_STATE_HOME", c.xdgState, 1);
    else
        ::unsetenv("XDG_STATE_HOME");
    ::setenv("HOME", c.home, 1);
    EXPECT_EQ(RunRecordPath(MachineOptions{c.simulate}), c.path);
}

// A relative state folder such as "st" gives the same path as none at all. A simulated machine
// wins over both variables, and its path has no pressvault folder in it.
INSTANTIATE_TEST_SUITE_P(Record, RunRecordPaths,
                         ::testing::Values(PathCase{"Default", std::nullopt, nullptr, "/home/u",
                                                    "/home/u/.local/state/pressvault/runs.tsv"},
                                           PathCase{"StateHome", std::nullopt, "/var/st", "/home/u",
                                                    "/var/st/pressvault/runs.tsv"},
                                           PathCase{"RelativeStateHomeIsIgnored", std::nullopt,
                                                    "st", "/home/u",
                                                    "/home/u/.local/state/pressvault/runs.tsv"},
                                           PathCase{"SimulatedMachine", std::string("/tmp/m"),
                                                    "/var/st", "/home/u", "/tmp/m/state/runs.tsv"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The settings follow the configuration folder the same way.
class UserSettingsPaths : public RunRecordPaths {
  protected:
    void SetUp() override {
        RunRecordPaths::SetUp();
        // The inherited TearDown restores this one as well, since it goes through everything kept.
        Keep("XDG_CONFIG_HOME");
    }
};

TEST_P(UserSettingsPaths, FollowTheConfigurationFolderOrTheSimulatedMachine) {
    const PathCase& c = GetParam();
    if (c.xdgState)
        ::setenv("XDG_CONFIG_HOME", c.xdgState, 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", c.home, 1);
    EXPECT_EQ(UserSettingsPath(MachineOptions{c.simulate}), c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, UserSettingsPaths,
    ::testing::Values(
        PathCase{"Default", std::nullopt, nullptr, "/home/u",
                 "/home/u/.config/pressvault/pressvault.conf"},
        PathCase{"ConfigHome", std::nullopt, "/etc/u", "/home/u",
                 "/etc/u/pressvault/pressvault.conf"},
        PathCase{"RelativeConfigHomeIsIgnored", std::nullopt, "cfg", "/home/u",
                 "/home/u/.config/pressvault/pressvault.conf"},
        PathCase{"SimulatedMachine", std::string("/tmp/m"), "/etc/u", "/home/u",
                 "/tmp/m/config/pressvault.conf"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pv::test
