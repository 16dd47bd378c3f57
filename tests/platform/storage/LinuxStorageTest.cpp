/*
 * Tests how the Linux storage layer gets from mounted drives to disks, signatures, offsets, bus
 * types and drive letters. SysfsBlock runs over a sysfs tree in the test data and resolves device
 * names and numbers to the disk below, while the identifier, disk number and MBR helpers are
 * tested by themselves. LinuxStorageFixture joins these parts: FakeDrives supplies the mounts,
 * sysfs the disks behind them, and plain files in a temporary device root take the place of /dev
 * nodes. Tests may change the drive list or those files after SetUp, and later storage calls work
 * from the new state.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "platform/linux/LinuxStorage.h"
#include "platform/linux/SysfsBlock.h"
#include "support/TempFolder.h"

namespace pv::linux_platform {
namespace {

namespace fs = std::filesystem;

const std::string kSysfs = std::string(PRESSVAULT_TEST_DATA) + "/sysfs";

class FakeDrives final : public IDriveSource {
  public:
    DriveList drives;
    DriveList Drives() override { return drives; }
    std::optional<uint32_t> VolumeSerial(int) override { return std::nullopt; }
};

// Reduces a device name to the disk it lies on, so "sdb1" and "sdb2" both give sdb. An unknown
// name records a failure and yields an empty SysfsDisk, and the test goes on.
SysfsDisk Disk(const std::string& name) {
    auto device = SysfsBlock(kSysfs).ByName(name);
    EXPECT_TRUE(device) << name;
    return device ? device->disk : SysfsDisk{};
}

TEST(SysfsBlock, FindsPartitionsAndTheirDisk) {
    const SysfsBlock sysfs(kSysfs);
    auto byName = sysfs.ByName("sdb2");
    ASSERT_TRUE(byName);
    EXPECT_TRUE(byName->isPartition);
    EXPECT_EQ(byName->startSector, 2097215u);
    EXPECT_EQ(byName->disk.name, "sdb");
    EXPECT_EQ(byName->disk.major, 8u);
    EXPECT_EQ(byName->disk.minor, 16u);
    // 8:17 is the partition's own number while its disk has 8:16; the lookups by name and by
    // number must end at the same disk path.
    auto byNumber = sysfs.ByNumber(8, 17);
    ASSERT_TRUE(byNumber);
    EXPECT_EQ(byNumber->name, "sdb1");
    EXPECT_EQ(byNumber->startSector, 63u);
    EXPECT_EQ(byNumber->disk.path, byName->disk.path);
    auto whole = sysfs.ByName("sdc");
    ASSERT_TRUE(whole);
    EXPECT_FALSE(whole->isPartition);
    EXPECT_EQ(whole->disk.name, "sdc");
    EXPECT_FALSE(sysfs.ByName("sdz"));
    // A name with a folder part finds nothing, even though its last part is a disk in the tree.
    EXPECT_FALSE(sysfs.ByName("../sdb"));
    EXPECT_FALSE(sysfs.ByNumber(8, 99));
}

// LUKS (dm-0) on sdb1, LVM (dm-1) on that, and a volume group (dm-2) over
// sdb2 and sdc: the first two stand for sdb1, the last for no one disk.
TEST(SysfsBlock, MappedVolumesStandForThePartitionBelow) {
    const SysfsBlock sysfs(kSysfs);
    for (const char* name : {"dm-0", "dm-1"}) {
        auto mapped = sysfs.ByName(name);
        ASSERT_TRUE(mapped) << name;
        EXPECT_EQ(mapped->name, name);
        EXPECT_TRUE(mapped->isPartition) << name;
        EXPECT_EQ(mapped->startSector, 63u) << name;
        EXPECT_EQ(mapped->disk.name, "sdb") << name;
        EXPECT_EQ(mapped->disk.major, 8u);
        EXPECT_EQ(mapped->disk.minor, 16u);
    }
    // The lookup by number has to go down to the disk too, so that the USB bridge can be found
    // from a mapped volume.
    auto byNumber = sysfs.ByNumber(253, 1);
    ASSERT_TRUE(byNumber);
    EXPECT_EQ(byNumber->disk.name, "sdb");
    EXPECT_TRUE(sysfs.UsbIdentity(byNumber->disk));
    EXPECT_FALSE(sysfs.ByName("dm-2"));
}

struct BusCase {
    const char* device;
    int busType;
};

class SysfsBusType : public ::testing::TestWithParam<BusCase> {};

TEST_P(SysfsBusType, FollowsThePlaceInTheDeviceTree) {
    // Disk turns a partition into its disk before the bus type is asked for, so the case for sdb1
    // tests the place of sdb.
    EXPECT_EQ(SysfsBlock(kSysfs).BusType(Disk(GetParam().device)), GetParam().busType);
}

INSTANTIATE_TEST_SUITE_P(Storage, SysfsBusType,
                         ::testing::Values(BusCase{"sdb1", 7}, BusCase{"sda2", 3},
                                           BusCase{"nvme0n1p1", 17}, BusCase{"sdc", 1},
                                           BusCase{"vda", 0}));

TEST(SysfsBlock, UsbIdentityOfTheBridgeAboveTheDisk) {
    const SysfsBlock sysfs(kSysfs);
    auto id = sysfs.UsbIdentity(Disk("sdb1"));
    ASSERT_TRUE(id);
    EXPECT_EQ(UsbIdentifierText(*id), "USB\\VID_067B&PID_2507");
    EXPECT_FALSE(sysfs.UsbIdentity(Disk("sda")));
    EXPECT_EQ(sysfs.ScsiGenericName(Disk("sdb")), "sg1");
    // A disk with no generic node gives an empty name, not an error.
    EXPECT_EQ(sysfs.ScsiGenericName(Disk("sda")), "");
}

TEST(SysfsBlock, StableIdsDifferPerDiskAndRepeat) {
    const SysfsBlock sysfs(kSysfs);
    const uint32_t usb = sysfs.StableDiskId(Disk("sdb1"));
    EXPECT_EQ(usb, sysfs.StableDiskId(Disk("sdb2")));
    // What is hashed depends on what the disk offers: vendor, product and serial of the bridge for
    // the USB disk, an identification string for sda and nvme0n1. The run of spaces in sda's
    // string is part of the input, so trimming or collapsing it would change the id.
    EXPECT_EQ(usb, NonZeroHash32("067b:2507:PL2507ABC"));
    EXPECT_EQ(sysfs.StableDiskId(Disk("sda")), NonZeroHash32("t10.ATA     Internal SSD 123"));
    EXPECT_EQ(sysfs.StableDiskId(Disk("nvme0n1")), NonZeroHash32("eui.0025388b91b4c2a1"));
    // Without WWN or serial: the sysfs path.
    EXPECT_EQ(sysfs.StableDiskId(Disk("vda")),
              NonZeroHash32("devices/pci0000:00/0000:00:04.0/virtio1/block/vda"));
}

struct IdentifierCase {
    const char* text;
    bool valid;
    unsigned vendor;
    unsigned product;
};

class UsbIdentifierTest : public ::testing::TestWithParam<IdentifierCase> {};

TEST_P(UsbIdentifierTest, ReadsTheIdentifierForm) {
    auto id = ParseUsbIdentifier(GetParam().text);
    ASSERT_EQ(id.has_value(), GetParam().valid);
    if (!id) return;
    EXPECT_EQ(id->vendor, GetParam().vendor);
    EXPECT_EQ(id->product, GetParam().product);
}

// Letter case does not matter, but the layout does: PID_250 is one digit short, '+' is not the
// separator, and XYZW is not hexadecimal. Refused cases carry zeros that are never compared, since
// the test returns before that.
INSTANTIATE_TEST_SUITE_P(
    Storage, UsbIdentifierTest,
    ::testing::Values(IdentifierCase{"USB\\VID_067B&PID_2507", true, 0x067B, 0x2507},
                      IdentifierCase{"usb\\vid_152d&pid_2336", true, 0x152D, 0x2336},
                      IdentifierCase{"USB\\VID_067B&PID_250", false, 0, 0},
                      IdentifierCase{"USB\\VID_067B+PID_2507", false, 0, 0},
                      IdentifierCase{"USB\\VID_XYZW&PID_2507", false, 0, 0},
                      IdentifierCase{"", false, 0, 0}));

TEST(UsbIdentifier, TextIsUpperCaseHex) {
    EXPECT_EQ(UsbIdentifierText({0x13fd, 0x1650}), "USB\\VID_13FD&PID_1650");
    // Short values are padded to four digits, so 0x4fc is written as 04FC. Without the padding,
    // ParseUsbIdentifier would refuse the text.
    EXPECT_EQ(UsbIdentifierText({0x4fc, 0xc15}), "USB\\VID_04FC&PID_0C15");
}

TEST(DiskNumber, RoundTripsAndRefusesWhatDoesNotFit) {
    unsigned major = 0, minor = 0;
    // Minor 4095 still fits and 4096 does not: the check below expects -1 for it, not a number
    // that could be mistaken for another disk.
    for (auto [ma, mi] : {std::pair{8u, 16u}, {259u, 0u}, {7u, 4095u}, {65u, 240u}}) {
        const int n = EncodeDiskNumber(ma, mi);
        ASSERT_GE(n, 0);
        ASSERT_TRUE(DecodeDiskNumber(n, major, minor));
        EXPECT_EQ(major, ma);
        EXPECT_EQ(minor, mi);
    }
    EXPECT_EQ(EncodeDiskNumber(8, 4096), -1);
    EXPECT_NE(EncodeDiskNumber(8, 16), EncodeDiskNumber(8, 32));
    EXPECT_FALSE(DecodeDiskNumber(-1, major, minor));
}

TEST(MbrSignature, IsBytes440To443LittleEndian) {
    uint8_t sector[512] = {};
    sector[440] = 0x78;
    sector[441] = 0x56;
    sector[442] = 0x34;
    sector[443] = 0x12;
    EXPECT_EQ(MbrSignature(sector, 512), 0x12345678u);
    // The signature ends with byte 443, so 444 bytes are needed to read it. A length of 443 is one
    // short and gives 0, even though the array itself is longer.
    EXPECT_EQ(MbrSignature(sector, 443), 0u);
}

// The storage layer over the fixture tree, with disk nodes as plain files in
// a device root of its own.
class LinuxStorageFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(m_deviceRoot + "/dev");
        std::ofstream sdb(m_deviceRoot + "/dev/sdb", std::ios::binary);
        std::string sector(512, '\0');
        // The bytes EF BE AD DE read as 0xDEADBEEF in little-endian order. Four bytes replace
        // four, so the sector stays 512 bytes long.
        sector.replace(440, 4, "\xEF\xBE\xAD\xDE", 4);
        sdb << sector;
        // The first field is the drive index, counted from A as 0, so 4 is E. E and F are two
        // partitions of sdb, while G and H both name sdc, once as removable and once as fixed. The
        // device root holds a node for sdb alone, so no other disk has an MBR to read here.
        m_drives.drives = {
            {2, "/", DriveType::Fixed, "", "ext4", "/dev/sda2"},
            {4, "/media/e/", DriveType::Fixed, "Backup", "ext4", "/dev/sdb1"},
            {5, "/media/f/", DriveType::Fixed, "Backup2", "vfat", "/dev/sdb2"},
            {6, "/media/g/", DriveType::Removable, "Stick", "vfat", "/dev/sdc"},
            {7, "/media/h/", DriveType::Fixed, "Whole", "ext4", "/dev/sdc"},
            {8, "/mnt/share/", DriveType::Network, "", "nfs", ""},
        };
        // Tests change m_drives after this call and expect the storage to see it, so both work on
        // the same object. m_drives is declared before m_storage and is therefore destroyed after
        // it.
        m_storage = CreateLinuxStorage(m_drives, {kSysfs, m_deviceRoot});
    }
    test::TempFolder m_folder;
    std::string m_deviceRoot = m_folder.Path();
    FakeDrives m_drives;
    std::unique_ptr<IStorage> m_storage;
};

TEST_F(LinuxStorageFixture, MountedDevicesGroupPartitionsOfOneDisk) {
    MountedDevices devices;
    EXPECT_EQ(m_storage->ReadMountedDevices(devices), 1);
    EXPECT_EQ(devices.diskSignature[4], 0xDEADBEEFu);  // read from the MBR
    EXPECT_EQ(devices.diskSignature[5], 0xDEADBEEFu);
    // sdb1 starts at sector 63, and 63 * 512 is 32256 bytes.
    EXPECT_EQ(devices.partitionOffset[4], 32256u);
    EXPECT_EQ(devices.partitionOffset[5], 2097215ull * 512);
    // The system disk's MBR cannot be read here: its stable id stands in.
    EXPECT_EQ(devices.diskSignature[2], NonZeroHash32("t10.ATA     Internal SSD 123"));
    EXPECT_EQ(devices.partitionOffset[2], 2048u * 512);
    // A filesystem on the whole disk starts at 0.
    EXPECT_NE(devices.diskSignature[7], 0u);
    EXPECT_EQ(devices.partitionOffset[7], 0u);
    // Removable and network drives keep 0 and 0.
    EXPECT_EQ(devices.diskSignature[6], 0u);
    EXPECT_EQ(devices.diskSignature[8], 0u);
    EXPECT_EQ(devices.partitionOffset[8], 0u);
}

TEST_F(LinuxStorageFixture, DisksWithTheSameSectorBytesAreNotGrouped) {
    // The whole-disk filesystem on sdc carries the same bytes where a
    // partition table keeps its signature (a clone, or boot code).
    std::ofstream sdc(m_deviceRoot + "/dev/sdc", std::ios::binary);
    std::string sector(512, '\0');
    sector.replace(440, 4, "\xEF\xBE\xAD\xDE", 4);
    sdc << sector;
    // Closing flushes the sector to the file. The stream is still in scope when the storage reads
    // the node, so its destructor would come too late.
    sdc.close();
    MountedDevices devices;
    m_storage->ReadMountedDevices(devices);
    EXPECT_EQ(devices.diskSignature[4], devices.diskSignature[5]);
    EXPECT_NE(devices.diskSignature[4], 0u);
    EXPECT_NE(devices.diskSignature[7], 0u);
    // H lies on sdc and E on sdb. With equal values the two disks would look like one, and their
    // partitions would be grouped together.
    EXPECT_NE(devices.diskSignature[7], devices.diskSignature[4]);
    // sdb gives up its MBR value as well, although its own sector did not change: once another
    // disk carries the same bytes, it is known by its stable id.
    EXPECT_EQ(devices.diskSignature[4], SysfsBlock(kSysfs).StableDiskId(Disk("sdb")));
}

// Two enclosures of one make whose bridges report the same serial, on two
// ports of a sysfs tree of the test's own; their disks cannot be read.
TEST(LinuxStorageTwins, EnclosuresWithTheSameSerialAreTwoDisks) {
    const test::TempFolder folder;
    const std::string sys = folder.Path();
    // Creates the folders above each file, so the tree grows out of the files alone.
    auto write = [](const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text << "\n";
    };
    // Vendor, product and serial are the same for both, so a hash of "152d:2338:000000000001"
    // alone would give the two disks one id. They differ in port, disk name and device number: sdb
    // is 8:16 with partition 8:17, sdc is 8:32 with 8:33.
    for (auto [port, disk, minor] : {std::tuple{"2-1", "sdb", 16}, {"2-2", "sdc", 32}}) {
        const fs::path bridge = fs::path(sys) / "devices/usb2" / port;
        write(bridge / "idVendor", "152d");
        write(bridge / "idProduct", "2338");
        write(bridge / "serial", "000000000001");
        const fs::path block = bridge / (std::string(port) + ":1.0/host6/block") / disk;
        write(block / "dev", "8:" + std::to_string(minor));
        write(block / (std::string(disk) + "1") / "dev", "8:" + std::to_string(minor + 1));
        write(block / (std::string(disk) + "1") / "partition", "1");
        write(block / (std::string(disk) + "1") / "start", "63");
        fs::create_directories(fs::path(sys) / "class/block");
        // class/block gets a link for the partition but none for the disk, which appears just as
        // the folder above the link's target.
        fs::create_directory_symlink(block / (std::string(disk) + "1"),
                                     fs::path(sys) / "class/block" / (std::string(disk) + "1"));
    }
    FakeDrives drives;
    drives.drives = {{4, "/media/e/", DriveType::Fixed, "", "ext4", "/dev/sdb1"},
                     {5, "/media/f/", DriveType::Fixed, "", "ext4", "/dev/sdc1"}};
    // This device root does not exist, so no MBR can be read and the signatures must come from the
    // stable ids.
    auto storage = CreateLinuxStorage(drives, {sys, sys + "/none"});
    MountedDevices devices;
    storage->ReadMountedDevices(devices);
    EXPECT_NE(devices.diskSignature[4], 0u);
    EXPECT_NE(devices.diskSignature[5], 0u);
    EXPECT_NE(devices.diskSignature[4], devices.diskSignature[5]);
}

TEST_F(LinuxStorageFixture, OneDriveNumberPerDisk) {
    const int e = m_storage->GetPhysicalDriveNumber(4);
    EXPECT_EQ(e, EncodeDiskNumber(8, 16));
    EXPECT_EQ(m_storage->GetPhysicalDriveNumber(5), e);
    EXPECT_EQ(m_storage->GetPhysicalDriveNumber(2), EncodeDiskNumber(8, 0));
    EXPECT_EQ(m_storage->GetPhysicalDriveNumber(8), -1);   // network
    EXPECT_EQ(m_storage->GetPhysicalDriveNumber(20), -1);  // no drive
}

TEST_F(LinuxStorageFixture, OpensTheScsiGenericNodeElseTheDiskNode) {
    // Only the disk node exists in this device root.
    auto disk = m_storage->OpenPhysicalDrive(m_storage->GetPhysicalDriveNumber(4));
    EXPECT_NE(disk, nullptr);
    // sg1 is the generic node that sysfs names for sdb. Once the disk node is removed, the open
    // below can succeed through sg1 alone.
    std::ofstream(m_deviceRoot + "/dev/sg1") << "sg";
    fs::remove(m_deviceRoot + "/dev/sdb");
    EXPECT_NE(m_storage->OpenPhysicalDrive(m_storage->GetPhysicalDriveNumber(4)), nullptr);
    // A partition's number opens nothing, nor does an unknown one.
    EXPECT_EQ(m_storage->OpenPhysicalDrive(EncodeDiskNumber(8, 17)), nullptr);
    EXPECT_EQ(m_storage->OpenPhysicalDrive(-1), nullptr);
    // sda has a valid number, but this device root holds no node for it.
    EXPECT_EQ(m_storage->OpenPhysicalDrive(m_storage->GetPhysicalDriveNumber(2)), nullptr);
}

TEST_F(LinuxStorageFixture, EnumeratesTheLettersOfTheBridge) {
    char letters[32] = {};
    EXPECT_EQ(m_storage->X507EnumDevice("USB\\VID_067B&PID_2507", 1, letters, 32), 2);
    EXPECT_EQ(std::string(letters), "EF");
    char one[1] = {};
    // The buffer size limits the count: with room for one letter, E is stored, F is left out and
    // the result is 1.
    EXPECT_EQ(m_storage->X507EnumDevice("USB\\VID_067B&PID_2507", 1, one, 1), 1);
    EXPECT_EQ(one[0], 'E');
    char none[32] = {};
    // An identifier that matches no bridge and a text that does not parse both give 0, and the
    // buffer still starts with its zero.
    EXPECT_EQ(m_storage->X507EnumDevice("USB\\VID_067B&PID_2506", 1, none, 32), 0);
    EXPECT_EQ(m_storage->X507EnumDevice("garbage", 1, none, 32), 0);
    EXPECT_EQ(none[0], 0);
    m_storage->X507CloseDevice();
}

// An encrypted backup partition (E, mounted from /dev/mapper) beside a plain
// one (F) on the same bridge: both are partitions of the enclosure's disk.
TEST_F(LinuxStorageFixture, MappedVolumeIsAPartitionOfTheDiskBelow) {
    fs::create_directories(m_deviceRoot + "/dev/mapper");
    // The mapper entry is a link to ../dm-0, so the mount's device path has to be followed to the
    // name dm-0 before sysfs can lead from there to sdb1.
    std::ofstream(m_deviceRoot + "/dev/dm-0") << "volume";
    fs::create_symlink("../dm-0", m_deviceRoot + "/dev/mapper/luks-backup");
    m_drives.drives = {
        {2, "/", DriveType::Fixed, "", "ext4", "/dev/sda2"},
        {4, "/media/e/", DriveType::Fixed, "Secret", "ext4", "/dev/mapper/luks-backup"},
        {5, "/media/f/", DriveType::Fixed, "Plain", "vfat", "/dev/sdb2"},
    };
    char letters[32] = {};
    EXPECT_EQ(m_storage->X507EnumDevice("USB\\VID_067B&PID_2507", 1, letters, 32), 2);
    EXPECT_EQ(std::string(letters), "EF");
    EXPECT_EQ(m_storage->GetPhysicalDriveNumber(4), EncodeDiskNumber(8, 16));
    EXPECT_EQ(m_storage->GetPhysicalDriveNumber(4), m_storage->GetPhysicalDriveNumber(5));
    MountedDevices devices;
    m_storage->ReadMountedDevices(devices);
    EXPECT_EQ(devices.diskSignature[4], 0xDEADBEEFu);
    EXPECT_EQ(devices.diskSignature[5], 0xDEADBEEFu);
    EXPECT_EQ(devices.partitionOffset[4], 32256u);
    EXPECT_NE(m_storage->OpenPhysicalDrive(m_storage->GetPhysicalDriveNumber(4)), nullptr);
}

TEST_F(LinuxStorageFixture, BusTypeOfAVolumeThatIsNoBlockDeviceIsUnreadable) {
    // sysfs knows a bus for sdb1, but the query goes by the opened volume, and this node is a
    // plain file. The answer is -1 because 0 is already a valid bus type, the one vda has.
    std::ofstream(m_deviceRoot + "/dev/sdb1") << "x";
    auto volume = m_storage->OpenVolume(4);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(m_storage->QueryBusType(*volume), -1);
    EXPECT_EQ(m_storage->OpenVolume(8), nullptr);
}

}  // namespace
}  // namespace pv::linux_platform
