/*
 * Checks ListFolder and the attribute helpers against real folders, links and mounts made in a
 * temporary folder. ListFolder hands each entry to a visitor, whose return value decides whether
 * the listing goes on; its own result tells whether the folder could be listed. The tests collect
 * entries in maps keyed by name, so they don't depend on the order in which the filesystem returns
 * them. The mount test needs root and is skipped otherwise.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <map>

#include "platform/linux/FolderAttributes.h"
#include "platform/linux/FolderLister.h"
#include "support/TempFolder.h"

namespace pv::linux_platform {
namespace {

using test::TempFolder;
using test::WriteFile;

TEST(FolderLister, ReportsKindsAndHiddenNamesWithoutFollowingLinks) {
    TempFolder dir;
    std::filesystem::create_directory(dir / "Docs");
    std::filesystem::create_directory(dir / ".cache");
    WriteFile(dir / "a.txt", "x");
    WriteFile(dir / ".profile", "x");
    ASSERT_EQ(symlink((dir / "Docs").c_str(), (dir / "link").c_str()), 0);

    std::map<std::string, FolderEntry> seen;
    ASSERT_TRUE(ListFolder(dir.Path(), [&](const FolderEntry& e) {
        // The name is copied into the key and left empty in the stored entry, so the map does not
        // rely on the visited entry's name after the visitor returns.
        seen[std::string(e.name)] = {{}, e.kind, e.attributes};
        return true;
    }));
    ASSERT_EQ(seen.size(), 5u);  // no "." or ".."
    EXPECT_EQ(seen["Docs"].kind, FolderEntryKind::Folder);
    EXPECT_EQ(seen["Docs"].attributes, kAttributeDirectory);
    EXPECT_EQ(seen[".cache"].attributes, kAttributeDirectory | kAttributeHidden);
    EXPECT_EQ(seen["a.txt"].kind, FolderEntryKind::File);
    EXPECT_EQ(seen["a.txt"].attributes, 0u);
    EXPECT_EQ(seen[".profile"].attributes, kAttributeHidden);
    // The link points to the folder "Docs", yet it is expected as a link without the directory
    // attribute: the entry describes the link, not its target.
    EXPECT_EQ(seen["link"].kind, FolderEntryKind::Link);
    EXPECT_EQ(seen["link"].attributes, 0u);
}

TEST(FolderLister, MarksFoldersThatAnotherFilesystemIsMountedOn) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    TempFolder dir;
    for (const char* name : {"Plain", "Mounted", "Bound"})
        std::filesystem::create_directory(dir / name);
    if (mount("tmpfs", (dir / "Mounted").c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    // A mount of the same filesystem, as a btrfs subvolume mounted on /home is.
    const bool bound =
        mount((dir / "Plain").c_str(), (dir / "Bound").c_str(), nullptr, MS_BIND, nullptr) == 0;
    std::map<std::string, bool> mountPoint;
    const bool listed = ListFolder(dir.Path(), [&](const FolderEntry& e) {
        mountPoint[std::string(e.name)] = e.mountPoint;
        return true;
    });
    // Both mounts are undone before the first ASSERT, which would leave the function at once and
    // let the temporary folder be removed with filesystems still mounted in it. MNT_DETACH takes a
    // mount out of the tree even while it is busy.
    if (bound) umount2((dir / "Bound").c_str(), MNT_DETACH);
    umount2((dir / "Mounted").c_str(), MNT_DETACH);
    ASSERT_TRUE(listed);
    EXPECT_TRUE(bound);
    // "Bound" is a mount too, but of the filesystem that the folder itself is on, so it is not
    // marked. Only "Mounted", with its own tmpfs, is.
    EXPECT_EQ(mountPoint,
              (std::map<std::string, bool>{{"Bound", false}, {"Mounted", true}, {"Plain", false}}));
}

TEST(FolderLister, StopsWhenTheVisitorSaysSo) {
    TempFolder dir;
    for (const char* name : {"a", "b", "c"}) std::filesystem::create_directory(dir / name);
    int visits = 0;
    // The first visit gives 1 < 2 and goes on; the second gives 2 < 2, which is false and stops
    // before the third folder. Stopping early still counts as success.
    EXPECT_TRUE(ListFolder(dir.Path(), [&](const FolderEntry&) { return ++visits < 2; }));
    EXPECT_EQ(visits, 2);
}

TEST(FolderLister, FolderThatCannotBeOpened) {
    TempFolder dir;
    WriteFile(dir / "file", "x");
    std::filesystem::create_directory(dir / "Real");
    ASSERT_EQ(symlink((dir / "Real").c_str(), (dir / "link").c_str()), 0);
    // The link leads to a real folder and is refused all the same, so a caller can't list through
    // a link by mistake.
    for (const std::string& path : {dir / "missing", dir / "file", dir / "link"})
        EXPECT_FALSE(ListFolder(path, [](const FolderEntry&) { return true; })) << path;
}

struct HiddenCase {
    const char* name;
    bool hidden;
};

class HiddenNameTest : public ::testing::TestWithParam<HiddenCase> {};

// The test looks at the name alone. "." counts as hidden because it begins with a dot, while the
// empty name has no first character and does not.
TEST_P(HiddenNameTest, LeadingDotOnly) {
    EXPECT_EQ(IsHiddenName(GetParam().name), GetParam().hidden);
}

INSTANTIATE_TEST_SUITE_P(FolderAttributes, HiddenNameTest,
                         ::testing::Values(HiddenCase{".git", true}, HiddenCase{".", true},
                                           HiddenCase{"a.b", false}, HiddenCase{"", false},
                                           HiddenCase{"Docs.", false}));

TEST(FolderAttributes, ReadsDirectoryHiddenAndNothingElseOnPlainFolders) {
    TempFolder dir;
    std::filesystem::create_directory(dir / ".hidden");
    std::filesystem::create_directory(dir / "Plain");
    WriteFile(dir / "file", "x");
    EXPECT_EQ(ReadAttributes(dir / ".hidden"), kAttributeDirectory | kAttributeHidden);
    EXPECT_EQ(ReadAttributes(dir / "Plain"), kAttributeDirectory);
    EXPECT_EQ(ReadAttributes(dir / "Plain/"), kAttributeDirectory);
    // 0 and nullopt mean different things: a plain file exists and has no attributes, while a
    // missing or empty path has no answer at all.
    EXPECT_EQ(ReadAttributes(dir / "file"), 0u);
    EXPECT_EQ(ReadAttributes(dir / "missing"), std::nullopt);
    EXPECT_EQ(ReadAttributes(""), std::nullopt);
}

}  // namespace
}  // namespace pv::linux_platform
