#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <csignal>
#include <functional>

#include "support/CarriedDisk.h"
#include "support/EngineFixture.h"
#include "platform/Paths.h"
#include "support/FailingFileSystem.h"

// What a run promises however the folders it works on look or change: every
// file of the sources lands in the backup, nothing outside the chosen folders
// is read or written, and no edit is lost.
namespace pv::test {
namespace {

constexpr int64_t kEarlier = 1'600'000'000'000'000'001;
constexpr int64_t kLater = 1'600'000'000'000'000'002;

using StyleRun = std::function<int(CopyEngine&, const std::string&, const std::string&)>;

struct Style {
    const char* name;
    StyleRun run;
};

const Style kCopy{"Copy", [](CopyEngine& e, const std::string& item, const std::string& target) {
                      return e.CopyItem(item, target);
                  }};
const Style kSync{"Sync", [](CopyEngine& e, const std::string& item, const std::string& target) {
                      return e.SyncItem(item, target);
                  }};

void PrintTo(const Style& s, std::ostream* os) { *os << s.name; }

struct StatOf {
    explicit StatOf(const std::string& path) { ok = lstat(path.c_str(), &st) == 0; }
    bool ok;
    struct stat st {};
};

// The backup folder of the item is there already, so that both styles walk
// the tree folder by folder.
class EachStyle : public EngineFixture, public ::testing::WithParamInterface<Style> {
  protected:
    EachStyle() { MakeFolder(At("e/FB/Docs")); }

    int Run(const std::string& item, const std::string& target) {
        return GetParam().run(Engine(), At(item), At(target));
    }
};

// A file of a user whose name looks like a leftover of an interrupted copy is
// a file like any other.
TEST_P(EachStyle, UsersFileNamedLikeATemporaryIsBackedUpAndStays) {
    const std::string name = ".pressvault.0123456789abcdef.tmp";
    Plant(temp.Path(), {{"c/Docs/" + name, "mine"}, {"c/Docs/a.txt", "a"}});

    ASSERT_EQ(Run("c/Docs", "e/FB"), 1);
    EXPECT_EQ(ReadFile(At("c/Docs/" + name)), "mine");
    EXPECT_EQ(ReadFile(At("e/FB/Docs/" + name)), "mine");
}

// The target reached through a link to a parent of it is still the target:
// the backup is never copied into itself, in the first run or a later one.
TEST_P(EachStyle, TargetInsideTheItemSpeltThroughALinkIsPassedOver) {
    Plant(temp.Path(), {{"c/src/Docs/a.txt", "a"}});
    ASSERT_EQ(symlink("src", At("c/alias").c_str()), 0);
    for (int run = 0; run < 2; ++run) ASSERT_EQ(Run("c/src/Docs", "c/alias/Docs/Backup"), 1);

    EXPECT_EQ(TreeOf(At("c/src/Docs/Backup")), (std::set<std::string>{"Docs", "Docs/a.txt"}));
}

// Names of 200 characters 25 folders deep make paths far longer than the
// system takes in one piece; the files there are backed up all the same.
TEST_P(EachStyle, FilesDeeperThanThePathLimitAreBackedUp) {
    MakeFolder(At("c/Docs"));
    const std::string name(200, 'n');
    int at = open(At("c/Docs").c_str(), O_PATH | O_DIRECTORY);
    std::string relative = "Docs";
    for (int level = 0; level < 25; ++level) {
        ASSERT_EQ(mkdirat(at, name.c_str(), 0755), 0);
        const int next = openat(at, name.c_str(), O_PATH | O_DIRECTORY);
        close(at);
        at = next;
        relative += "/" + name;
    }
    const int file = openat(at, "deep.txt", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(write(file, "deep", 4), 4);
    close(file);
    close(at);

    ASSERT_EQ(Run("c/Docs", "e/FB"), 1);

    // Walked down one name at a time, as the path is too long to open.
    int walk = open(At("e/FB").c_str(), O_PATH | O_DIRECTORY);
    for (const std::string_view view : paths::SplitNames(relative)) {
        const std::string part(view);
        const int next = openat(walk, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW);
        close(walk);
        walk = next;
        ASSERT_GE(walk, 0) << "missing below " << part.substr(0, 10);
    }
    const int copied = openat(walk, "deep.txt", O_RDONLY);
    close(walk);
    ASSERT_GE(copied, 0);
    char buffer[8] = {};
    EXPECT_EQ(read(copied, buffer, sizeof buffer), 4);
    close(copied);
    EXPECT_STREQ(buffer, "deep");
}

// A folder gets its source folder's mode, so a private folder stays private
// on the backup disk, and after its contents its last-write time.
TEST_P(EachStyle, FoldersKeepTheirModesAndTimes) {
    Plant(temp.Path(), {{"c/Docs/private/a.txt", "a"}, {"c/Docs/open/b.txt", "b"}});
    chmod(At("c/Docs/private").c_str(), 0700);
    chmod(At("c/Docs/open").c_str(), 0755);
    SetMtimeNs(At("c/Docs/private"), kEarlier);
    SetMtimeNs(At("c/Docs"), kLater);

    ASSERT_EQ(Run("c/Docs", "e/FB"), 1);
    EXPECT_EQ(StatOf(At("e/FB/Docs/private")).st.st_mode & 07777, 0700u);
    EXPECT_EQ(StatOf(At("e/FB/Docs/open")).st.st_mode & 07777, 0755u);
    EXPECT_EQ(MtimeNs(At("e/FB/Docs/private")), kEarlier);
    EXPECT_EQ(MtimeNs(At("e/FB/Docs")), kLater);
}

// Set-id bits never travel with a copy, and as root the copy belongs to root,
// not to whoever owned the file on the other side.
TEST_P(EachStyle, CopiesCarryNoSetIdBitsNorAForeignOwner) {
    Plant(temp.Path(), {{"c/Docs/tool", "#!/bin/sh\n"}, {"c/Docs/group-tool", "#!/bin/sh\n"}});
    ASSERT_EQ(chmod(At("c/Docs/tool").c_str(), 04755), 0);
    ASSERT_EQ(chmod(At("c/Docs/group-tool").c_str(), 02755), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(At("c/Docs/tool").c_str(), 1234, 1234), 0);
        ASSERT_EQ(chmod(At("c/Docs/tool").c_str(), 04755), 0);  // chown cleared it
    }

    ASSERT_EQ(Run("c/Docs", "e/FB"), 1);
    const StatOf tool(At("e/FB/Docs/tool"));
    ASSERT_TRUE(tool.ok);
    EXPECT_EQ(tool.st.st_mode & 07777, 0755u);
    EXPECT_EQ(StatOf(At("e/FB/Docs/group-tool")).st.st_mode & 07777, 0755u);
    if (root) {
        EXPECT_EQ(tool.st.st_uid, 0u);
    }
}

// Another user who may write in a source folder swaps a folder the run is in
// for a link to files the user may not read; the run goes on in the folder
// it had opened and never copies through the link.
TEST_P(EachStyle, FolderSwappedForALinkDuringTheRunIsNotFollowed) {
    Plant(temp.Path(), {{"c/Docs/a/b/1.txt", "mine"},
                        {"c/Docs/a/b/2.txt", "mine"},
                        {"c/Docs/a/b/3.txt", "mine"},
                        {"c/Docs/a/first.txt", "mine"},
                        {"c/secret/b/1.txt", "secret"},
                        {"c/secret/b/2.txt", "secret"},
                        {"c/secret/b/3.txt", "secret"},
                        {"c/secret/first.txt", "secret"}});
    FailingFileSystem files(machine.realFiles, 100);
    bool swapped = false;
    files.onCopy = [&](const std::string&) {
        if (swapped) return;
        swapped = true;
        ASSERT_EQ(rename(At("c/Docs/a").c_str(), At("c/moved").c_str()), 0);
        ASSERT_EQ(symlink(At("c/secret").c_str(), At("c/Docs/a").c_str()), 0);
    };
    machine.files = &files;

    Run("c/Docs", "e/FB");
    ASSERT_TRUE(swapped);
    for (const std::string& name : TreeOf(At("e/FB"))) {
        if (name.ends_with(".txt")) {
            EXPECT_EQ(ReadFile(At("e/FB/" + name)), "mine") << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, EachStyle, ::testing::Values(kCopy, kSync),
                         [](const auto& info) { return std::string(info.param.name); });

// Synchronize decided to replace one side with the other; the file it would
// replace is saved (or changed on the disk) while the copy runs. The change
// is kept, and the next run decides again.
struct EditCase {
    const char* name;
    const char* edited;  // the side that is replaced and changes meanwhile
    int64_t sourceTime;
    int64_t backupTime;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditDuringTheCopy : public EngineFixture, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditDuringTheCopy, IsNeverReplaced) {
    const EditCase& c = GetParam();
    Plant(temp.Path(), {{"c/Docs/a.txt", "source version"}, {"e/FB/Docs/a.txt", "backup version"}});
    SetMtimeNs(At("c/Docs/a.txt"), c.sourceTime);
    SetMtimeNs(At("e/FB/Docs/a.txt"), c.backupTime);
    FailingFileSystem files(machine.realFiles, 100);
    files.onCopy = [&](const std::string&) {
        WriteFile(At(c.edited), "the edit, saved meanwhile");
    };
    machine.files = &files;

    EXPECT_EQ(Engine().SyncItem(At("c/Docs"), At("e/FB")), 1);
    EXPECT_EQ(files.Attempts(), 1);
    EXPECT_EQ(ReadFile(At(c.edited)), "the edit, saved meanwhile");
}

INSTANTIATE_TEST_SUITE_P(Engine, EditDuringTheCopy,
                         ::testing::Values(EditCase{"SourceSavedWhileItsBackupIsRestored",
                                                    "c/Docs/a.txt", kEarlier, kLater},
                                           EditCase{"BackupChangedWhileTheSourceIsCopied",
                                                    "e/FB/Docs/a.txt", kLater, kEarlier}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pv::test

namespace pv::test {
namespace {

// A disk without unnamed files, as FUSE drives are: every copy is written
// under a temporary name first, in the run's work folder.
class DiskWithoutUnnamedFiles : public EngineFixture {
  protected:
    DiskWithoutUnnamedFiles() : named(linux_platform::TemporaryKind::Named) {
        machine.files = &named;
    }
    int Sync() {
        CopyEngine engine(session);
        const int result = engine.SyncItem(At("c/Docs"), At("e/FB"));
        named.CloseFolders();
        return result;
    }

    linux_platform::LinuxFileSystem named;
};

// A user's file named like a temporary is backed up, and once its source
// copy is gone it is restored from the backup; it is never taken for a
// leftover and deleted from the backup.
TEST_F(DiskWithoutUnnamedFiles, UsersFileNamedLikeATemporaryIsRestored) {
    const std::string name = ".pressvault.0123456789abcdef.tmp";
    Plant(temp.Path(), {{"c/Docs/" + name, "mine"}, {"c/Docs/a.txt", "a"}});
    ASSERT_EQ(Sync(), 1);
    ASSERT_EQ(unlink(At("c/Docs/" + name).c_str()), 0);

    ASSERT_EQ(Sync(), 1);
    EXPECT_EQ(ReadFile(At("e/FB/Docs/" + name)), "mine");
    EXPECT_EQ(ReadFile(At("c/Docs/" + name)), "mine");
}

// A Synchronize killed while it restores a large file into the source
// leaves nothing among the user's files: the next run finds no stray file
// to back up, and removes what the killed run left.
TEST_F(DiskWithoutUnnamedFiles, KilledRestoreLeavesNothingInTheSource) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}, {"e/FB/Docs/a.txt", "a"}});
    const std::string big = At("e/FB/Docs/big.bin");
    ASSERT_TRUE(test::WriteLargeFile(big, int64_t{65} << 20));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int asked = 0;
        session.run.devicePresent.store(1);
        linux_platform::LinuxFileSystem own(linux_platform::TemporaryKind::Named);
        machine.files = &own;
        // Asked before each copy and between its pieces of 64 MiB.
        own.OpenTarget(At("e/FB"), At("e/"));
        own.OpenSource(At("c"));
        CopyStats ignored;
        (void)own.CopyInto(big, At("c/Docs"), [&] { return ++asked < 2 || raise(SIGKILL) != 0; },
                           ignored);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    ASSERT_EQ(Sync(), 1);
    EXPECT_EQ(TreeOf(At("c")), (std::set<std::string>{"Docs", "Docs/a.txt", "Docs/big.bin"}));
    EXPECT_EQ(TreeOf(At("e/FB")), (std::set<std::string>{"Docs", "Docs/a.txt", "Docs/big.bin"}));
}

}  // namespace
}  // namespace pv::test

namespace pv::test {
namespace {

// On real exFAT: a folder whose name the disk refuses (sysfs's pci0000:00
// in this project's test data) is passed over whole and named once; the
// run goes on with what follows.
TEST_P(EachStyle, FolderWhoseNameTheDiskRefusesIsPassedOverWhole) {
    std::filesystem::remove_all(At("e/FB"));  // FUSE mounts only on an empty folder
    CarriedDisk disk(At("e"), kExfat);
    if (!disk.Skipped().empty()) GTEST_SKIP() << disk.Skipped();
    MakeFolder(At("e/FB/Docs"));
    Plant(temp.Path(), {{"c/Docs/pci0000:00/usb2/partition", "p"}, {"c/Docs/z.txt", "z"}});
    DiskTraits traits;
    traits.typeName = "exFAT";
    Engine().SetBackupDisk(traits);

    ASSERT_EQ(Run("c/Docs", "e/FB"), 1);
    EXPECT_EQ(ReadFile(At("e/FB/Docs/z.txt")), "z");
    const auto& refused = Engine().Refused().All();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].entry.path, At("c/Docs/pci0000:00"));
    EXPECT_EQ(RefusalText(refused[0], "exFAT"),
              "the backup disk (exFAT) cannot hold the name \"pci0000:00\"");
    machine.realFiles.CloseFolders();  // so that the disk can be unmounted
}

}  // namespace
}  // namespace pv::test
