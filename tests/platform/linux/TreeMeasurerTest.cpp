/*
 * Checks the entry and byte counts that LinuxFileSystem::MeasureTree gives for a tree. Each
 * parameterized case builds a tree, opens the source above it, and measures it twice: with the
 * file system's own walk and with the general version in IFileSystem. Both must agree with each
 * other and with figures worked out by hand. Two further tests cover a folder that is to be
 * skipped and paths that cannot be listed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/linux/LinuxFileSystem.h"
#include "support/TempFolder.h"

namespace pv {
namespace {

using test::MakeFolder;
using test::TempFolder;
using test::WriteFile;

struct TreeCase {
    const char* name;
    std::function<void(const std::string& root)> make;
    // Expected figures. The measured folder itself is not counted, so an empty one gives 0 and 0;
    // folders below it count as entries but add no bytes.
    uint64_t entries;
    uint64_t bytes;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const TreeCase& c, std::ostream* out) { *out << c.name; }

class MeasuredTree : public ::testing::TestWithParam<TreeCase> {
  protected:
    std::string Root() const { return temp / "src/Docs"; }

    TempFolder temp;
    linux_platform::LinuxFileSystem files;
};

// The pacing figures must be those of the folder-by-folder listings the copy
// goes by, to the entry and the byte.
TEST_P(MeasuredTree, CountsWhatTheListingsShow) {
    // Made here so that a case which adds nothing still has a folder to measure.
    MakeFolder(Root());
    GetParam().make(Root());
    files.OpenSource(temp / "src");

    TreeSize walked;
    ASSERT_TRUE(files.MeasureTree(Root(), std::nullopt, walked));
    TreeSize listed;
    // The qualified name bypasses the override and runs the base class's version on the same
    // object.
    ASSERT_TRUE(files.IFileSystem::MeasureTree(Root(), std::nullopt, listed));

    // Checked against fixed figures as well, since two walks with the same mistake would still
    // agree.
    EXPECT_EQ(walked.entries, GetParam().entries);
    EXPECT_EQ(walked.bytes, GetParam().bytes);
    EXPECT_EQ(walked.entries, listed.entries);
    EXPECT_EQ(walked.bytes, listed.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, MeasuredTree,
    ::testing::Values(TreeCase{"Empty", [](const std::string&) {}, 0, 0},
                      TreeCase{"FilesAndEmptyFolders",
                               [](const std::string& r) {
                                   WriteFile(r + "/a.txt", "12345");
                                   WriteFile(r + "/b.txt", "");
                                   MakeFolder(r + "/empty");
                               },
                               3, 5},
                      TreeCase{"DeepFolders",
                               [](const std::string& r) {
                                   // Each of the 30 levels adds a folder and a 3-byte file: 60
                                   // entries, 90 bytes.
                                   std::string at = r;
                                   for (int depth = 0; depth < 30; ++depth) {
                                       at += "/level" + std::to_string(depth);
                                       WriteFile(at + "/f.dat", "xyz");
                                   }
                               },
                               60, 90},
                      // Branches walked at once add up as one walk would.
                      TreeCase{"ManyBranches",
                               [](const std::string& r) {
                                   // Each branch has 4 entries: itself, a, deeper and deeper/b.
                                   // The a files hold 0 to 11 bytes, 66 together, and the b files
                                   // 2 each; with top.txt that makes 49 entries and 94 bytes.
                                   for (int b = 0; b < 12; ++b) {
                                       const std::string branch = r + "/branch" + std::to_string(b);
                                       WriteFile(branch + "/a", std::string(b, 'x'));
                                       WriteFile(branch + "/deeper/b", "12");
                                   }
                                   WriteFile(r + "/top.txt", "1234");
                               },
                               12 * 4 + 1, 66 + 12 * 2 + 4},
                      // A folder wide enough to be looked at by several threads.
                      TreeCase{"WideFolder",
                               [](const std::string& r) {
                                   // The 2500 odd-numbered files hold 2 bytes each, 5000 in all.
                                   // The two subfolders and their files add 4 entries and 6 bytes.
                                   for (int i = 0; i < 5000; ++i)
                                       WriteFile(r + "/file" + std::to_string(i),
                                                 i % 2 ? "ab" : "");
                                   WriteFile(r + "/sub1/a", "123");
                                   WriteFile(r + "/sub2/a", "123");
                               },
                               5000 + 4, 5000 + 6},
                      // A link counts as itself (its target's name), never what it leads to.
                      TreeCase{"LinksAreNotFollowed",
                               [](const std::string& r) {
                                   // This lies beside the measured folder, so it counts only if a
                                   // link is followed; its 10000 bytes would then show. The
                                   // targets' names are 10 and 18 characters long.
                                   MakeFolder(r + "/../outside");
                                   WriteFile(r + "/../outside/big.bin", std::string(10000, 'x'));
                                   symlink("../outside", (r + "/folderLink").c_str());
                                   symlink("../outside/big.bin", (r + "/fileLink").c_str());
                               },
                               2, 10 + 18},
                      TreeCase{"SpecialFilesAreLeftOut",
                               [](const std::string& r) {
                                   // One pipe at the top and one lower down, so both levels are
                                   // tried; only sub and its 2-byte file remain.
                                   mkfifo((r + "/pipe").c_str(), 0600);
                                   MakeFolder(r + "/sub");
                                   mkfifo((r + "/sub/pipe").c_str(), 0600);
                                   WriteFile(r + "/sub/a", "ab");
                               },
                               2, 2}),
    [](const ::testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

TEST(MeasuredTreeSkip, TheBackupInsideASourceIsLeftOutWithItsContents) {
    TempFolder temp;
    linux_platform::LinuxFileSystem files;
    WriteFile(temp / "src/Docs/a.txt", "1234");
    WriteFile(temp / "src/Docs/Other/b.txt", "12");
    WriteFile(temp / "src/Docs/Second/c.txt", "1");
    WriteFile(temp / "src/Docs/Other/Backup/Docs/a.txt", "1234");
    files.OpenSource(temp / "src");
    // The folder to skip is passed as what Lookup found, not as a path. Without the check below,
    // an empty result would skip nothing, as std::nullopt does in the other tests.
    const auto backup = files.Lookup(temp / "src/Docs/Other/Backup");
    ASSERT_TRUE(backup);

    TreeSize size;
    ASSERT_TRUE(files.MeasureTree(temp / "src/Docs", backup, size));

    // Counted are a.txt, Other, Other/b.txt, Second and Second/c.txt, with 4 + 2 + 1 bytes. Backup
    // and the two entries below it would make it 8 entries and 11 bytes.
    EXPECT_EQ(size.entries, 5u);
    EXPECT_EQ(size.bytes, 7u);
}

TEST(MeasuredTreeSkip, WhatCannotBeListedAddsNothing) {
    TempFolder temp;
    linux_platform::LinuxFileSystem files;
    WriteFile(temp / "src/a.txt", "1234");
    files.OpenSource(temp / "src");
    // Starts away from zero, so that a failed call which clears the figures is noticed as well as
    // one that adds to them.
    TreeSize size{7, 9};

    EXPECT_FALSE(files.MeasureTree(temp / "src/a.txt", std::nullopt, size));
    EXPECT_FALSE(files.MeasureTree(temp / "src/Missing", std::nullopt, size));

    EXPECT_EQ(size.entries, 7u);
    EXPECT_EQ(size.bytes, 9u);
}

}  // namespace
}  // namespace pv
