/*
 * Builds drive sources from fixture files and checks the drives, indexes, labels and serials they
 * derive. Most tests point DriveSourceFiles at a mount table, a sysfs tree, disk links and udev
 * records of their own, so the answers don't depend on the machine; one test reads the real system
 * and checks only general rules. Labels and serials are also tested for a volume that can't be
 * probed, first from a udev record and then from a mocked udisks2 on a private bus.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/linux/LinuxDriveSource.h"
#include "platform/linux/LinuxParts.h"
#include "platform/linux/SysfsDiskType.h"
#include "support/PrivateBus.h"
#include "support/TempFolder.h"

namespace pv::linux_platform {
namespace {

const std::string kDrives = PRESSVAULT_TEST_DATA "/drives";

// The machine's own udev records and udisks2 stay out of the fixture's answers.
DriveSourceFiles FixtureFiles(const std::string& mountInfo = kDrives + "/mountinfo.txt") {
    DriveSourceFiles files{mountInfo, kDrives + "/sysfs", kDrives + "/dev/disk", kDrives};
    files.udevData = kDrives + "/no-udev-data";
    files.udisks = AskUdisks::No;
    return files;
}

struct ExpectedDrive {
    int index;
    std::string root;
    DriveType type;
    std::string label;
    std::string fsType;
    std::string blockDevice;
    // Empty when the volume has no serial to report, as for the network drives below.
    std::optional<uint32_t> serial;
};

TEST(LinuxDriveSource, DescribesEveryDriveOfTheMountTable) {
    const auto source = CreateLinuxDriveSource(FixtureFiles());
    const std::vector<ExpectedDrive> expected = {
        {2, "/", DriveType::Fixed, "", "ext4", "/dev/nvme0n1p2", 0xA1B2C3D4},
        {3, "/boot/efi/", DriveType::Fixed, "", "vfat", "/dev/nvme0n1p1", std::nullopt},
        {4, "/media/user/My Disk/", DriveType::Fixed, "My Disk", "vfat", "/dev/sdb1", 0x1A2B3C4D},
        {5, "/media/user/Stick/", DriveType::Fixed, "STICK", "fuseblk", "/dev/sdc1", 0x89ABCDEF},
        {6, "/media/user/DVD/", DriveType::CdRom, "", "iso9660", "/dev/sr0", 0x20230101},
        {7, "/net/nas/", DriveType::Network, "", "nfs4", "", std::nullopt},
        {8, "/net/share/", DriveType::Network, "", "cifs", "", std::nullopt},
        {9, "/mnt/over/", DriveType::Removable, "", "ext4", "/dev/sde", 0xDEADBEEF},
        {10, "/mnt/pool/", DriveType::Fixed, "", "btrfs", "/dev/sdf1", std::nullopt},
        {11, "/mnt/data/", DriveType::Fixed, "", "btrfs", "/dev/sdf1", std::nullopt},
    };
    const DriveList drives = source->Drives();
    ASSERT_EQ(drives.size(), expected.size());
    // Collects one bit for each expected index. Indexes 2 to 11 set bits 2 to 11, which gives
    // 0xFFC, and LogicalDrives() must return exactly that.
    uint32_t mask = 0;
    for (std::size_t i = 0; i < drives.size(); ++i) {
        const DriveInfo& d = drives[i];
        const ExpectedDrive& e = expected[i];
        EXPECT_EQ(d.index, e.index) << e.root;
        EXPECT_EQ(d.root, e.root);
        EXPECT_EQ(d.type, e.type) << e.root;
        EXPECT_EQ(d.label, e.label) << e.root;
        EXPECT_EQ(d.fsType, e.fsType) << e.root;
        EXPECT_EQ(d.blockDevice, e.blockDevice) << e.root;
        EXPECT_EQ(source->VolumeSerial(d.index), e.serial) << e.root;
        mask |= 1u << e.index;
    }
    EXPECT_EQ(source->LogicalDrives(), mask);
    EXPECT_EQ(source->VolumeSerial(26), std::nullopt);
    EXPECT_EQ(source->VolumeSerial(0), std::nullopt);
}

TEST(LinuxDriveSource, IndexesStayWhileDrivesStayMounted) {
    const test::TempFolder folder;
    const std::string table = folder / "mountinfo";
    // Opening the stream empties the old table, and the temporary stream is closed at the end of
    // the statement. The source therefore finds the complete new text on its next read.
    const auto write = [&](const std::string& text) { std::ofstream(table) << text; };
    const std::string root = "1 0 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n";
    const std::string a = "2 1 8:17 / /media/a rw - vfat /dev/sdb1 rw\n";
    const std::string b = "3 1 8:33 / /media/b rw - vfat /dev/sdc1 rw\n";
    const std::string c = "4 1 8:64 / /media/c rw - ext4 /dev/sde rw\n";
    // One source serves the whole test, because it has to remember the indexes between reads.
    const auto source = CreateLinuxDriveSource(FixtureFiles(table));
    const auto roots = [&] {
        std::vector<std::pair<int, std::string>> out;
        for (const DriveInfo& d : source->Drives()) out.emplace_back(d.index, d.root);
        return out;
    };
    using Roots = std::vector<std::pair<int, std::string>>;
    write(root + a + b);
    EXPECT_EQ(roots(), (Roots{{2, "/"}, {3, "/media/a/"}, {4, "/media/b/"}}));
    write(root + b + c);
    // With a gone, c takes the freed index 3 while b keeps 4. The drives come in the order of
    // their indexes, although the table lists b before c.
    EXPECT_EQ(roots(), (Roots{{2, "/"}, {3, "/media/c/"}, {4, "/media/b/"}}));
    write(root + b + c + a);
    // When a returns, its old index 3 belongs to c, so it gets the next free one, 5.
    EXPECT_EQ(roots(), (Roots{{2, "/"}, {3, "/media/c/"}, {4, "/media/b/"}, {5, "/media/a/"}}));
    write("");
    EXPECT_TRUE(roots().empty());
    EXPECT_TRUE(roots().empty());
}

TEST(LinuxDriveSource, TheSystemsRootIsDriveTwo) {
    // Without arguments the source reads the running system, whose drives are unknown to the test.
    // Only rules that hold for any mount table are checked: the root comes first, each root ends
    // in a slash, and the other indexes lie between 3 and 25.
    const DriveList drives = CreateLinuxDriveSource()->Drives();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives[0].index, kSystemDriveIndex);
    EXPECT_EQ(drives[0].root, "/");
    for (const DriveInfo& d : drives) {
        EXPECT_TRUE(d.root.ends_with('/')) << d.root;
        EXPECT_TRUE(d.index == kSystemDriveIndex || (d.index >= 3 && d.index <= 25)) << d.root;
    }
}

// A disk an ordinary user may not read and that udev made no link for: the
// exFAT volume on /dev/sdd1 (an empty node here, so that nothing can be
// probed from it).
class UnreadableVolume : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(m_folder / "dev");
        std::filesystem::create_directories(m_folder / "disk/by-uuid");
        std::filesystem::create_directories(m_folder / "udev");
        std::ofstream(m_folder / "dev/sdd1").close();
        // The volume's device number 8:49 is what ties this table to the udev record "b8:49" that
        // a test below writes.
        std::ofstream(m_folder / "mountinfo")
            << "1 0 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
               "2 1 8:49 / /media/u/Locked rw - exfat /dev/sdd1 rw\n";
        m_files = {m_folder / "mountinfo", kDrives + "/sysfs", m_folder / "disk", m_folder.Path()};
        m_files.udevData = m_folder / "udev";
        m_files.udisks = AskUdisks::No;
    }
    // A new source is created on each call, so files and settings that a test changes after SetUp
    // are taken into account. The volume is the first drive after the root, hence index 3 here and
    // position 1 in the list below.
    std::optional<uint32_t> Serial() { return CreateLinuxDriveSource(m_files)->VolumeSerial(3); }
    std::string Label() { return CreateLinuxDriveSource(m_files)->Drives().at(1).label; }

    const test::TempFolder m_folder;
    DriveSourceFiles m_files;
};

TEST_F(UnreadableVolume, NothingKnowsItsSerial) {
    EXPECT_EQ(Serial(), std::nullopt);
    EXPECT_EQ(Label(), "");
}

TEST_F(UnreadableVolume, UdevsRecordGivesItsSerialAndLabel) {
    // The serial is the UUID read as hexadecimal without its dash: 0042-009A becomes 0x0042009A.
    // The two label lines differ on purpose: the expected "Locked Disk" can only come from the
    // encoded one, where \x20 stands for the space.
    std::ofstream(m_folder / "udev/b8:49") << "S:disk/by-uuid/0042-009A\n"
                                               "E:ID_FS_TYPE=exfat\n"
                                               "E:ID_FS_UUID=0042-009A\n"
                                               "E:ID_FS_UUID_ENC=0042-009A\n"
                                               "E:ID_FS_LABEL=Locked_Disk\n"
                                               "E:ID_FS_LABEL_ENC=Locked\\x20Disk\n";
    EXPECT_EQ(Serial(), 0x0042009Au);
    EXPECT_EQ(Label(), "Locked Disk");
}

TEST_F(UnreadableVolume, Udisks2GivesItsSerialAndLabel) {
    if (!test::PrivateBus::CanMock()) GTEST_SKIP() << "no dbus-daemon or python3-dbusmock";
    test::PrivateBus bus;
    ASSERT_TRUE(bus.Running());
    const std::string device = m_folder / "dev/sdd1";
    ASSERT_TRUE(bus.StartMock(PRESSVAULT_TEST_DATA "/dbusmock/udisks2.py",
                              R"({"blocks": {")" + device +
                                  R"(": {"IdUUID": "4C4B-1D2E", "IdLabel": "From udisks"}}})"));
    // Has to be in place before the first call of Serial(), so that the source's question goes to
    // the private bus with the mock and not to the machine's own.
    const test::ScopedSystemBus systemBus(bus.Address());
    m_files.udisks = AskUdisks::Yes;
    // The mock takes a moment to come up on the bus.
    std::optional<uint32_t> serial;
    // Tries at most 100 times with a pause of 100 ms after each failure, so the pauses add up to
    // about 10 seconds before the check below fails.
    for (int tries = 0; tries < 100 && !serial; ++tries) {
        if (!(serial = Serial())) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(serial, 0x4C4B1D2Eu);
    EXPECT_EQ(Label(), "From udisks");
}

// Devices are looked up by major and minor number. A partition takes the kind of the disk it is
// on, and a number that sysfs doesn't know falls back to Fixed.
TEST(SysfsDiskType, ReadsTheDisksRemovableFlag) {
    const std::string sysfs = kDrives + "/sysfs";
    EXPECT_EQ(BlockDriveType(sysfs, 259, 2), DriveType::Fixed);
    EXPECT_EQ(BlockDriveType(sysfs, 8, 17), DriveType::Fixed);      // partition of a fixed disk
    EXPECT_EQ(BlockDriveType(sysfs, 8, 33), DriveType::Removable);  // partition of a removable one
    EXPECT_EQ(BlockDriveType(sysfs, 8, 64), DriveType::Removable);  // a whole removable disk
    EXPECT_EQ(BlockDriveType(sysfs, 11, 0), DriveType::CdRom);
    // A LUKS volume on the removable disk's partition is of that disk's kind.
    EXPECT_EQ(BlockDriveType(sysfs, 253, 0), DriveType::Removable);
    EXPECT_EQ(BlockDriveType(sysfs, 9, 9), DriveType::Fixed);  // unknown to sysfs
}

}  // namespace
}  // namespace pv::linux_platform
