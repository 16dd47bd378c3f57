/*
 * Checks the path questions whose answer depends on the list of drives: the parent of a path, the
 * drive it lies on, and whether it is a root or directly below one. Join is tested here too,
 * though it needs no drives.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>

namespace pv {
namespace {

// One root lies inside the other, so a path below /media/e/ matches both and the choice between
// them shows.
DriveList Drives() {
    return {{2, "/", DriveType::Fixed, "", "ext4", "/dev/vda"},
            {4, "/media/e/", DriveType::Fixed, "Backup", "vfat", "/dev/sdb1"}};
}

struct ParentCase {
    const char* path;
    const char* parent;
};

class ParentFolderTest : public ::testing::TestWithParam<ParentCase> {};

TEST_P(ParentFolderTest, GivesRootWithSeparatorDirectlyBelowARoot) {
    EXPECT_EQ(paths::ParentFolder(GetParam().path, Drives()), GetParam().parent);
}

// A parent that is a root keeps its separator, a deeper one has none. A separator at the end of
// the path itself changes nothing.
INSTANTIATE_TEST_SUITE_P(Paths, ParentFolderTest,
                         ::testing::Values(ParentCase{"/media/e/Docs", "/media/e/"},
                                           ParentCase{"/media/e/Docs/a.txt", "/media/e/Docs"},
                                           ParentCase{"/home", "/"},
                                           ParentCase{"/home/user/Docs", "/home/user"},
                                           ParentCase{"/media/e/Docs/", "/media/e/"}));

TEST(Paths, JoinNeverDoublesTheSeparator) {
    EXPECT_EQ(paths::Join("/media/e/", "Docs"), "/media/e/Docs");
    EXPECT_EQ(paths::Join("/media/e/FilesBackup", "Docs"), "/media/e/FilesBackup/Docs");
    EXPECT_EQ(paths::Join("/", "home"), "/home");
}

TEST(Paths, DriveOfTakesTheLongestRoot) {
    EXPECT_EQ(paths::DriveRoot("/media/e/Docs", Drives()), "/media/e/");
    EXPECT_EQ(paths::DriveRoot("/media/e", Drives()), "/media/e/");
    // Begins with the letters of /media/e but is another folder, so whole names must match and it
    // falls to the root drive.
    EXPECT_EQ(paths::DriveRoot("/media/elsewhere", Drives()), "/");
    EXPECT_EQ(paths::DriveRoot("relative", Drives()), "");
}

TEST(Paths, DriveRootsAndTheFoldersBelowThem) {
    EXPECT_TRUE(paths::IsDriveRoot("/media/e/", Drives()));
    EXPECT_TRUE(paths::IsDriveRoot("/media/e", Drives()));
    EXPECT_TRUE(paths::IsDriveRoot("/", Drives()));
    EXPECT_FALSE(paths::IsDriveRoot("/media", Drives()));
    EXPECT_FALSE(paths::IsDriveRoot("", Drives()));
    EXPECT_TRUE(paths::IsDirectlyBelowDriveRoot("/media/e/Docs", Drives()));
    EXPECT_TRUE(paths::IsDirectlyBelowDriveRoot("/home", Drives()));
    EXPECT_FALSE(paths::IsDirectlyBelowDriveRoot("/media/e/Docs/x", Drives()));
    // A root is not below itself, even though it lies inside the other drive.
    EXPECT_FALSE(paths::IsDirectlyBelowDriveRoot("/media/e/", Drives()));
}

}  // namespace
}  // namespace pv
