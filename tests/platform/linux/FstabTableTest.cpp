/*
 * Parses a fixture fstab and a fixture mount table and checks which mount points are listed in the
 * first but not mounted according to the second. UnmountedPointOver takes a path and returns the
 * unmounted point that it lies on or below, or nothing. The last test asks the same through a
 * drive source, which reads the files itself.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/linux/FstabTable.h"
#include "platform/linux/LinuxDriveSource.h"
#include "platform/linux/LinuxParts.h"

namespace pv::linux_platform {
namespace {

// The macro has to expand to a string literal, since it is joined to "/drives" at compile time.
const std::string kDrives = PRESSVAULT_TEST_DATA "/drives";

// A file that can't be opened gives an empty string here, not an error.
std::string ReadFixture(const std::string& name) {
    std::ifstream in(kDrives + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(FstabTable, NamesTheMountPointsOfFolders) {
    const FstabTable table = FstabTable::Parse(ReadFixture("fstab.txt"));
    EXPECT_EQ(table.MountPoints(),
              (std::vector<std::string>{"/boot/efi", "/mnt/backup disk", "/media/user/Stick",
                                        "/net/nas", "/mnt/data/archive", "/proc"}));
}

struct OverCase {
    const char* name;
    const char* path;
    const char* unmounted;  // nullptr: none
};

class UnmountedPointOver : public ::testing::TestWithParam<OverCase> {};

TEST_P(UnmountedPointOver, FindsTheBareMountPoint) {
    const FstabTable table = FstabTable::Parse(ReadFixture("fstab.txt"));
    const auto mounted = ParseMountInfo(ReadFixture("mountinfo.txt"));
    const auto found = table.UnmountedPointOver(GetParam().path, mounted);
    if (GetParam().unmounted) {
        EXPECT_EQ(found, std::optional<std::string>(GetParam().unmounted));
    } else {
        EXPECT_EQ(found, std::nullopt);
    }
}

// The match goes by whole path components: "/mnt/backup diskette" begins with "/mnt/backup disk"
// but is another folder. A trailing slash makes no difference, and the result comes without one.
INSTANTIATE_TEST_SUITE_P(
    Fstab, UnmountedPointOver,
    ::testing::Values(
        OverCase{"BelowAnUnmountedPoint", "/mnt/backup disk/Docs", "/mnt/backup disk"},
        OverCase{"TheUnmountedPointItself", "/mnt/backup disk/", "/mnt/backup disk"},
        OverCase{"NameThatOnlyBeginsLikeIt", "/mnt/backup diskette/Docs", nullptr},
        OverCase{"BelowAMountedPoint", "/media/user/Stick/Docs", nullptr},
        OverCase{"UnmountedInsideAMountedOne", "/mnt/data/archive/2024", "/mnt/data/archive"},
        OverCase{"BesideIt", "/mnt/data/other", nullptr},
        OverCase{"OnTheRootFilesystem", "/home/user/Docs", nullptr},
        OverCase{"TheRoot", "/", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FstabTable, DriveSourceReadsTheSystemsTables) {
    DriveSourceFiles files{kDrives + "/mountinfo.txt", kDrives + "/sysfs", kDrives + "/dev/disk",
                           kDrives};
    files.fstab = kDrives + "/fstab.txt";
    const auto source = CreateLinuxDriveSource(files);
    EXPECT_EQ(source->UnmountedMountPointOver("/mnt/backup disk/Docs"),
              std::optional<std::string>("/mnt/backup disk"));
    // "/boot/efi" is in the fstab too, but the mount table has it mounted, so a path below it
    // gives nothing.
    EXPECT_EQ(source->UnmountedMountPointOver("/boot/efi/EFI"), std::nullopt);

    // A missing fstab is treated like one without mount points: the path that gave a result above
    // now gives none.
    files.fstab = kDrives + "/no-such-fstab";
    EXPECT_EQ(CreateLinuxDriveSource(files)->UnmountedMountPointOver("/mnt/backup disk/Docs"),
              std::nullopt);
}

}  // namespace
}  // namespace pv::linux_platform
