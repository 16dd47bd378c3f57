// A repeat run does work in proportion to what changed: with nothing
// changed it writes nothing at all to the backup disk.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "support/EngineFixture.h"
#include "support/FailingFileSystem.h"

namespace pv::test {
namespace {

constexpr int64_t kLinkTime = 1'600'000'000'000'000'003;

// The change times of everything below folder: any write to an entry, even
// of the values it already has, moves its change time.
std::map<std::string, std::pair<int64_t, int64_t>> ChangeTimes(const std::string& folder) {
    std::map<std::string, std::pair<int64_t, int64_t>> times;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat st;
        if (lstat(entry.path().c_str(), &st) != 0) continue;
        times[entry.path()] = {st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    }
    return times;
}

class NothingChanged : public EngineFixture, public ::testing::WithParamInterface<BackupStyle> {
  protected:
    int Run() {
        return GetParam() == BackupStyle::Copy ? Engine().CopyItem(At("c/Docs"), At("e/FB"))
                                               : Engine().SyncItem(At("c/Docs"), At("e/FB"));
    }
};

TEST_P(NothingChanged, RunWritesNothing) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"},
                        {"c/Docs/sub/b.txt", "b"},
                        {"c/Docs/sub/deeper/c.txt", "c"},
                        {"c/Docs/empty/", ""}});
    ASSERT_EQ(symlink("sub/b.txt", At("c/Docs/link").c_str()), 0);
    ASSERT_EQ(chmod(At("c/Docs/sub").c_str(), 0750), 0);
    FailingFileSystem files(machine.realFiles, 1000);
    machine.files = &files;
    ASSERT_EQ(Run(), 1);
    ASSERT_EQ(Run(), 1);  // a Synchronize restores the folders' times
    const auto before = ChangeTimes(At("e"));
    // Longer than the kernel's clock tick, so that a write shows.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));

    const int attempts = files.Attempts();
    files.created.clear();
    files.attributesKept.clear();
    session.run.filesCopied = 0;
    ASSERT_EQ(Run(), 1);

    EXPECT_EQ(files.Attempts(), attempts);
    EXPECT_EQ(files.created, std::vector<std::string>{});
    EXPECT_EQ(files.attributesKept, std::vector<std::string>{});
    EXPECT_EQ(session.run.filesCopied, 0u);
    EXPECT_EQ(ChangeTimes(At("e")), before);
}

INSTANTIATE_TEST_SUITE_P(Engine, NothingChanged,
                         ::testing::Values(BackupStyle::Copy, BackupStyle::Sync),
                         [](const auto& info) {
                             return std::string(info.param == BackupStyle::Copy ? "Copy" : "Sync");
                         });

// A backup folder whose mode or time is not its source folder's gets them.
TEST_F(EngineFixture, RepeatRunGivesABackupFolderTheModeAndTimeItLacks) {
    Plant(temp.Path(), {{"c/Docs/sub/a.txt", "a"}});
    ASSERT_EQ(Engine().CopyItem(At("c/Docs"), At("e/FB")), 1);
    ASSERT_EQ(chmod(At("e/FB/Docs/sub").c_str(), 0700), 0);
    SetMtimeNs(At("e/FB/Docs"), kLinkTime);

    ASSERT_EQ(Engine().CopyItem(At("c/Docs"), At("e/FB")), 1);
    struct stat source, backup;
    ASSERT_EQ(stat(At("c/Docs/sub").c_str(), &source), 0);
    ASSERT_EQ(stat(At("e/FB/Docs/sub").c_str(), &backup), 0);
    EXPECT_EQ(backup.st_mode, source.st_mode);
    EXPECT_EQ(MtimeNs(At("e/FB/Docs")), MtimeNs(At("c/Docs")));
}

// Copy style compares a link with its backup by what it points to and its
// time, as a file by its size and time.
struct LinkCase {
    const char* name;
    const char* backupTarget;  // nullptr: the backup is a file of the same size
    int64_t backupTimeShift;
    bool rewritten;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class LinkQuickCheck : public EngineFixture, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkQuickCheck, RewritesOnlyALinkThatDiffers) {
    const LinkCase& c = GetParam();
    MakeFolder(At("c/Docs"));
    MakeFolder(At("e/FB/Docs"));
    ASSERT_EQ(symlink("target-1", At("c/Docs/link").c_str()), 0);
    if (c.backupTarget) {
        ASSERT_EQ(symlink(c.backupTarget, At("e/FB/Docs/link").c_str()), 0);
    } else {
        WriteFile(At("e/FB/Docs/link"), "target-1");
    }
    SetMtimeNs(At("c/Docs/link"), kLinkTime);
    SetMtimeNs(At("e/FB/Docs/link"), kLinkTime + c.backupTimeShift);

    ASSERT_EQ(Engine().CopyItem(At("c/Docs"), At("e/FB")), 1);
    EXPECT_EQ(session.run.filesCopied, c.rewritten ? 1u : 0u);
    std::error_code error;
    EXPECT_EQ(std::filesystem::read_symlink(At("e/FB/Docs/link"), error), "target-1");
    if (c.rewritten) {
        EXPECT_EQ(MtimeNs(At("e/FB/Docs/link")), kLinkTime);
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, LinkQuickCheck,
                         ::testing::Values(LinkCase{"SameTargetAndTime", "target-1", 0, false},
                                           LinkCase{"OtherTargetOfTheSameLength", "target-2", 0,
                                                    true},
                                           LinkCase{"OtherTarget", "elsewhere", 0, true},
                                           LinkCase{"OtherTime", "target-1", 1, true},
                                           LinkCase{"BackupIsAFile", nullptr, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pv::test
