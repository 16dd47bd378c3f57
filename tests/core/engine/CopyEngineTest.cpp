/*
 * Runs the engine's copy and synchronize calls against real folder trees in a temporary folder, as
 * a rule with sources below c/ and backups below e/. A test plants files, sets their times, calls
 * the engine through the fixture, then compares result codes, whole trees, file texts or run
 * counters. Table-driven suites cover tree shapes and time comparisons, while single tests hook
 * into a file copy or the progress bar to change the disk or the device flag in the middle of a
 * run. File times are set after the files are written, since writing moves them. For copies and
 * syncs a result of 1 also covers items that were passed over, and 0 means refused or failed.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "support/EngineFixture.h"
#include "platform/linux/TemporaryName.h"
#include "support/FailingFileSystem.h"
#include "support/ScopedUnprivileged.h"

namespace pv::test {
namespace {

// Nanoseconds since 1970. The two times differ in the last digit alone, so code that cut them to
// microseconds or seconds would see them as equal and the cases that rely on a later side would
// fail.
constexpr int64_t kEarlier = 1'600'000'000'000'000'001;
constexpr int64_t kLater = 1'600'000'000'000'000'002;  // one nanosecond later

// One row of the copy and synchronize tables: the state before the call, its two arguments, and
// the state expected after it.
struct StyleCase {
    const char* name;
    // A path that ends in a slash plants an empty folder; the text beside it is then unused.
    Planting before;  // sources below c/, backups below e/
    // Files left out here keep the time they got when planted, so a case that depends on which
    // side is later must list both.
    std::vector<std::pair<std::string, int64_t>> times;
    const char* item;    // relative to the temporary folder
    const char* target;  // relative to the temporary folder
    int result;
    // Compared for equality, folders included, so a stray file or a forgotten temporary fails the
    // case too. Paths are relative to c/ and e/ themselves.
    std::set<std::string> cTree;  // what c/ and e/ hold afterwards
    std::set<std::string> eTree;
    // Paths start at the temporary folder here, unlike those in the trees. Files not listed are
    // checked for presence alone.
    std::map<std::string, std::string> contents;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in its messages;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }

// Shared by both styles: a derived suite calls Prepare(), makes its one engine call, and hands the
// result to Check().
class StyleTest : public EngineFixture, public ::testing::WithParamInterface<StyleCase> {
  protected:
    void Prepare() {
        Plant(temp.Path(), GetParam().before);
        // Runs after the whole tree is planted, because a later write would set the file's time
        // back to now.
        for (const auto& [path, ns] : GetParam().times) SetMtimeNs(At(path), ns);
    }
    // Uses EXPECT throughout, so one failing run shows the result code, both trees and the texts
    // together.
    void Check(int result) {
        const StyleCase& c = GetParam();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(TreeOf(At("c")), c.cTree);
        EXPECT_EQ(TreeOf(At("e")), c.eTree);
        for (const auto& [path, content] : c.contents)
            EXPECT_EQ(ReadFile(At(path)), content) << path;
    }
};

// An empty subclass gives the copy cases a suite of their own, so that they are not run through
// SyncItem() as well.
class CopyStyle : public StyleTest {};

TEST_P(CopyStyle, CopiesTheItemBelowTheTarget) {
    Prepare();
    const int result = Engine().CopyItem(At(GetParam().item), At(GetParam().target));
    Check(result);
}

// In the overwriting case the backup is one nanosecond later and, at three bytes, as long as the
// source, yet "new" must win: copying does not ask which side is later, and that nanosecond is all
// that tells the quick check the files differ. Files found in the backup alone stay. A missing
// item still gives 1, while a file standing where a folder has to go gives 0 and keeps its text.
INSTANTIATE_TEST_SUITE_P(
    Engine, CopyStyle,
    ::testing::Values(
        StyleCase{
            "MissingItemIsPassedOver", {{"e/FB/", ""}}, {}, "c/Gone", "e/FB", 1, {}, {"FB"}, {}},
        StyleCase{
            "OverwritesSameNamedFilesAndKeepsBackupOnlyFiles",
            {{"c/Docs/a.txt", "new"}, {"e/FB/Docs/a.txt", "old"}, {"e/FB/Docs/only.txt", "kept"}},
            {{"c/Docs/a.txt", kEarlier}, {"e/FB/Docs/a.txt", kLater}},
            "c/Docs",
            "e/FB",
            1,
            {"Docs", "Docs/a.txt"},
            {"FB", "FB/Docs", "FB/Docs/a.txt", "FB/Docs/only.txt"},
            {{"e/FB/Docs/a.txt", "new"}, {"e/FB/Docs/only.txt", "kept"}}},
        StyleCase{"CopiesNestedAndEmptyFolders",
                  {{"c/Docs/sub/b.txt", "b"}, {"c/Docs/empty/", ""}, {"e/FB/", ""}},
                  {},
                  "c/Docs",
                  "e/FB",
                  1,
                  {"Docs", "Docs/sub", "Docs/sub/b.txt", "Docs/empty"},
                  {"FB", "FB/Docs", "FB/Docs/sub", "FB/Docs/sub/b.txt", "FB/Docs/empty"},
                  {{"e/FB/Docs/sub/b.txt", "b"}}},
        StyleCase{"TargetThatIsADriveRootGetsNoDoubledSeparator",
                  {{"c/Docs/a.txt", "a"}},
                  {},
                  "c/Docs",
                  "e/",
                  1,
                  {"Docs", "Docs/a.txt"},
                  {"Docs", "Docs/a.txt"},
                  {{"e/Docs/a.txt", "a"}}},
        StyleCase{"CheckedFileIsCopiedBesideTheFolders",
                  {{"c/notes.txt", "n"}, {"e/FB/", ""}},
                  {},
                  "c/notes.txt",
                  "e/FB",
                  1,
                  {"notes.txt"},
                  {"FB", "FB/notes.txt"},
                  {{"e/FB/notes.txt", "n"}}},
        StyleCase{"FolderNeverMergesIntoAFileOfItsName",
                  {{"c/Docs/a.txt", "a"}, {"e/FB/Docs", "a file"}},
                  {},
                  "c/Docs",
                  "e/FB",
                  0,
                  {"Docs", "Docs/a.txt"},
                  {"FB", "FB/Docs"},
                  {{"e/FB/Docs", "a file"}}}),
    [](const auto& info) { return std::string(info.param.name); });

class SyncStyle : public StyleTest {};

// The same steps as the copy test, but c/ may change as well, so the expected source tree matters
// as much as the backup's.
TEST_P(SyncStyle, BringsBothSidesTogether) {
    Prepare();
    const int result = Engine().SyncItem(At(GetParam().item), At(GetParam().target));
    Check(result);
}

// Time alone decides between two files of one name: with equal times "one" and "other" both stay,
// although their sizes differ, and one nanosecond is enough for the later side to win. What is
// missing on one side is brought over from the other, so deleting a source file does not delete
// its backup. The case restoring into a parent plants c/Home/ first, because a missing parent
// would make the engine pass the item over. A file facing a folder of the same name gives 0 and
// leaves both in place.
INSTANTIATE_TEST_SUITE_P(
    Engine, SyncStyle,
    ::testing::Values(
        StyleCase{"LaterBackupFileIsCopiedBackOverTheSource",
                  {{"c/Docs/a.txt", "original"}, {"e/FB/Docs/a.txt", "edited on the disk"}},
                  {{"c/Docs/a.txt", kEarlier}, {"e/FB/Docs/a.txt", kLater}},
                  "c/Docs",
                  "e/FB",
                  1,
                  {"Docs", "Docs/a.txt"},
                  {"FB", "FB/Docs", "FB/Docs/a.txt"},
                  {{"c/Docs/a.txt", "edited on the disk"}}},
        StyleCase{"LaterSourceFileReplacesTheBackup",
                  {{"c/Docs/a.txt", "edited"}, {"e/FB/Docs/a.txt", "old"}},
                  {{"c/Docs/a.txt", kLater}, {"e/FB/Docs/a.txt", kEarlier}},
                  "c/Docs",
                  "e/FB",
                  1,
                  {"Docs", "Docs/a.txt"},
                  {"FB", "FB/Docs", "FB/Docs/a.txt"},
                  {{"e/FB/Docs/a.txt", "edited"}}},
        StyleCase{"EqualTimesAreLeftAlone",
                  {{"c/Docs/a.txt", "one"}, {"e/FB/Docs/a.txt", "other"}},
                  {{"c/Docs/a.txt", kEarlier}, {"e/FB/Docs/a.txt", kEarlier}},
                  "c/Docs",
                  "e/FB",
                  1,
                  {"Docs", "Docs/a.txt"},
                  {"FB", "FB/Docs", "FB/Docs/a.txt"},
                  {{"c/Docs/a.txt", "one"}, {"e/FB/Docs/a.txt", "other"}}},
        StyleCase{
            "FileDeletedFromTheSourceIsRestored",
            {{"c/Docs/a.txt", "a"}, {"e/FB/Docs/a.txt", "a"}, {"e/FB/Docs/sub/gone.txt", "g"}},
            {{"c/Docs/a.txt", kEarlier}, {"e/FB/Docs/a.txt", kEarlier}},
            "c/Docs",
            "e/FB",
            1,
            {"Docs", "Docs/a.txt", "Docs/sub", "Docs/sub/gone.txt"},
            {"FB", "FB/Docs", "FB/Docs/a.txt", "FB/Docs/sub", "FB/Docs/sub/gone.txt"},
            {{"c/Docs/sub/gone.txt", "g"}}},
        StyleCase{"ItemDeletedAsAWholeIsRestoredBelowTheDriveRoot",
                  {{"e/FB/Docs/a.txt", "a"}},
                  {},
                  "c/Docs",
                  "e/FB",
                  1,
                  {"Docs", "Docs/a.txt"},
                  {"FB", "FB/Docs", "FB/Docs/a.txt"},
                  {{"c/Docs/a.txt", "a"}}},
        StyleCase{"ItemDeletedAsAWholeIsRestoredIntoItsParent",
                  {{"c/Home/", ""}, {"e/FB/Docs/a.txt", "a"}},
                  {},
                  "c/Home/Docs",
                  "e/FB",
                  1,
                  {"Home", "Home/Docs", "Home/Docs/a.txt"},
                  {"FB", "FB/Docs", "FB/Docs/a.txt"},
                  {{"c/Home/Docs/a.txt", "a"}}},
        StyleCase{"NewItemIsCopiedWhole",
                  {{"c/Docs/sub/b.txt", "b"}, {"e/FB/", ""}},
                  {},
                  "c/Docs",
                  "e/FB",
                  1,
                  {"Docs", "Docs/sub", "Docs/sub/b.txt"},
                  {"FB", "FB/Docs", "FB/Docs/sub", "FB/Docs/sub/b.txt"},
                  {}},
        StyleCase{"EmptyFoldersAppearOnBothSidesAndStay",
                  {{"c/Docs/empty/", ""}, {"e/FB/Docs/only-backup/", ""}},
                  {},
                  "c/Docs",
                  "e/FB",
                  1,
                  {"Docs", "Docs/empty", "Docs/only-backup"},
                  {"FB", "FB/Docs", "FB/Docs/empty", "FB/Docs/only-backup"},
                  {}},
        StyleCase{"CheckedFileIsSynchronized",
                  {{"c/notes.txt", "edited"}, {"e/FB/notes.txt", "old"}},
                  {{"c/notes.txt", kLater}, {"e/FB/notes.txt", kEarlier}},
                  "c/notes.txt",
                  "e/FB",
                  1,
                  {"notes.txt"},
                  {"FB", "FB/notes.txt"},
                  {{"e/FB/notes.txt", "edited"}}},
        StyleCase{"FileAndFolderOfOneNameAreRefused",
                  {{"c/Docs/x/inner.txt", "i"}, {"e/FB/Docs/x", "a file"}},
                  {},
                  "c/Docs",
                  "e/FB",
                  0,
                  {"Docs", "Docs/x", "Docs/x/inner.txt"},
                  {"FB", "FB/Docs", "FB/Docs/x"},
                  {{"e/FB/Docs/x", "a file"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A temporary left by a crash in the moment before it replaced its file.
TEST_F(EngineFixture, LeftoverOfAnInterruptedCopyIsRemovedNotRestored) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}, {"e/FB/Docs/half", "half"}});
    // The temporary's name is built from the file's own inode number, so the file has to exist
    // before its name can be worked out.
    struct stat st;
    ASSERT_EQ(stat(At("e/FB/Docs/half").c_str(), &st), 0);
    const std::string leftover = linux_platform::copy::TemporaryNameFor(st.st_ino);
    // Renaming keeps the inode, so the name and the file still belong together afterwards. A copy
    // under the new name would get another inode and no longer match.
    ASSERT_EQ(rename(At("e/FB/Docs/half").c_str(), At("e/FB/Docs/" + leftover).c_str()), 0);

    ASSERT_EQ(Engine().SyncItem(At("c/Docs"), At("e/FB")), 1);
    // The leftover must be gone from the backup and must not turn up in the source, where a file
    // known to the backup alone would otherwise be restored.
    EXPECT_EQ(TreeOf(At("c")), (std::set<std::string>{"Docs", "Docs/a.txt"}));
    EXPECT_EQ(TreeOf(At("e")), (std::set<std::string>{"FB", "FB/Docs", "FB/Docs/a.txt"}));
}

TEST_F(EngineFixture, RestoredAndCopiedFilesKeepTheirTimesSoASecondSyncCopiesNothing) {
    Plant(temp.Path(),
          {{"c/Docs/a.txt", "a"}, {"c/Docs/sub/b.txt", "b"}, {"e/FB/Docs/r.txt", "r"}});
    ASSERT_EQ(Engine().SyncItem(At("c/Docs"), At("e/FB")), 1);
    // Two files go to the backup, a.txt and sub/b.txt, and r.txt comes back to the source: 2 + 1 =
    // 3.
    EXPECT_EQ(session.run.filesCopied, 3u);
    // A restored file stamped with the time of the copy would be later than its backup, and the
    // next sync would copy it out again.
    EXPECT_EQ(MtimeNs(At("c/Docs/r.txt")), MtimeNs(At("e/FB/Docs/r.txt")));

    // Cleared so that the check below counts the second run alone.
    session.run.filesCopied = 0;
    ASSERT_EQ(Engine().SyncItem(At("c/Docs"), At("e/FB")), 1);
    EXPECT_EQ(session.run.filesCopied, 0u);
}

// A backup folder that may be searched and written but not read still holds
// its files: an earlier source file never replaces a later backup there.
TEST_F(EngineFixture, SyncComparesWithTheFilesOfABackupFolderThatCannotBeListed) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "original"}, {"e/FB/Docs/a.txt", "edited on the disk"}});
    SetMtimeNs(At("c/Docs/a.txt"), kEarlier);
    SetMtimeNs(At("e/FB/Docs/a.txt"), kLater);
    // The sync runs without root's rights, so the folders on the way, and the source folder that
    // receives the restored file, must be open to other users.
    for (const char* folder : {"c", "c/Docs", "e", "e/FB"}) chmod(At(folder).c_str(), 0777);
    chmod(temp.Path().c_str(), 0755);
    // Write and search without read: listing the folder fails, but a file in it can still be
    // looked up by name. An engine that took the failed listing for an empty folder would copy the
    // earlier source over the later backup.
    chmod(At("e/FB/Docs").c_str(), 0333);
    int result;
    {
        // Root is not held back by permission bits, so the unreadable folder has an effect only
        // inside this scope.
        ScopedUnprivileged user;
        result = Engine().SyncItem(At("c/Docs"), At("e/FB"));
    }
    // Comes after the scope has ended and before the checks, so the folder can be listed again
    // whatever the result was.
    chmod(At("e/FB/Docs").c_str(), 0755);

    EXPECT_EQ(result, 1);
    EXPECT_EQ(ReadFile(At("e/FB/Docs/a.txt")), "edited on the disk");
    EXPECT_EQ(ReadFile(At("c/Docs/a.txt")), "edited on the disk");
}

// Lists in name order, so that a test knows which file is handled first.
class NameOrderFileSystem : public FailingFileSystem {
  public:
    using FailingFileSystem::FailingFileSystem;
    // The order a disk returns its entries in is not fixed. The base class's result is passed on
    // unchanged, so a listing that fails is still reported as failed.
    bool List(const std::string& folder, std::vector<FileEntry>& out) override {
        const bool listed = FailingFileSystem::List(folder, out);
        std::sort(out.begin(), out.end(),
                  [](const FileEntry& x, const FileEntry& y) { return x.name < y.name; });
        return listed;
    }
};

// A file saved while the run works on the files before it is the latest
// version: the backup never replaces it.
TEST_F(EngineFixture, SyncNeverReplacesASourceFileSavedDuringTheRun) {
    // Here a.txt is due to go to the backup and b.txt to come back from it. Copying a.txt first
    // opens the moment in which b.txt can change.
    Plant(temp.Path(), {{"c/Docs/a.txt", "a new"},
                        {"e/FB/Docs/a.txt", "a old"},
                        {"c/Docs/b.txt", "b original"},
                        {"e/FB/Docs/b.txt", "b edited on the disk"}});
    SetMtimeNs(At("c/Docs/a.txt"), kLater);
    SetMtimeNs(At("e/FB/Docs/a.txt"), kEarlier);
    SetMtimeNs(At("c/Docs/b.txt"), kEarlier);
    SetMtimeNs(At("e/FB/Docs/b.txt"), kLater);
    NameOrderFileSystem files(machine.realFiles, 100);
    files.onCopy = [&](const std::string& source) {
        if (source != At("c/Docs/a.txt")) return;
        WriteFile(At("c/Docs/b.txt"), "b saved just now");
        // One microsecond later than the backup's kLater, so the saved file is now the latest
        // version and has to reach the backup as well.
        SetMtimeNs(At("c/Docs/b.txt"), kLater + 1000);
    };
    machine.files = &files;

    ASSERT_EQ(Engine().SyncItem(At("c/Docs"), At("e/FB")), 1);
    EXPECT_EQ(ReadFile(At("c/Docs/b.txt")), "b saved just now");
    EXPECT_EQ(ReadFile(At("e/FB/Docs/b.txt")), "b saved just now");
}

// A backup folder inside a checked folder is passed over, never copied into
// itself again and again.
class TargetInsideTheItem : public EngineFixture,
                            public ::testing::WithParamInterface<BackupStyle> {};

TEST_P(TargetInsideTheItem, IsPassedOver) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}, {"c/Docs/FB/", ""}});
    // The first run finds FB empty. The second finds FB/Docs in it, and a walk that entered FB
    // would then nest a further level, such as FB/Docs/FB/Docs.
    for (int run = 0; run < 2; ++run) {  // a new backup, then one into it
        const int result = GetParam() == BackupStyle::Copy
                               ? Engine().CopyItem(At("c/Docs"), At("c/Docs/FB"))
                               : Engine().SyncItem(At("c/Docs"), At("c/Docs/FB"));
        EXPECT_EQ(result, 1);
        // The backup of Docs holds no FB entry at all, not even an empty folder.
        EXPECT_EQ(TreeOf(At("c/Docs/FB")), (std::set<std::string>{"Docs", "Docs/a.txt"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, TargetInsideTheItem,
                         ::testing::Values(BackupStyle::Copy, BackupStyle::Sync),
                         [](const auto& info) {
                             // The parameter is a bare enum with no name field, so the test name
                             // is spelled out here.
                             return std::string(info.param == BackupStyle::Copy ? "Copy" : "Sync");
                         });

TEST_F(EngineFixture, RemovedEnclosureFailsTheNextCopyStep) {
    // Three files leave one to finish, one to be interrupted and one that must not be started.
    Plant(temp.Path(), {{"c/Docs/1.txt", "1"}, {"c/Docs/2.txt", "2"}, {"c/Docs/3.txt", "3"}});
    FailingFileSystem files(machine.realFiles, 100);
    files.onCopy = [&](const std::string&) {
        // The flag drops during the second copy and nothing sets it back, so the calls further
        // down start with the device already gone.
        if (files.Attempts() == 2) session.run.devicePresent.store(0);
    };
    machine.files = &files;

    EXPECT_EQ(Engine().CopyItem(At("c/Docs"), At("e/FB")), 0);
    // Only the first file arrives. The count is checked instead of a name, because this file
    // system does not sort its listings and any of the three may come first.
    EXPECT_EQ(TreeOf(At("e/FB/Docs")).size(), 1u);
    EXPECT_EQ(Engine().SyncItem(At("c/Docs"), At("e/FB")), 0);
    EXPECT_EQ(Engine().CopyItem(At("c/Docs"), At("e/FB")), 0);
    // The interrupted copy must clear away its temporary although the run has failed.
    EXPECT_TRUE(TemporariesIn(At("e")).empty());
}

TEST_F(EngineFixture, CopyStyleSlowsTheAnimationWhenTheBarRunsAhead) {
    Plant(temp.Path(), {{"c/Docs/1.txt", "1"}, {"c/Docs/2.txt", "2"}, {"c/Docs/3.txt", "3"}});
    // After each file the share done is 1 * 100 / 300 = 0, then 2 * 100 / 300 = 0, then 3 * 100 /
    // 300 = 1 in whole percent.
    session.run.totalBytes = 300;  // the three bytes are 1 % of it
    // Each file that finds the bar ahead adds one millisecond, so three files take the delay from
    // 20 to 23.
    session.run.stepDelayMs.store(20);
    host.SetProgressPos(2);

    ASSERT_EQ(Engine().CopyItem(At("c/Docs"), At("e/FB")), 1);
    // 0 % and 0 % done are behind the bar's 2, 1 % still is.
    EXPECT_EQ(session.run.stepDelayMs.load(), 23);
    EXPECT_EQ(session.run.copiedBytes, 3u);
}

TEST_F(EngineFixture, MeasuresEntriesAndFullSizes) {
    Plant(temp.Path(),
          {{"c/Docs/a.txt", "abc"}, {"c/Docs/sub/b.txt", "de"}, {"c/Docs/empty/", ""}});
    const std::string big = At("c/Docs/sub/image.bin");
    WriteFile(big, "");
    // 4 << 30 is 4,294,967,296, one more than 32 bits can hold. A size cut to 32 bits would count
    // this file as 0 bytes. Being sparse, it takes up next to no room on the disk.
    ASSERT_EQ(truncate(big.c_str(), int64_t{4} << 30), 0);  // 4 GiB, sparse

    EXPECT_EQ(Engine().MeasureFolder(At("c/Docs")), 1);
    // The 5 are the three bytes of "abc" and the two of "de"; the empty folder adds nothing.
    EXPECT_EQ(session.run.totalBytes, (uint64_t{4} << 30) + 5);
    // Measuring needs an existing folder: a plain file and a missing path both give 0.
    EXPECT_EQ(Engine().MeasureFolder(At("c/Docs/a.txt")), 0);
    EXPECT_EQ(Engine().MeasureFolder(At("c/Missing")), 0);
}

// Copy style's quick check: a backup that is a regular file with the
// source's size and time (to the disk's step) is not written again; anything
// else is copied as before.
struct QuickCheckCase {
    const char* name;
    const char* backup;       // what the backup holds under the name; nullptr: nothing
    // Reuses the backup text as the link's target, so it has a meaning only where backup is not
    // null.
    bool backupIsLink;        // the backup is a link to that text
    // In nanoseconds; negative means the backup is the earlier one. Unused when there is no
    // backup.
    int64_t backupTimeShift;  // backup time minus source time
    int64_t stepNs;           // how finely the backup disk keeps times
    // A case with false here needs a backup text, since the test then compares the file with it.
    bool rewritten;
};

void PrintTo(const QuickCheckCase& c, std::ostream* os) { *os << c.name; }

// What CopyItem() is given: the folder that holds the file, or the file itself. Both ways have to
// apply the same quick check.
enum class ItemKind { Folder, File };

class QuickCheckTest : public EngineFixture,
                       public ::testing::WithParamInterface<std::tuple<QuickCheckCase, ItemKind>> {
};

TEST_P(QuickCheckTest, RewritesOnlyWhatDiffers) {
    const auto& [c, kind] = GetParam();
    const bool folder = kind == ItemKind::Folder;
    const std::string source = At(folder ? "c/Docs/a.txt" : "c/a.txt");
    const std::string backup = At(folder ? "e/FB/Docs/a.txt" : "e/FB/a.txt");
    // As long as the backup text "old" but different from it, so a needless rewrite shows in the
    // text even where size and time agree.
    WriteFile(source, "new");
    SetMtimeNs(source, kEarlier);
    // symlink() does not create missing folders, so the one that holds the backup has to be there
    // first.
    MakeFolder(At(folder ? "e/FB/Docs" : "e/FB"));
    if (c.backup && c.backupIsLink) {
        // On Linux a link's own size is the length of its target text, here 3 bytes as for the
        // source. The file type is what must give it away, and the target does not exist beside
        // it.
        ASSERT_EQ(symlink(c.backup, backup.c_str()), 0);
    } else if (c.backup) {
        WriteFile(backup, c.backup);
    }
    if (c.backup) SetMtimeNs(backup, kEarlier + c.backupTimeShift);
    // Tells the engine how coarse the backup disk's times are. The disk under the test may keep
    // finer ones, so the step is given rather than measured.
    Engine().SetTimeGranularity(TimeGranularity(c.stepNs));

    ASSERT_EQ(Engine().CopyItem(At(folder ? "c/Docs" : "c/a.txt"), At("e/FB")), 1);
    EXPECT_EQ(session.run.filesCopied, c.rewritten ? 1u : 0u);
    if (c.rewritten) {
        EXPECT_EQ(ReadFile(backup), "new");
        // The new backup takes the source's exact time, which is what lets the next quick check
        // pass over it.
        EXPECT_EQ(MtimeNs(backup), kEarlier);
    } else {
        EXPECT_EQ(ReadFile(backup), c.backup);
    }
}

constexpr int64_t kSecondNs = 1'000'000'000;

// A backup counts as the same while its time is less than one step away. With a step of 2 s,
// 1,999,999,999 ns earlier passes and exactly 2 s earlier is rewritten; with a step of 1 ns, a
// single nanosecond either way is already too much. A difference of a whole hour gets no special
// allowance. Combine runs each of the nine cases for both item kinds, 18 tests in all.
INSTANTIATE_TEST_SUITE_P(
    Engine, QuickCheckTest,
    ::testing::Combine(
        ::testing::Values(
            QuickCheckCase{"NoBackup", nullptr, false, 0, 1, true},
            // Same size and time: taken for the copy, as rsync -a does.
            QuickCheckCase{"SameSizeAndTime", "old", false, 0, 1, false},
            QuickCheckCase{"OtherSize", "older", false, 0, 1, true},
            QuickCheckCase{"OneNanosecondLater", "old", false, 1, 1, true},
            QuickCheckCase{"OneNanosecondEarlier", "old", false, -1, 1, true},
            QuickCheckCase{"CutToTheStepOfFat", "old", false, -1'999'999'999, 2 * kSecondNs, false},
            QuickCheckCase{"TwoSecondsOffOnFat", "old", false, -2 * kSecondNs, 2 * kSecondNs, true},
            QuickCheckCase{"WholeHourOffOnFat", "old", false, 3600 * kSecondNs, 2 * kSecondNs,
                           true},
            QuickCheckCase{"BackupIsALink", "old", true, 0, 1, true}),
        ::testing::Values(ItemKind::Folder, ItemKind::File)),
    [](const auto& info) {
        // GoogleTest needs unique names within a suite, so the item kind is added to the case
        // name, as in NoBackupInAFolder.
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == ItemKind::Folder ? "InAFolder" : "AsACheckedFile");
    });

// Times past April 2262 (beyond a 64-bit count of nanoseconds) and before
// 1970, as ext4, XFS and btrfs keep them: the later side still wins.
constexpr FileTime k2300{10'413'792'000, 0};  // 2300-01-01
// An ordinary time for the far ones to be compared with.
constexpr FileTime k2025{1'735'689'600, 0};   // 2025-01-01
// Negative seconds: read as unsigned, 1960 would become a huge number and wrongly win over 2025.
constexpr FileTime k1960{-315'619'200, 0};    // 1960-01-01

// One pair of times with the texts that must follow. Before the sync the sides hold "source" and
// "backup", so the text left tells which side won.
struct FarTimeCase {
    const char* name;
    FileTime source;
    FileTime backup;
    const char* sourceAfter;  // the texts both sides hold after a Synchronize
    const char* backupAfter;
};

void PrintTo(const FarTimeCase& c, std::ostream* os) { *os << c.name; }

class FarTimes : public EngineFixture, public ::testing::WithParamInterface<FarTimeCase> {};

TEST_P(FarTimes, SyncKeepsTheLaterSide) {
    const FarTimeCase& c = GetParam();
    Plant(temp.Path(), {{"c/Docs/a.txt", "source"}, {"e/FB/Docs/a.txt", "backup"}});
    // Sets seconds and nanoseconds apart; the time of 2300 as a single count would be about
    // 1.04e19 ns, above the signed 64-bit limit of about 9.22e18.
    SetMtime(At("c/Docs/a.txt"), c.source);
    SetMtime(At("e/FB/Docs/a.txt"), c.backup);
    // A filesystem may clamp or wrap times out of its range. Reading them back first keeps such a
    // disk from looking like a wrong decision by the engine.
    if (MtimeOf(At("c/Docs/a.txt")) != c.source || MtimeOf(At("e/FB/Docs/a.txt")) != c.backup)
        GTEST_SKIP() << "this filesystem does not keep such times";

    ASSERT_EQ(Engine().SyncItem(At("c/Docs"), At("e/FB")), 1);
    EXPECT_EQ(ReadFile(At("c/Docs/a.txt")), c.sourceAfter);
    EXPECT_EQ(ReadFile(At("e/FB/Docs/a.txt")), c.backupAfter);
}

// The pair one nanosecond apart after 2262 catches times clamped to a largest value: both would
// become equal and the backup would keep its text. With truly equal times, neither side is
// touched.
INSTANTIATE_TEST_SUITE_P(
    Engine, FarTimes,
    ::testing::Values(FarTimeCase{"SourceOf2300OverBackupOf2025", k2300, k2025, "source", "source"},
                      FarTimeCase{"BackupOf2300OverSourceOf2025", k2025, k2300, "backup", "backup"},
                      FarTimeCase{"ANanosecondLaterAfter2262", {k2300.seconds, 1}, k2300,
                                  "source", "source"},
                      FarTimeCase{"SameTimeAfter2262", k2300, k2300, "source", "backup"},
                      FarTimeCase{"SourceOf1960UnderBackupOf2025", k1960, k2025, "backup",
                                  "backup"},
                      FarTimeCase{"SourceOf2025OverBackupOf1960", k2025, k1960, "source",
                                  "source"}),
    [](const auto& info) { return std::string(info.param.name); });

// Files the quick check passes over count as done for the bar's pace, as
// copied ones do.
TEST_F(EngineFixture, FilesPassedOverByTheQuickCheckKeepTheBarsPace) {
    Plant(temp.Path(), {{"c/Docs/1.txt", "1"}, {"c/Docs/2.txt", "2"}, {"c/Docs/3.txt", "3"}});
    // Makes the backups that the second copy passes over. This works because copied files keep
    // their source's time.
    ASSERT_EQ(Engine().CopyItem(At("c/Docs"), At("e/FB")), 1);
    // Counters, delay and bar are set after the first copy, so that what it did does not enter the
    // numbers checked below.
    session.run.filesCopied = 0;
    session.run.copiedBytes = 0;
    session.run.totalBytes = 300;
    session.run.stepDelayMs.store(20);
    host.SetProgressPos(2);

    ASSERT_EQ(Engine().CopyItem(At("c/Docs"), At("e/FB")), 1);
    EXPECT_EQ(session.run.filesCopied, 0u);
    EXPECT_EQ(session.run.stepDelayMs.load(), 23);
    // Counts the sizes of the files passed over, one byte each, although nothing was written.
    EXPECT_EQ(session.run.copiedBytes, 3u);
}

TEST_F(EngineFixture, RemovedEnclosureFailsACopyThatFindsNothingToDo) {
    Plant(temp.Path(), {{"c/Docs/1.txt", "1"}, {"c/Docs/2.txt", "2"}});
    ASSERT_EQ(Engine().CopyItem(At("c/Docs"), At("e/FB")), 1);
    // With nothing left to copy, a hook on copying would not fire. The engine still asks for the
    // bar's position while pacing, and the device vanishes at that point.
    host.onGetProgressPos = [&] { session.run.devicePresent.store(0); };
    session.run.totalBytes = 2;
    EXPECT_EQ(Engine().CopyItem(At("c/Docs"), At("e/FB")), 0);
}

// A source item whose drive is not mounted looks deleted, or its bare
// mount-point folder looks empty. Synchronize passes it over and restores
// nothing onto the disk below, nor creates a missing parent.
struct UnreachableCase {
    const char* name;
    Planting before;
    // Reported to the engine by the fixture's drives as mount points with nothing mounted; on the
    // disk they are ordinary empty folders.
    std::vector<std::string> unmountedMountPoints;  // relative to the temporary folder
    const char* item;
    PassOverReason reason;
    const char* folder;  // what the passed-over report names
};

void PrintTo(const UnreachableCase& c, std::ostream* os) { *os << c.name; }

class UnreachableSource : public EngineFixture,
                          public ::testing::WithParamInterface<UnreachableCase> {};

TEST_P(UnreachableSource, IsPassedOverAndNothingIsRestored) {
    const UnreachableCase& c = GetParam();
    Plant(temp.Path(), c.before);
    // Gives each case a backup that a plain sync would restore. The drive-root case looks for
    // STICK instead of Docs and plants that backup itself.
    Plant(temp.Path(), {{"e/FB/Docs/a.txt", "a"}});
    for (const std::string& point : c.unmountedMountPoints)
        machine.drives.unmountedMountPoints.push_back(At(point));
    const auto backupBefore = TreeOf(At("e"));

    // Passing over is not a failure; the reason is found in PassedOver().
    EXPECT_EQ(Engine().SyncItem(At(c.item), At("e/FB")), 1);

    // Asserted, since the lines below index the first entry.
    ASSERT_EQ(Engine().PassedOver().size(), 1u);
    EXPECT_EQ(Engine().PassedOver()[0].item, At(c.item));
    EXPECT_EQ(Engine().PassedOver()[0].reason, c.reason);
    EXPECT_EQ(Engine().PassedOver()[0].folder, At(c.folder));
    // Holds for a bare mount point that must stay empty and for a missing folder that must not be
    // created.
    EXPECT_TRUE(TreeOf(At(c.folder)).empty());
    EXPECT_FALSE(Exists(At(c.item) + "/a.txt"));
    EXPECT_EQ(TreeOf(At("e")), backupBefore);
    EXPECT_EQ(session.run.filesCopied, 0u);
}

// The reasons differ in what is wrong: ParentMissing when the item's parent folder does not exist,
// DriveNotMounted when the parent or the item is a mount point with nothing mounted, OffTheDrives
// when the parent exists but lies on no known drive. An item written with a trailing slash is
// itself a drive root, so its absence is reported as DriveNotMounted and not as a missing parent.
INSTANTIATE_TEST_SUITE_P(Engine, UnreachableSource,
                         ::testing::Values(UnreachableCase{"ParentFolderMissing",
                                                           {{"c/media/user/", ""}},
                                                           {},
                                                           "c/media/user/STICK/Docs",
                                                           PassOverReason::ParentMissing,
                                                           "c/media/user/STICK"},
                                           UnreachableCase{"ParentIsAnUnmountedMountPoint",
                                                           {{"c/mnt/data/", ""}},
                                                           {"c/mnt/data"},
                                                           "c/mnt/data/Docs",
                                                           PassOverReason::DriveNotMounted,
                                                           "c/mnt/data"},
                                           UnreachableCase{"ItemIsAnUnmountedMountPoint",
                                                           {{"c/mnt/Docs/", ""}},
                                                           {"c/mnt/Docs"},
                                                           "c/mnt/Docs",
                                                           PassOverReason::DriveNotMounted,
                                                           "c/mnt/Docs"},
                                           UnreachableCase{
                                               "DriveRootOfADriveThatIsGone",
                                               {{"c/media/user/", ""}, {"e/FB/STICK/a.txt", "a"}},
                                               {},
                                               "c/media/user/STICK/",
                                               PassOverReason::DriveNotMounted,
                                               "c/media/user/STICK"},
                                           UnreachableCase{"ParentOnNoDrive",
                                                           {{"elsewhere/", ""}},
                                                           {},
                                                           "elsewhere/Docs",
                                                           PassOverReason::OffTheDrives,
                                                           "elsewhere"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FolderPathCase {
    const char* name;
    Planting before;
    const char* path;
    int result;
};

class CreateFolderPath : public EngineFixture,
                         public ::testing::WithParamInterface<FolderPathCase> {};

TEST_P(CreateFolderPath, CreatesMissingParents) {
    Plant(temp.Path(), GetParam().before);
    EXPECT_EQ(Engine().CreateFolderPath(At(GetParam().path)), GetParam().result);
    // Holds for a result of 0 as well: the folder is there, it just was not new.
    EXPECT_TRUE(Exists(At(GetParam().path)));
}

// The result is 0 in one case, a folder directly below the drive root that already exists. An
// existing folder further down still gives 1, so 1 does not prove that something was created.
INSTANTIATE_TEST_SUITE_P(
    Engine, CreateFolderPath,
    ::testing::Values(FolderPathCase{"New", {}, "e/FB", 1},
                      FolderPathCase{"DeepNew", {}, "e/FB/one/two", 1},
                      FolderPathCase{"BelowAnExistingOne", {{"e/FB/", ""}}, "e/FB/one", 1},
                      FolderPathCase{"ExistingDeep", {{"e/FB/one/", ""}}, "e/FB/one", 1},
                      FolderPathCase{"ExistingBelowTheRoot", {{"e/FB/", ""}}, "e/FB", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pv::test
