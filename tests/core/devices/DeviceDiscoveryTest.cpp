/*
 * Checks how DeviceDiscovery turns a fake machine into a DriveTable. Discovery first asks the USB
 * chip identifiers for their drive letters, then asks ATA drives for the eSATA bridge's identity,
 * and sorts the drives into destinations and sources. The parameterised cases compare the whole
 * table for one machine each, the trace tests check the order of vendor calls and what a repeated
 * run leaves behind, and the last test covers FetchPhysicalDriveNumbers. Trace() and Vendor() live
 * outside FakeMachine, so ResetFakes has to run before a machine is set up.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "core/devices/DeviceDiscovery.h"
#include "platform/ChipFamily.h"
#include "support/FakeDevices.h"

namespace pv::test {
namespace {

constexpr int kC = 2, kD = 3, kE = 4, kF = 5, kG = 6, kH = 7;

// What one drive index holds after discovery.
struct DriveExpect {
    int index;
    // 0 means no chip, 1 to 9 are the USB chips in ChipIdentifier order, and 10 is the eSATA
    // bridge.
    int family;
    int backup;
    // Can be 1 while backup is 0: a partition sharing its disk with a backup drive is a
    // destination too, like F in key_drive_is_the_second_letter.
    int dest;
    int source;
};

struct DiscoveryCase {
    const char* name;
    std::function<void(FakeMachine&)> setup;
    int result;
    std::vector<DriveExpect> drives;  // every other index: all zero
    // Counts the letters the chip reported, not the entries in keyDrives: key_drive_at_sector_63
    // expects 2 for E and F but the single entry E.
    int keyDriveCount = 0;
    std::array<int, kMaxKeyDrives> keyDrives{};
    std::string defaultDestination{};
};

// GoogleTest prints a parameter through this operator; without it, it would fall back to dumping
// the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const DiscoveryCase& c) { return os << c.name; }

// The system disk: C on an ATA bus, answering the firmware question with
// something other than the eSATA bridge's identity.
void SystemDisk(FakeMachine& m) {
    m.AddDisk(0xC0FFEE01, {{kC, 1048576}}, 0, kBusAta);
    // The key is 200 plus the drive index, so C is 202. The first value is the result of the call,
    // the second the identity it reports.
    Vendor().firmware[200 + kC] = {1, 17};
}

// Two families may name the same letter, but a second call for the same family replaces its
// letters.
void Enclosure(FakeMachine& m, int family, const std::string& letters) {
    m.storage.enclosureLetters[ChipIdentifier(family)] = letters;
}

void Esata(FakeMachine& m, uint32_t signature, std::vector<std::pair<int, uint64_t>> parts,
           int disk) {
    m.AddDisk(signature, parts, disk, kBusAta);
    // Only the first partition gets the bridge's answer, so later ones can become destinations
    // just by sharing the disk. The list must not be empty, because front() is read.
    Vendor().firmware[200 + parts.front().first] = {1, kEsataFirmwareId};
}

class DiscoveryTest : public testing::TestWithParam<DiscoveryCase> {};

TEST_P(DiscoveryTest, FillsTheDriveTableAndBothFilters) {
    const DiscoveryCase& c = GetParam();
    ResetFakes();
    FakeMachine machine;
    c.setup(machine);
    VendorLibraries libraries(machine.loader);
    DeviceDiscovery discovery(machine.drives, machine.storage, libraries);
    DriveTable table;
    table.physicalDrive[kE] = 7;  // discovery leaves the drive numbers alone

    ASSERT_EQ(discovery.DiscoverDevices(table), c.result);

    // Walks all slots, not just the listed ones, so a mark left on a drive the case does not
    // mention fails as well.
    for (int i = 0; i < kDriveSlots; ++i) {
        DriveExpect want{i, 0, 0, 0, 0};
        for (const DriveExpect& d : c.drives)
            if (d.index == i) want = d;
        SCOPED_TRACE(testing::Message() << "drive " << DriveLetter(i));
        EXPECT_EQ(table.chipFamily[i], want.family);
        EXPECT_EQ(table.isBackupDrive[i], want.backup);
        EXPECT_EQ(table.destFilter[i], want.dest);
        EXPECT_EQ(table.sourceFilter[i], want.source);
        // What every reader relies on.
        if (table.isBackupDrive[i]) {
            EXPECT_NE(table.chipFamily[i], 0);
            EXPECT_EQ(table.destFilter[i], 1);
        }
        EXPECT_FALSE(table.destFilter[i] && table.sourceFilter[i]);
    }
    EXPECT_EQ(table.keyDriveCount, c.keyDriveCount);
    EXPECT_EQ(table.keyDrives, c.keyDrives);
    EXPECT_EQ(table.defaultDestination, c.defaultDestination);
    EXPECT_EQ(table.physicalDrive[kE], 7);
    // A fresh table holds -1 here, and discovery must not change that either.
    EXPECT_EQ(table.physicalDrive[kF], -1);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, DiscoveryTest,
    testing::Values(
        DiscoveryCase{"no_device",
                      [](FakeMachine& m) {
                          // C is on ATA and does get asked, but its identity 17 is not the
                          // bridge's, so it ends up a source like the CD-ROM and network drives.
                          SystemDisk(m);
                          m.drives.Add(kD, DriveType::CdRom);
                          m.drives.Add(kH, DriveType::Network);
                      },
                      0,
                      {{kC, 0, 0, 0, 1}, {kD, 0, 0, 0, 1}, {kH, 0, 0, 0, 1}}},
        DiscoveryCase{"one_disk_two_partitions",
                      [](FakeMachine& m) {
                          // E starts at the same offset as in the key drive cases, yet this chip
                          // is not the one that yields key drives, so the count stays 0.
                          SystemDisk(m);
                          m.AddDisk(0xAB12CD34, {{kE, 32256}, {kF, 1073774592}}, 1);
                          Enclosure(m, CHIP_067B_2507, "EF");
                      },
                      1,
                      {{kC, 0, 0, 0, 1}, {kE, 4, 1, 1, 0}, {kF, 4, 1, 1, 0}},
                      0,
                      {},
                      "/media/e/FilesBackup"},
        DiscoveryCase{"key_drive_at_sector_63",
                      [](FakeMachine& m) {
                          // Offsets are in bytes: 63 sectors of 512 bytes make 32256, so E is the
                          // key drive and F, further in, is not.
                          SystemDisk(m);
                          m.AddDisk(0x11112222, {{kE, 32256}, {kF, 52428800}}, 1);
                          Enclosure(m, CHIP_0402_5627, "EF");
                      },
                      1,
                      {{kC, 0, 0, 0, 1}, {kE, 1, 1, 1, 0}, {kF, 1, 1, 1, 0}},
                      2,
                      {kE, 0, 0, 0, 0},
                      "/media/e/FilesBackup"},
        DiscoveryCase{"key_drive_is_the_second_letter",
                      [](FakeMachine& m) {
                          // The chip reports E alone, but the partition at sector 63 of the same
                          // disk is F. F is therefore the key drive without being a backup drive,
                          // and the default destination stays on E.
                          m.AddDisk(0x11112222, {{kE, 52428800}, {kF, 32256}}, 1);
                          Enclosure(m, CHIP_0402_5627, "E");
                      },
                      1,
                      {{kE, 1, 1, 1, 0}, {kF, 0, 0, 1, 0}},
                      1,
                      {kF, 0, 0, 0, 0},
                      "/media/e/FilesBackup"},
        DiscoveryCase{"backup_drive_without_signature",
                      [](FakeMachine& m) {
                          // E, F and G all lack a signature. A signature of 0 must not count as a
                          // shared disk, or F and G would become destinations along with E.
                          SystemDisk(m);
                          m.drives.Add(kE, DriveType::Removable);
                          m.drives.Add(kF, DriveType::CdRom);
                          m.drives.Add(kG, DriveType::Network);
                          Enclosure(m, CHIP_13FD_1650, "E");
                      },
                      1,
                      {{kC, 0, 0, 0, 1}, {kE, 5, 1, 1, 0}, {kF, 0, 0, 0, 1}, {kG, 0, 0, 0, 1}},
                      0,
                      {},
                      "/media/e/FilesBackup"},
        DiscoveryCase{"usb_and_esata",
                      [](FakeMachine& m) {
                          // Both passes find something: D gets family 7 from USB and G gets 10
                          // from eSATA. H has no bridge answer of its own and is a destination
                          // through G's disk.
                          SystemDisk(m);
                          m.AddDisk(0x0D0D0D0D, {{kD, 32256}}, 1);
                          Enclosure(m, CHIP_152D_2338, "D");
                          Esata(m, 0x66666666, {{kG, 32256}, {kH, 9000000}}, 2);
                      },
                      1,
                      {{kC, 0, 0, 0, 1}, {kD, 7, 1, 1, 0}, {kG, 10, 1, 1, 0}, {kH, 0, 0, 1, 0}},
                      0,
                      {},
                      "/media/d/FilesBackup"},
        DiscoveryCase{"esata_only",
                      [](FakeMachine& m) {
                          SystemDisk(m);
                          Esata(m, 0x66666666, {{kE, 32256}}, 2);
                      },
                      1,
                      {{kC, 0, 0, 0, 1}, {kE, 10, 1, 1, 0}},
                      0,
                      {},
                      "/media/e/FilesBackup"},
        DiscoveryCase{"esata_firmware_call_failed",
                      [](FakeMachine& m) {
                          // The bridge's identity is still in place but the call reports failure,
                          // so the identity must not be used and E stays a source.
                          Esata(m, 0x66666666, {{kE, 32256}}, 2);
                          Vendor().firmware[200 + kE].result = 0;
                      },
                      0,
                      {{kE, 0, 0, 0, 1}}},
        DiscoveryCase{"ata_drive_on_a_usb_backup_disk_is_not_asked",
                      [](FakeMachine& m) {
                          // E would answer as an eSATA bridge, but the USB pass has already
                          // claimed it, so it keeps family 9 and does not turn into 10.
                          Esata(m, 0x66666666, {{kE, 32256}}, 2);
                          Enclosure(m, CHIP_04FC_0C25, "E");
                      },
                      1,
                      {{kE, 9, 1, 1, 0}},
                      0,
                      {},
                      "/media/e/FilesBackup"},
        DiscoveryCase{"later_family_overwrites",
                      [](FakeMachine& m) {
                          // Both chips report E. Identifiers are asked in ascending order, so the
                          // later one, family 6, is what remains.
                          m.AddDisk(0x42, {{kE, 32256}}, 1);
                          Enclosure(m, CHIP_0402_5637, "E");
                          Enclosure(m, CHIP_152D_2336, "E");
                      },
                      1,
                      {{kE, 6, 1, 1, 0}},
                      0,
                      {},
                      "/media/e/FilesBackup"},
        DiscoveryCase{"letters_outside_a_to_z_are_skipped",
                      [](FakeMachine& m) {
                          m.AddDisk(0x42, {{kE, 32256}}, 1);
                          // The explicit length 4 keeps the characters after the NUL. Lower-case
                          // e, the [ that follows Z in ASCII, and the NUL are skipped, and the E
                          // behind them must still be read.
                          Enclosure(m, CHIP_067B_2506, std::string("e[\0E", 4));
                      },
                      1,
                      {{kE, 3, 1, 1, 0}},
                      0,
                      {},
                      "/media/e/FilesBackup"},
        DiscoveryCase{"more_key_letters_than_kept",
                      [](FakeMachine& m) {
                          // Six letters are reported but five are kept. I, index 8, has the
                          // partition at sector 63 but comes sixth, so the count is 5 and no key
                          // drive is found.
                          m.AddDisk(0x42, {{kD, 1}, {kE, 2}, {kF, 3}, {kG, 4}, {kH, 5}}, 1);
                          m.AddDisk(0x43, {{8, 32256}}, 2);
                          Enclosure(m, CHIP_0402_5627, "DEFGHI");
                      },
                      1,
                      {{kD, 1, 1, 1, 0},
                       {kE, 1, 1, 1, 0},
                       {kF, 1, 1, 1, 0},
                       {kG, 1, 1, 1, 0},
                       {kH, 1, 1, 1, 0},
                       {8, 1, 1, 1, 0}},
                      5,
                      {0, 0, 0, 0, 0},
                      "/media/d/FilesBackup"}),
    [](const auto& info) { return std::string(info.param.name); });

class DiscoveryTraceTest : public testing::Test {
  protected:
    void SetUp() override { ResetFakes(); }
    int Discover() {
        // Discovery is built anew for each call while the table and libraries persist, so what one
        // run leaves for the next is in those.
        DeviceDiscovery discovery(machine.drives, machine.storage, libraries);
        return discovery.DiscoverDevices(table);
    }
    FakeMachine machine;
    VendorLibraries libraries{machine.loader};
    DriveTable table;
};

TEST_F(DiscoveryTraceTest, EnumeratesTheNineIdentifiersInOrderThenAsksTheSystemDisk) {
    SystemDisk(machine);
    EXPECT_EQ(Discover(), 0);
    std::vector<std::string> want;
    // Each identifier is opened and closed before the next one is asked.
    for (int f = 1; f <= kUsbFamilyCount; ++f) {
        want.push_back(std::string("X507EnumDevice ") + ChipIdentifier(f) + " 1 27");
        want.push_back("X507CloseDevice");
    }
    // The eSATA library is loaded after the first candidate's volume is open, not up front.
    want.insert(want.end(), {"open volume C", "load libJMESata.so", "JMIdentifyFirmware C 1",
                             "close volume C"});
    EXPECT_EQ(Trace(), want);
    EXPECT_EQ(table.familyDriveCount, (std::array<int, 10>{}));
}

TEST_F(DiscoveryTraceTest, CountsTheLettersOfEveryFamily) {
    machine.AddDisk(0x42, {{kE, 32256}, {kF, 64000}}, 1);
    machine.AddDisk(0x43, {{kG, 32256}}, 2);
    Enclosure(machine, CHIP_04FC_0C15, "EF");
    Enclosure(machine, CHIP_04FC_0C25, "G");
    EXPECT_EQ(Discover(), 1);
    // The index is the family number: EF adds 2 at family 8 and G adds 1 at family 9, while slot 0
    // stays unused.
    EXPECT_EQ(table.familyDriveCount, (std::array<int, 10>{0, 0, 0, 0, 0, 0, 0, 0, 2, 1}));
}

// Without the eSATA library only the eSATA pass ends: what the USB pass found
// stands, and the source tree still lists the other drives.
TEST_F(DiscoveryTraceTest, MissingEsataLibraryEndsOnlyTheEsataPass) {
    SystemDisk(machine);
    // D gets a signature and the ATA bus so that it would be the next candidate after C; otherwise
    // its missing trace line would prove nothing.
    machine.drives.Add(kD, DriveType::Fixed);
    machine.storage.mounted.diskSignature[kD] = 0xDDDD;
    machine.storage.busType[kD] = kBusAta;
    machine.AddDisk(0x42, {{kE, 32256}}, 1);
    Enclosure(machine, CHIP_067B_2507, "E");
    machine.loader.Remove(vendor::kJMESata);

    EXPECT_EQ(Discover(), 1);
    EXPECT_EQ(table.isBackupDrive[kE], 1);
    EXPECT_EQ(table.defaultDestination, "/media/e/FilesBackup");
    EXPECT_EQ(table.sourceFilter[kC], 1);
    EXPECT_EQ(table.sourceFilter[kD], 1);
    // The pass stopped at C: D's volume was never opened, C's was closed.
    const std::vector<std::string> tail(Trace().end() - 3, Trace().end());
    EXPECT_EQ(tail, (std::vector<std::string>{"open volume C", "load libJMESata.so failed",
                                              "close volume C"}));
}

TEST_F(DiscoveryTraceTest, NoVolumeOrAnotherBusIsNoEsataCandidate) {
    machine.AddDisk(0x42, {{kE, 32256}}, 1, kBusUsb);
    machine.AddDisk(0x43, {{kF, 32256}}, 2, kBusNvme);
    machine.AddDisk(0x44, {{kG, 32256}}, 3, -1);
    machine.drives.Add(kH);
    machine.storage.mounted.diskSignature[kH] = 0x45;  // its volume cannot be opened
    EXPECT_EQ(Discover(), 0);
    EXPECT_THAT(Trace(), testing::Each(testing::Not(testing::HasSubstr("JMIdentifyFirmware"))));
    // With no candidate the eSATA library is not even loaded.
    EXPECT_EQ(machine.loader.loads[vendor::kJMESata], 0);
}

TEST_F(DiscoveryTraceTest, ASecondDiscoveryForgetsADetachedEnclosure) {
    SystemDisk(machine);
    machine.AddDisk(0x42, {{kE, 32256}}, 1);
    Enclosure(machine, CHIP_0402_5627, "E");
    ASSERT_EQ(Discover(), 1);
    ASSERT_EQ(table.keyDriveCount, 1);

    machine.drives.Remove(kE);
    // Replacing the whole struct also drops C's signature, which has to be put back because the
    // system disk is still attached.
    machine.storage.mounted = {};
    machine.storage.mounted.diskSignature[kC] = 0xC0FFEE01;
    machine.storage.enclosureLetters.clear();
    // The same table is passed again, so the zeros below show that discovery clears old results
    // and does not just add to them.
    EXPECT_EQ(Discover(), 0);
    EXPECT_EQ(table.isBackupDrive[kE], 0);
    EXPECT_EQ(table.chipFamily[kE], 0);
    EXPECT_EQ(table.destFilter[kE], 0);
    EXPECT_EQ(table.keyDriveCount, 0);
    EXPECT_EQ(table.keyDrives, (std::array<int, kMaxKeyDrives>{}));
    EXPECT_EQ(table.defaultDestination, "");
    EXPECT_EQ(table.sourceFilter[kC], 1);
}

TEST(FetchPhysicalDriveNumbersTest, NumbersOnlyThePresentBackupDrives) {
    ResetFakes();
    FakeMachine machine;
    machine.AddDisk(0x42, {{kE, 32256}, {kF, 64000}}, 3);
    machine.AddDisk(0x43, {{kG, 32256}}, 4);
    DriveTable table;
    table.isBackupDrive[kE] = table.isBackupDrive[kF] = 1;
    table.isBackupDrive[kH] = 1;  // not present
    // G is present but not a backup drive, so its old 9 must be reset to -1; H is marked as a
    // backup drive but absent, so it gets no number.
    table.physicalDrive[kG] = 9;
    FetchPhysicalDriveNumbers(table, machine.drives.LogicalDrives(), machine.storage);
    std::array<int, kDriveSlots> want;
    want.fill(-1);
    want[kE] = want[kF] = 3;
    EXPECT_EQ(table.physicalDrive, want);
}

}  // namespace
}  // namespace pv::test
