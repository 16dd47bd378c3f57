#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/TemporaryName.h"
#include "support/ScopedUnprivileged.h"
#include "support/TempFolder.h"

namespace pv {
namespace {

using test::Exists;
using test::MtimeNs;
using test::ReadFile;
using test::SetMtimeNs;
using test::TempFolder;
using test::TemporariesIn;
using test::TreeOf;
using test::WriteFile;

constexpr int64_t kOldTime = 1'500'000'000'123'456'789;

mode_t ModeOf(const std::string& path) {
    struct stat st;
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

class CopyLayer : public ::testing::Test {
  protected:
    bool Copy(const std::string& source, const std::string& destFolder) {
        return files.CopyInto(source, destFolder, {}, stats);
    }

    TempFolder temp;
    linux_platform::LinuxFileSystem files;
    CopyStats stats;
};

TEST_F(CopyLayer, FileLandsWithItsContentTimeAndModeAndReplacesTheOldOne) {
    WriteFile(temp / "src/report.txt", "new contents");
    chmod((temp / "src/report.txt").c_str(), 0640);
    SetMtimeNs(temp / "src/report.txt", kOldTime);
    WriteFile(temp / "dst/report.txt", "old contents, longer than the new ones");

    ASSERT_TRUE(Copy(temp / "src/report.txt", temp / "dst"));

    EXPECT_EQ(ReadFile(temp / "dst/report.txt"), "new contents");
    EXPECT_EQ(MtimeNs(temp / "dst/report.txt"), kOldTime);
    EXPECT_EQ(ModeOf(temp / "dst/report.txt"), 0640u);
    EXPECT_EQ(TreeOf(temp / "dst"), std::set<std::string>{"report.txt"});
    EXPECT_EQ(stats.files, 1u);
    EXPECT_EQ(stats.bytes, 12u);
}

TEST_F(CopyLayer, FolderMergesIntoAnExistingOneAndKeepsWhatOnlyTheBackupHas) {
    WriteFile(temp / "src/Docs/a.txt", "a");
    WriteFile(temp / "src/Docs/sub/b.txt", "b");
    test::MakeFolder(temp / "src/Docs/empty");
    chmod((temp / "src/Docs/sub").c_str(), 0750);
    SetMtimeNs(temp / "src/Docs/sub/b.txt", kOldTime);
    WriteFile(temp / "dst/Docs/only-in-backup.txt", "keep me");
    WriteFile(temp / "dst/Docs/a.txt", "stale");

    ASSERT_TRUE(Copy(temp / "src/Docs", temp / "dst"));

    EXPECT_EQ(TreeOf(temp / "dst/Docs"),
              (std::set<std::string>{"a.txt", "empty", "only-in-backup.txt", "sub", "sub/b.txt"}));
    EXPECT_EQ(ReadFile(temp / "dst/Docs/a.txt"), "a");
    EXPECT_EQ(ReadFile(temp / "dst/Docs/only-in-backup.txt"), "keep me");
    EXPECT_EQ(MtimeNs(temp / "dst/Docs/sub/b.txt"), kOldTime);
    EXPECT_EQ(ModeOf(temp / "dst/Docs/sub"), 0750u);
    EXPECT_EQ(stats.files, 2u);
}

TEST_F(CopyLayer, MissingDestinationFolderIsCreatedWithItsParents) {
    WriteFile(temp / "src/a.txt", "a");
    ASSERT_TRUE(Copy(temp / "src/a.txt", temp / "dst/one/two"));
    EXPECT_EQ(ReadFile(temp / "dst/one/two/a.txt"), "a");
}

TEST_F(CopyLayer, LinksAreCopiedAsLinksAndNeverFollowed) {
    WriteFile(temp / "outside/secret.txt", "not part of the backup");
    WriteFile(temp / "src/Docs/real.txt", "r");
    ASSERT_EQ(symlink((temp / "outside").c_str(), (temp / "src/Docs/to-outside").c_str()), 0);
    ASSERT_EQ(symlink("real.txt", (temp / "src/Docs/alias").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (temp / "src/Docs/dangling").c_str()), 0);
    ASSERT_EQ(symlink(".", (temp / "src/Docs/loop").c_str()), 0);
    SetMtimeNs(temp / "src/Docs/alias", kOldTime);

    ASSERT_TRUE(Copy(temp / "src/Docs", temp / "dst"));

    char target[256] = {};
    ASSERT_GT(readlink((temp / "dst/Docs/alias").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "real.txt");
    EXPECT_EQ(MtimeNs(temp / "dst/Docs/alias"), kOldTime);
    EXPECT_TRUE(Exists(temp / "dst/Docs/dangling"));
    EXPECT_EQ(TreeOf(temp / "dst/Docs"),
              (std::set<std::string>{"alias", "dangling", "loop", "real.txt", "to-outside"}));
    auto outside = files.Lookup(temp / "dst/Docs/to-outside");
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->kind, EntryKind::Symlink);
}

TEST_F(CopyLayer, SpecialFilesArePassedOverAndNotListed) {
    WriteFile(temp / "src/Docs/a.txt", "a");
    ASSERT_EQ(mkfifo((temp / "src/Docs/pipe").c_str(), 0600), 0);

    ASSERT_TRUE(Copy(temp / "src/Docs", temp / "dst"));
    EXPECT_EQ(TreeOf(temp / "dst/Docs"), std::set<std::string>{"a.txt"});

    std::vector<FileEntry> entries;
    ASSERT_TRUE(files.List(temp / "src/Docs", entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "a.txt");
}

// Modes the process's umask (022 as a rule) would narrow are kept too;
// set-id bits never are.
class FileModes : public CopyLayer,
                  public ::testing::WithParamInterface<std::pair<mode_t, mode_t>> {};

TEST_P(FileModes, AreKeptWithoutSetIdBits) {
    const auto [mode, kept] = GetParam();
    WriteFile(temp / "src/a.txt", "a");
    ASSERT_EQ(chmod((temp / "src/a.txt").c_str(), mode), 0);
    ASSERT_TRUE(Copy(temp / "src/a.txt", temp / "dst"));
    EXPECT_EQ(ModeOf(temp / "dst/a.txt"), kept);
}

INSTANTIATE_TEST_SUITE_P(CopyLayer, FileModes,
                         ::testing::Values(std::pair<mode_t, mode_t>{0600, 0600},
                                           std::pair<mode_t, mode_t>{0644, 0644},
                                           std::pair<mode_t, mode_t>{0666, 0666},
                                           std::pair<mode_t, mode_t>{0777, 0777},
                                           std::pair<mode_t, mode_t>{01755, 01755},
                                           std::pair<mode_t, mode_t>{06755, 0755}));

// In a source folder every name is the user's, a temporary's pattern too.
TEST_F(CopyLayer, ListingShowsAUsersFileOfATemporarysNameAndLeavesIt) {
    const std::string userFile = ".pressvault.0000000000000001.tmp";
    WriteFile(temp / "src/" + userFile, "a user's file");
    WriteFile(temp / "src/kept.txt", "k");

    std::vector<FileEntry> entries;
    ASSERT_TRUE(files.List(temp / "src", entries));

    std::vector<std::string> names;
    for (const FileEntry& e : entries) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{userFile, "kept.txt"}));
    EXPECT_EQ(ReadFile(temp / "src/" + userFile), "a user's file");
}

// A run killed in the middle of a large file leaves nothing behind: the file
// being written has no name until it is complete.
TEST_F(CopyLayer, KilledCopyLeavesNothingInTheDestination) {
    const std::string big = temp / "src/big.bin";
    ASSERT_TRUE(test::WriteLargeFile(big, int64_t{65} << 20));
    test::MakeFolder(temp / "dst");

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        linux_platform::LinuxFileSystem own;
        CopyStats ignored;
        // Asked once before the copy, then between pieces after 64 MiB.
        int asked = 0;
        const KeepGoing dieMidway = [&] { return ++asked < 2 || raise(SIGKILL) != 0; };
        (void)own.CopyInto(big, temp / "dst", dieMidway, ignored);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(TreeOf(temp / "dst").empty());
}

TEST_F(CopyLayer, SizesAreFullSixtyFourBitSizes) {
    const std::string big = temp / "src/disk-image.bin";
    WriteFile(big, "");
    ASSERT_EQ(truncate(big.c_str(), (int64_t{5} << 30) + 7), 0);  // sparse, 5 GiB

    auto entry = files.Lookup(big);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->size, (uint64_t{5} << 30) + 7);
    std::vector<FileEntry> entries;
    ASSERT_TRUE(files.List(temp / "src", entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].size, (uint64_t{5} << 30) + 7);
}

// A file with holes (a disk image) is copied by its data alone: its copy
// holds the same bytes and keeps the holes on a disk that keeps them.
TEST_F(CopyLayer, FileWithHolesStaysSparse) {
    const std::string image = temp / "src/disk.img";
    WriteFile(image, "");
    const int fd = open(image.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string data(1 << 20, 'd');
    ASSERT_EQ(pwrite(fd, data.data(), data.size(), off_t{20} << 20),
              static_cast<ssize_t>(data.size()));
    ASSERT_EQ(pwrite(fd, "end", 3, (off_t{64} << 20) - 3), 3);
    close(fd);

    ASSERT_TRUE(Copy(image, temp / "dst"));
    struct stat st;
    ASSERT_EQ(stat((temp / "dst/disk.img").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, off_t{64} << 20);
    EXPECT_LT(st.st_blocks * 512, off_t{4} << 20);
    EXPECT_EQ(ReadFile(temp / "dst/disk.img"), ReadFile(image));
    // The data as the disk holds it, in whole blocks.
    EXPECT_LT(stats.bytes, uint64_t{2} << 20);
}

TEST_F(CopyLayer, FolderDoesNotMergeIntoAFileOrALinkOfItsName) {
    WriteFile(temp / "src/Docs/a.txt", "a");
    WriteFile(temp / "dst/Docs", "a file where the folder would go");
    test::MakeFolder(temp / "elsewhere");
    test::MakeFolder(temp / "dst2");
    ASSERT_EQ(symlink((temp / "elsewhere").c_str(), (temp / "dst2/Docs").c_str()), 0);

    EXPECT_FALSE(Copy(temp / "src/Docs", temp / "dst"));
    EXPECT_EQ(ReadFile(temp / "dst/Docs"), "a file where the folder would go");
    EXPECT_FALSE(Copy(temp / "src/Docs", temp / "dst2"));
    EXPECT_TRUE(TreeOf(temp / "elsewhere").empty());
}

TEST_F(CopyLayer, StoppingBetweenFilesLeavesNoPartialFile) {
    WriteFile(temp / "src/Docs/a.txt", "a");
    WriteFile(temp / "src/Docs/b.txt", "b");
    int asked = 0;
    const KeepGoing stopAfterFirst = [&] { return ++asked <= 2; };

    EXPECT_FALSE(files.CopyInto(temp / "src/Docs", temp / "dst", stopAfterFirst, stats));
    EXPECT_EQ(stats.files, 1u);
    EXPECT_TRUE(TemporariesIn(temp / "dst").empty());
}

// A folder's attributes are written only where they differ: setting them
// writes the folder's inode even when nothing changes.
struct FolderAttributesCase {
    const char* name;
    mode_t backupMode;
    int64_t backupTime;
    bool written;
};

void PrintTo(const FolderAttributesCase& c, std::ostream* os) { *os << c.name; }

class KeepFolderAttributes : public CopyLayer,
                             public ::testing::WithParamInterface<FolderAttributesCase> {};

int64_t ChangeTimeNs(const std::string& path) {
    struct stat st;
    lstat(path.c_str(), &st);
    return static_cast<int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
}

TEST_P(KeepFolderAttributes, WritesOnlyWhatDiffers) {
    const FolderAttributesCase& c = GetParam();
    test::MakeFolder(temp / "src/Docs");
    test::MakeFolder(temp / "dst/Docs");
    chmod((temp / "src/Docs").c_str(), 0750);
    SetMtimeNs(temp / "src/Docs", kOldTime);
    chmod((temp / "dst/Docs").c_str(), c.backupMode);
    SetMtimeNs(temp / "dst/Docs", c.backupTime);
    const int64_t changed = ChangeTimeNs(temp / "dst/Docs");
    // Longer than the kernel's clock tick, so that a write shows.
    usleep(30'000);

    ASSERT_TRUE(files.KeepFolderAttributes(temp / "src/Docs", temp / "dst/Docs"));
    EXPECT_EQ(ModeOf(temp / "dst/Docs"), 0750u);
    EXPECT_EQ(MtimeNs(temp / "dst/Docs"), kOldTime);
    EXPECT_EQ(ChangeTimeNs(temp / "dst/Docs") != changed, c.written);
}

INSTANTIATE_TEST_SUITE_P(
    CopyLayer, KeepFolderAttributes,
    ::testing::Values(FolderAttributesCase{"AlreadyKept", 0750, kOldTime, false},
                      FolderAttributesCase{"OtherMode", 0700, kOldTime, true},
                      FolderAttributesCase{"OtherTime", 0750, kOldTime + 1, true},
                      FolderAttributesCase{"Both", 0755, kOldTime - 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopyLayer, FlushSucceedsOnAFolderAndFailsOnAMissingPath) {
    EXPECT_TRUE(files.Flush(temp.Path()));
    EXPECT_FALSE(files.Flush(temp / "missing"));
}

// Failures: the copy reports them, whatever was at the destination stays as
// it was, and no temporary remains.
class CopyLayerFailure : public CopyLayer {
  protected:
    void SetUp() override {
        chmod(temp.Path().c_str(), 0755);
        WriteFile(temp / "src/Docs/a.txt", "a fresh version");
        WriteFile(temp / "dst/Docs/a.txt", "the earlier backup");
        chmod((temp / "dst").c_str(), 0777);
        chmod((temp / "dst/Docs").c_str(), 0777);
    }
    void ExpectEarlierBackupIntact() {
        EXPECT_EQ(ReadFile(temp / "dst/Docs/a.txt"), "the earlier backup");
        EXPECT_TRUE(TemporariesIn(temp / "dst").empty());
    }
};

// An entry that cannot be read is its own fault, not the disk's: it is
// passed over and named, and the copy of the rest goes on.
TEST_F(CopyLayerFailure, UnreadableSourceFileIsPassedOverAndNamed) {
    chmod((temp / "src/Docs/a.txt").c_str(), 0);
    WriteFile(temp / "src/Docs/b.txt", "b");
    {
        test::ScopedUnprivileged user;
        EXPECT_TRUE(Copy(temp / "src/Docs", temp / "dst"));
    }
    ExpectEarlierBackupIntact();
    EXPECT_EQ(ReadFile(temp / "dst/Docs/b.txt"), "b");
    ASSERT_EQ(stats.refused.size(), 1u);
    EXPECT_EQ(stats.refused[0].path, temp / "src/Docs/a.txt");
    EXPECT_EQ(stats.refused[0].refusal, Refusal::Unreadable);
    EXPECT_EQ(stats.refused[0].reason, "Permission denied");
}

TEST_F(CopyLayerFailure, ReadOnlyDestination) {
    chmod((temp / "dst/Docs").c_str(), 0555);
    {
        test::ScopedUnprivileged user;
        EXPECT_FALSE(Copy(temp / "src/Docs/a.txt", temp / "dst/Docs"));
        EXPECT_FALSE(Copy(temp / "src/Docs", temp / "dst"));
    }
    ExpectEarlierBackupIntact();
}

// A disk that fills up ends the copy; a file that on its own is larger than
// the room the disk had is passed over, and the rest still fits.
class SmallDisk : public CopyLayerFailure {
  protected:
    void SetUp() override {
        CopyLayerFailure::SetUp();
        if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
        test::MakeFolder(mountPoint);
        if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here";
        mounted = true;
        WriteFile(mountPoint + "/Docs/a.txt", "the earlier backup");
    }
    void TearDown() override {
        if (mounted) umount2(mountPoint.c_str(), MNT_DETACH);
    }

    const std::string mountPoint = temp / "small";
    bool mounted = false;
};

TEST_F(SmallDisk, ThatFillsUpEndsTheCopy) {
    unlink((temp / "src/Docs/a.txt").c_str());
    for (const char* name : {"b.txt", "c.txt", "d.txt", "e.txt"})
        WriteFile(temp / "src/Docs/" + name, std::string(100 << 10, 'x'));

    EXPECT_FALSE(Copy(temp / "src/Docs", mountPoint));
    EXPECT_EQ(ReadFile(mountPoint + "/Docs/a.txt"), "the earlier backup");
    EXPECT_TRUE(TemporariesIn(mountPoint).empty());
    EXPECT_TRUE(stats.refused.empty());
}

TEST_F(SmallDisk, PassesOverAFileLargerThanItsRoom) {
    WriteFile(temp / "src/Docs/a.txt", std::string(1 << 20, 'x'));
    WriteFile(temp / "src/Docs/small.txt", "s");

    EXPECT_TRUE(Copy(temp / "src/Docs", mountPoint));
    EXPECT_EQ(ReadFile(mountPoint + "/Docs/a.txt"), "the earlier backup");
    EXPECT_EQ(ReadFile(mountPoint + "/Docs/small.txt"), "s");
    EXPECT_TRUE(TemporariesIn(mountPoint).empty());
    ASSERT_EQ(stats.refused.size(), 1u);
    EXPECT_EQ(stats.refused[0].path, temp / "src/Docs/a.txt");
    EXPECT_EQ(stats.refused[0].refusal, Refusal::NoRoom);
}

// Disks without unnamed files (FAT, exFAT, NTFS through FUSE) get named
// temporaries, written in a work folder the run makes at the root of the
// folder it writes into and renamed out of it when complete. A user's file
// of a temporary's name is the user's wherever it is; only a work folder
// that carries the program's mark, and whose run is gone, is ever removed.
class NamedTemporaries : public CopyLayer {
  protected:
    NamedTemporaries() : named(linux_platform::TemporaryKind::Named) {
        test::MakeFolder(temp / "drive/FB");
    }
    void OpenTarget(linux_platform::LinuxFileSystem& files) {
        EXPECT_EQ(files.OpenTarget(temp / "drive/FB", temp / "drive/"), TargetStatus::Ready);
    }
    // Names at the backup folder's root that are work folders.
    std::set<std::string> WorkFolders() {
        std::set<std::string> found;
        for (const std::string& name : TreeOf(temp / "drive/FB"))
            if (name.starts_with(".pressvault-work-") && name.find('/') == std::string::npos)
                found.insert(name);
        return found;
    }

    linux_platform::LinuxFileSystem named;
};

TEST_F(NamedTemporaries, UsersFileOfATemporarysNameIsListedAndStays) {
    const std::string users = ".pressvault.0123456789abcdef.tmp";
    WriteFile(temp / "drive/FB/Docs/" + users, "mine");
    WriteFile(temp / "src/Docs/a.txt", "a");
    OpenTarget(named);

    ASSERT_TRUE(named.CopyInto(temp / "src/Docs", temp / "drive/FB", {}, stats));
    std::vector<FileEntry> entries;
    ASSERT_TRUE(named.List(temp / "drive/FB/Docs", entries));
    named.CloseFolders();

    std::set<std::string> names;
    for (const FileEntry& entry : entries) names.insert(entry.name);
    EXPECT_EQ(names, (std::set<std::string>{users, "a.txt"}));
    EXPECT_EQ(ReadFile(temp / "drive/FB/Docs/" + users), "mine");
    EXPECT_TRUE(WorkFolders().empty());
}

// A run killed in the middle of a large file leaves its work folder; the
// next run removes it with the temporary in it, and leaves a work folder of
// a run still at work, a folder of that name without the program's mark,
// and a user's file of a temporary's name.
TEST_F(NamedTemporaries, LeftoverOfAKilledRunIsRemovedAndNothingElse) {
    const std::string big = temp / "src/big.bin";
    ASSERT_TRUE(test::WriteLargeFile(big, int64_t{65} << 20));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        linux_platform::LinuxFileSystem own(linux_platform::TemporaryKind::Named);
        (void)own.OpenTarget(temp / "drive/FB", temp / "drive/");
        CopyStats ignored;
        int asked = 0;
        const KeepGoing dieMidway = [&] { return ++asked < 2 || raise(SIGKILL) != 0; };
        (void)own.CopyInto(big, temp / "drive/FB", dieMidway, ignored);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto leftovers = WorkFolders();
    ASSERT_EQ(leftovers.size(), 1u);
    EXPECT_FALSE(TemporariesIn(temp / "drive/FB/" + *leftovers.begin()).empty());

    const std::string unmarked = ".pressvault-work-0123456789abcdef";
    WriteFile(temp / "drive/FB/" + unmarked + "/" + ".pressvault.0000000000000001.tmp", "mine");
    WriteFile(temp / "drive/FB/.pressvault.0000000000000002.tmp", "mine too");
    linux_platform::LinuxFileSystem running(linux_platform::TemporaryKind::Named);
    OpenTarget(running);
    WriteFile(temp / "src/a.txt", "a");
    ASSERT_TRUE(running.CopyInto(temp / "src/a.txt", temp / "drive/FB", {}, stats));
    const auto atWork = WorkFolders();

    OpenTarget(named);
    const auto afterNextRun = WorkFolders();
    running.CloseFolders();
    named.CloseFolders();

    EXPECT_EQ(atWork.size(), 2u);  // the unmarked one and the running run's own
    EXPECT_EQ(afterNextRun, atWork);
    EXPECT_EQ(WorkFolders(), std::set<std::string>{unmarked});
    EXPECT_EQ(ReadFile(temp / "drive/FB/" + unmarked + "/.pressvault.0000000000000001.tmp"),
              "mine");
    EXPECT_EQ(ReadFile(temp / "drive/FB/.pressvault.0000000000000002.tmp"), "mine too");
    EXPECT_FALSE(Exists(temp / "drive/FB/big.bin"));
}

}  // namespace
}  // namespace pv
