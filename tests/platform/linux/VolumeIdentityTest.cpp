/*
 * Checks how a Linux volume's identity is turned into the strings and the 32-bit serial the
 * program uses. A table drives SerialFromUuid, and short checks cover UnescapeUdevName.
 * VolumeIdentityReader is then run on a folder of test links and on a FAT image made on the spot.
 * Both readers are told not to ask UDisks, so the answers do not depend on the host's service.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/linux/VolumeIdentity.h"
#include "support/TempFolder.h"

namespace pv::linux_platform {
namespace {

// The name becomes the end of the test's name, so it must be unique and hold only letters, digits
// and underscores. A serial of nullopt means the UUID must give none.
struct SerialCase {
    const char* name;
    const char* uuid;
    const char* fsType;
    std::optional<uint32_t> serial;
};

class SerialFromUuidTest : public ::testing::TestWithParam<SerialCase> {};

TEST_P(SerialFromUuidTest, GivesTheVolumeSerial) {
    EXPECT_EQ(SerialFromUuid(GetParam().uuid, GetParam().fsType), GetParam().serial);
}

// The file system decides which digits count. For ntfs, ntfs3 and fuseblk the last eight are
// taken, so 0123456789ABCDEF gives 0x89ABCDEF, while hfsplus takes the first eight of the same
// text, 0x01234567. Dashes are skipped: 2023-01-01 gives 0x20230101.
INSTANTIATE_TEST_SUITE_P(
    Drives, SerialFromUuidTest,
    ::testing::Values(
        SerialCase{"fat", "1A2B-3C4D", "vfat", 0x1A2B3C4D},
        SerialCase{"fatLowerCase", "1a2b-3c4d", "vfat", 0x1A2B3C4D},
        SerialCase{"exfat", "0042-009A", "exfat", 0x0042009A},
        SerialCase{"ntfs", "0123456789ABCDEF", "ntfs", 0x89ABCDEF},
        SerialCase{"ntfs3", "0123456789ABCDEF", "ntfs3", 0x89ABCDEF},
        SerialCase{"ntfsThroughFuse", "FEDCBA9876543210", "fuseblk", 0x76543210},
        SerialCase{"ext4", "a1b2c3d4-0000-4000-8000-123456789abc", "ext4", 0xA1B2C3D4},
        SerialCase{"hexOfSixteenElsewhere", "0123456789ABCDEF", "hfsplus", 0x01234567},
        SerialCase{"iso9660Date", "2023-01-01-12-00-00-00", "iso9660", 0x20230101},
        SerialCase{"empty", "", "ext4", std::nullopt},
        SerialCase{"tooShort", "1A2B-3C", "vfat", std::nullopt},
        SerialCase{"notHex", "1A2G-3C4D", "vfat", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VolumeIdentity, UdevNamesAreUnescaped) {
    EXPECT_EQ(UnescapeUdevName("My\\x20Disk"), "My Disk");
    EXPECT_EQ(UnescapeUdevName("A\\x2fB\\x5c"), "A/B\\");
    // An escape with only one hex digit is incomplete and must come through unchanged.
    EXPECT_EQ(UnescapeUdevName("cut\\x2"), "cut\\x2");
    EXPECT_EQ(UnescapeUdevName("plain"), "plain");
}

const std::string kDrives = PRESSVAULT_TEST_DATA "/drives";

TEST(VolumeIdentity, ReadsTheLinksThatLeadToTheDevice) {
    const VolumeIdentityReader reader({kDrives + "/dev/disk", kDrives + "/no-udev-data", AskUdisks::No});
    EXPECT_EQ(reader.Uuid(kDrives + "/dev/sdb1"), "1A2B-3C4D");
    EXPECT_EQ(reader.Label(kDrives + "/dev/sdb1"), "My Disk");
    EXPECT_EQ(reader.Uuid(kDrives + "/dev/sdc1"), "0123456789ABCDEF");
    // No link and nothing a probe recognises.
    EXPECT_EQ(reader.Uuid(kDrives + "/dev/nvme0n1p1"), "");
    EXPECT_EQ(reader.Label(kDrives + "/dev/nvme0n1p2"), "");
    // A device that does not exist gives an empty string, the same answer as one without an
    // identity.
    EXPECT_EQ(reader.Uuid(kDrives + "/dev/missing"), "");
}

TEST(VolumeIdentity, ProbesTheFilesystemWithoutLinks) {
    if (std::system("command -v mkfs.vfat >/dev/null 2>&1") != 0) GTEST_SKIP() << "no mkfs.vfat";
    const test::TempFolder folder;
    const std::string image = folder / "fat.img";
    // With -C the tool creates the image itself, 1440 blocks of 1024 bytes, so the file must not
    // exist beforehand. The fresh folder ensures that.
    const std::string command =
        "mkfs.vfat -C -i 1A2B3C4D -n PVTEST " + image + " 1440 >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // No link leads to the new image, so its UUID and label have to come from its contents.
    const VolumeIdentityReader reader({kDrives + "/dev/disk", kDrives + "/no-udev-data", AskUdisks::No});
    const std::string uuid = reader.Uuid(image);
    const std::string label = reader.Label(image);
    EXPECT_EQ(uuid, "1A2B-3C4D");
    EXPECT_EQ(label, "PVTEST");
    EXPECT_EQ(SerialFromUuid(uuid, "vfat"), 0x1A2B3C4Du);
}

}  // namespace
}  // namespace pv::linux_platform
