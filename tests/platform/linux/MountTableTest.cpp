/*
 * Feeds mountinfo text to ParseMountInfo and its entries on to SelectDriveMounts, then checks the
 * parsed fields and which mounts are taken as drives, of which kind and in which order. The text
 * is written in the tests or read from a data file, so the machine's own mounts play no part.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/linux/MountTable.h"

namespace pv::linux_platform {
namespace {

// Reads the whole file into one string. A file that cannot be opened gives an empty string, which
// leaves the caller with no mounts to compare.
std::string Fixture() {
    std::ifstream in(PRESSVAULT_TEST_DATA "/drives/mountinfo.txt");
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(MountTable, ParsesFieldsAndDecodesEscapes) {
    // The doubled backslashes put octal escapes into the text: \040 is a space, \011 a tab and
    // \134 a backslash. The first line has two optional fields before the lone dash and the second
    // has none, so the fields after the dash cannot be found by a fixed position. The second line
    // also ends without a newline.
    const auto entries = ParseMountInfo(
        "40 28 8:17 / /media/user/My\\040Disk\\011Tab rw,nosuid shared:40 master:2 - vfat "
        "/dev/sdb1 rw,uid=1000\n"
        "41 28 8:18 / /media/back\\134slash rw - ext4 /dev/sdb2 rw");
    ASSERT_EQ(entries.size(), 2u);
    const MountEntry& e = entries[0];
    EXPECT_EQ(e.mountId, 40);
    EXPECT_EQ(e.parentId, 28);
    EXPECT_EQ(e.major, 8u);
    EXPECT_EQ(e.minor, 17u);
    EXPECT_EQ(e.root, "/");
    EXPECT_EQ(e.mountPoint, "/media/user/My Disk\tTab");
    EXPECT_EQ(e.options, "rw,nosuid");
    EXPECT_EQ(e.fsType, "vfat");
    EXPECT_EQ(e.source, "/dev/sdb1");
    EXPECT_EQ(e.superOptions, "rw,uid=1000");
    EXPECT_EQ(entries[1].mountPoint, "/media/back\\slash");
}

TEST(MountTable, SkipsMalformedLines) {
    // Each string is parsed by itself. Those without a note break one field: a mount id that is no
    // number, a device number without its colon, a mount point that is not absolute.
    const char* const bad[] = {
        "",
        "not a mount",
        "40 28 8:17 / /media/a rw shared:40 vfat /dev/sdb1 rw",  // no separator
        "40 28 8:17 / /media/a rw - vfat",                       // cut after the type
        "x 28 8:17 / /media/a rw - vfat /dev/sdb1 rw",
        "40 28 817 / /media/a rw - vfat /dev/sdb1 rw",
        "40 28 8:17 / relative rw - vfat /dev/sdb1 rw",
        "40 28 8:17 / /media/a\\0 rw - vfat /dev/sdb1 rw\\",
    };
    for (const char* line : bad) {
        const auto entries = ParseMountInfo(line);
        // The last line is well formed apart from a cut escape, kept as it stands.
        if (std::string_view(line).ends_with("\\")) {
            // An escape needs three octal digits; \0 has one before the field ends.
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].mountPoint, "/media/a\\0");
        } else {
            EXPECT_TRUE(entries.empty()) << line;
        }
    }
}

struct SelectedDrive {
    std::string mountPoint;
    DriveKind kind;
    std::string source;
};

TEST(MountTable, SelectsRootBlockAndNetworkDrives) {
    const auto drives = SelectDriveMounts(ParseMountInfo(Fixture()));
    std::vector<SelectedDrive> got;
    for (const auto& d : drives) got.push_back({d.entry.mountPoint, d.kind, d.entry.source});
    // Compared by index, so the order counts too. "/" is Root although its source is a disk, and
    // /dev/sdf1 appears twice because two of its mounts are kept.
    const std::vector<SelectedDrive> expected = {
        {"/", DriveKind::Root, "/dev/nvme0n1p2"},
        {"/boot/efi", DriveKind::Block, "/dev/nvme0n1p1"},
        {"/media/user/My Disk", DriveKind::Block, "/dev/sdb1"},
        {"/media/user/Stick", DriveKind::Block, "/dev/sdc1"},
        {"/media/user/DVD", DriveKind::Block, "/dev/sr0"},
        {"/net/nas", DriveKind::Network, "nas.local:/export"},
        {"/net/share", DriveKind::Network, "//server/share"},
        {"/mnt/over", DriveKind::Block, "/dev/sde"},
        {"/mnt/pool", DriveKind::Block, "/dev/sdf1"},
        {"/mnt/data", DriveKind::Block, "/dev/sdf1"},
    };
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].mountPoint, expected[i].mountPoint) << i;
        EXPECT_EQ(got[i].kind, expected[i].kind) << i;
        EXPECT_EQ(got[i].source, expected[i].source) << i;
    }
}

TEST(MountTable, RootComesFirstWhateverItsSource) {
    // A container: '/' is an overlay, mounted after a disk.
    const auto drives =
        SelectDriveMounts(ParseMountInfo("30 20 8:1 / /data rw - ext4 /dev/sda1 rw\n"
                                         "20 1 0:40 / / rw - overlay overlay rw,lowerdir=/x\n"
                                         "31 20 8:1 / /data2 rw - ext4 /dev/sda1 rw\n"));
    // Three mounts give two drives. "/" moves ahead of /data, which the text lists first, and is
    // kept though its source is no device path. /data2 shows the same root of the same device 8:1
    // as /data, so only the earlier one stays.
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].entry.mountPoint, "/");
    EXPECT_EQ(drives[0].kind, DriveKind::Root);
    EXPECT_EQ(drives[1].entry.mountPoint, "/data");
}

TEST(MountTable, WritableSquashfsAndPseudoSourcesUnderDev) {
    const auto drives =
        SelectDriveMounts(ParseMountInfo("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                         "21 20 7:1 / /opt/image rw - squashfs /dev/loop1 rw\n"
                                         "22 20 7:2 / /snap/x ro - squashfs /dev/loop2 ro\n"
                                         "23 20 0:30 / /dev/shm rw - tmpfs /dev/shm rw\n"));
    // "/" and the writable squashfs stay. The read-only squashfs goes, and so does the tmpfs: its
    // source looks like a path under /dev, but its device number 0:30 has the major 0 of
    // filesystems without a block device.
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[1].entry.mountPoint, "/opt/image");
}

}  // namespace
}  // namespace pv::linux_platform
