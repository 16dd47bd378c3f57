/*
 * Checks the drives, disks and change events of a simulated machine as a program sees them. The
 * machine under test is opened on a folder, and Control() or a MachineFolder works on that same
 * folder from outside, so an open machine has to notice changes it did not make. A watcher reports
 * what happens after it was created, which is why tests create it before they change anything.
 * Later tests cover writers in several threads and make sure that reading alone raises no event.
 */
#include <poll.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/sim/MachineFolder.h"
#include "support/SimMachineFixture.h"

namespace pv::sim::testing {
namespace {

// Expects a capital letter: A gives 0 and Z gives 25, the range the per-drive arrays are indexed
// with.
int IndexOf(char letter) { return letter - 'A'; }

TEST_F(SimMachineTest, InitGivesDriveCOnTheSystemRoot) {
    auto machine = Open();
    const DriveList drives = machine->Drives().Drives();
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].index, kSystemDriveIndex);
    EXPECT_EQ(drives[0].root, Dir() + "/system/");
    EXPECT_EQ(drives[0].type, DriveType::Fixed);
    EXPECT_TRUE(std::filesystem::is_directory(drives[0].root));
    // The mask has one bit for each drive index, so a machine with only C has just that bit set.
    EXPECT_EQ(machine->Drives().LogicalDrives(), 1u << kSystemDriveIndex);
    EXPECT_TRUE(machine->IsSimulated());
}

TEST_F(SimMachineTest, InitTakesAnotherSystemRoot) {
    // The root is given without a final slash and must come back with one, since callers append
    // names to it directly.
    const std::string root = Dir() + "-root";
    // A second folder is needed because the fixture's own already holds a machine, and Init
    // refuses that.
    SimControl other(Dir() + "2");
    ASSERT_TRUE(other.Init({root})) << other.LastError();
    auto machine = OpenSimMachine(Dir() + "2");
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->Drives().Drives().at(0).root, root + "/");
}

TEST_F(SimMachineTest, InitRefusesAFolderThatHoldsAMachine) {
    EXPECT_FALSE(Control().Init({}));
    EXPECT_NE(Control().LastError().find("machine already"), std::string::npos);
}

// N is added before D, yet the list comes back in index order: C, D, N. The positions checked
// below rely on that.
TEST_F(SimMachineTest, DeclaredDrivesKeepTheirIndexTypeLabelAndSerial) {
    DriveOptions network;
    network.type = DriveType::Network;
    network.label = "Share";
    network.serial = 0x1A2B3C4D;
    ASSERT_TRUE(Control().AddDrive('N', network)) << Control().LastError();
    DriveOptions cd;
    cd.type = DriveType::CdRom;
    cd.root = Dir() + "/cdrom";
    ASSERT_TRUE(Control().AddDrive('D', cd)) << Control().LastError();

    auto machine = Open();
    const DriveList drives = machine->Drives().Drives();
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[1].index, IndexOf('D'));
    EXPECT_EQ(drives[1].type, DriveType::CdRom);
    EXPECT_EQ(drives[1].root, Dir() + "/cdrom/");
    EXPECT_EQ(drives[2].index, IndexOf('N'));
    EXPECT_EQ(drives[2].type, DriveType::Network);
    EXPECT_EQ(drives[2].label, "Share");
    EXPECT_EQ(machine->Drives().VolumeSerial(IndexOf('N')), 0x1A2B3C4Du);
    // D was given no serial, so whatever it reports must not be mistaken for the system drive's.
    EXPECT_NE(machine->Drives().VolumeSerial(IndexOf('D')),
              machine->Drives().VolumeSerial(kSystemDriveIndex));
    // An undeclared letter gives no value rather than a serial of 0.
    EXPECT_FALSE(machine->Drives().VolumeSerial(IndexOf('Q')).has_value());
}

TEST_F(SimMachineTest, AddDriveRefusesATakenOrBadLetter) {
    EXPECT_FALSE(Control().AddDrive('C', {}));
    EXPECT_FALSE(Control().AddDrive('1', {}));
}

// Letters of one enclosure are partitions of one disk: E and F share a signature and a disk number
// and differ only in offset. G is in a second enclosure and must share neither.
TEST_F(SimMachineTest, EnclosureDrivesShareOneSignatureWithTheirOffsets) {
    AddEnclosure(4, {'E', 'F'});
    AddEnclosure(1, {'G'}, {65536});
    auto machine = Open();
    MountedDevices devices;
    // A result of 1 means the table was read.
    EXPECT_EQ(machine->Storage().ReadMountedDevices(devices), 1);
    const uint32_t e = devices.diskSignature[IndexOf('E')];
    // Zero stands for no signature, so a real disk must not have it.
    EXPECT_NE(e, 0u);
    EXPECT_EQ(devices.diskSignature[IndexOf('F')], e);
    EXPECT_NE(devices.diskSignature[IndexOf('G')], e);
    EXPECT_NE(devices.diskSignature[IndexOf('G')], 0u);
    EXPECT_EQ(devices.partitionOffset[IndexOf('E')], 32256u);
    // No offset was given for F, so it only has to lie beyond E's.
    EXPECT_GT(devices.partitionOffset[IndexOf('F')], 32256u);
    EXPECT_EQ(devices.partitionOffset[IndexOf('G')], 65536u);

    const int disk = machine->Storage().GetPhysicalDriveNumber(IndexOf('E'));
    EXPECT_GE(disk, 0);
    EXPECT_EQ(machine->Storage().GetPhysicalDriveNumber(IndexOf('F')), disk);
    EXPECT_NE(machine->Storage().GetPhysicalDriveNumber(IndexOf('G')), disk);
    EXPECT_EQ(machine->Storage().GetPhysicalDriveNumber(IndexOf('Z')), -1);
}

TEST_F(SimMachineTest, OnlyFixedDrivesOnDisksGetASignature) {
    DriveOptions removable;
    removable.type = DriveType::Removable;
    ASSERT_TRUE(Control().AddDrive('R', removable));
    auto machine = Open();
    MountedDevices devices;
    machine->Storage().ReadMountedDevices(devices);
    EXPECT_EQ(devices.diskSignature[IndexOf('R')], 0u);
    EXPECT_EQ(devices.partitionOffset[IndexOf('R')], 0u);
    // A drive on no disk has number -1, the same answer as for an undeclared letter.
    EXPECT_EQ(machine->Storage().GetPhysicalDriveNumber(IndexOf('R')), -1);
}

TEST_F(SimMachineTest, DetachedEnclosureDrivesVanishAndComeBack) {
    AddEnclosure(3, {'E', 'F'});
    auto machine = Open();
    // Created before the detach, so that the change falls within its watch.
    auto watcher = machine->WatchDeviceChanges();
    ASSERT_NE(watcher, nullptr);
    EXPECT_GE(watcher->Fd(), 0);
    EXPECT_TRUE(watcher->ReadEvents().empty());

    // Either letter stands for the whole enclosure: detaching by F also takes E away, and
    // attaching by E below brings F back.
    ASSERT_TRUE(Control().Detach('F'));
    EXPECT_EQ(machine->Drives().LogicalDrives(), 1u << kSystemDriveIndex);
    EXPECT_EQ(machine->Storage().GetPhysicalDriveNumber(IndexOf('E')), -1);
    EXPECT_EQ(machine->Storage().OpenVolume(IndexOf('E')), nullptr);
    // Two drives vanish, but the watcher gives a single event for the change.
    EXPECT_EQ(watcher->Wait(1000), std::vector<DeviceEvent>{DeviceEvent::RemoveComplete});

    ASSERT_TRUE(Control().Attach('E'));
    EXPECT_EQ(watcher->Wait(1000), std::vector<DeviceEvent>{DeviceEvent::Arrival});
    EXPECT_EQ(machine->Drives().Drives().size(), 3u);
    // The Wait above took the only event, so no second Arrival for the other drive is left.
    EXPECT_TRUE(watcher->ReadEvents().empty());
}

TEST_F(SimMachineTest, WatcherSeesADriveAddedByAnotherWriter) {
    auto machine = Open();
    auto watcher = machine->WatchDeviceChanges();
    ASSERT_TRUE(Control().AddDrive('H', {}));
    EXPECT_EQ(watcher->Wait(1000), std::vector<DeviceEvent>{DeviceEvent::Arrival});
}

TEST_F(SimMachineTest, BusTypesFollowTheDisk) {
    AddEnclosure(4, {'E'});
    AddEnclosure(10, {'G'});
    ASSERT_TRUE(Control().AddDrive('N', {}));
    auto machine = Open();
    auto bus = [&](char letter) {
        auto volume = machine->Storage().OpenVolume(IndexOf(letter));
        // The -2 is made up here to tell a missing volume from the -1 that QueryBusType gives for
        // a drive on no disk.
        return volume ? machine->Storage().QueryBusType(*volume) : -2;
    };
    EXPECT_EQ(bus('C'), kBusAta);
    EXPECT_EQ(bus('E'), kBusUsb);
    // An enclosure of family 10 shows up as ATA, unlike family 4, which shows up as USB.
    EXPECT_EQ(bus('G'), kBusAta);
    EXPECT_EQ(bus('N'), -1);  // on no disk
    EXPECT_EQ(bus('Q'), -2);  // no such drive: no volume
}

// A plain TEST, since it needs no machine folder from the fixture.
TEST(SimMachine, OpeningAMissingOrBrokenMachineFails) {
    std::string error;
    EXPECT_EQ(OpenSimMachine("/nonexistent/pv-machine", error), nullptr);
    EXPECT_NE(error.find("machine.txt"), std::string::npos);
}

}  // namespace
}  // namespace pv::sim::testing

namespace pv::sim::testing {
namespace {

// Writers in several threads (each with its own lock descriptor, as separate
// processes have) lose no change, and a reader never meets a half-written file.
TEST_F(SimMachineTest, ConcurrentChangesAreNeitherLostNorSeenHalfWritten) {
    std::atomic<bool> done{false};
    std::atomic<int> unreadable{0};
    // Reads as fast as it can while the writers run, so a file caught halfway through a write
    // would show up as a failed read.
    std::thread reader([&] {
        MachineFolder folder(Dir());
        while (!done.load(std::memory_order_acquire)) {
            std::string error;
            if (!folder.Read(error)) unreadable.fetch_add(1);
        }
    });
    std::vector<std::thread> writers;
    // The 22 letters from D to Y, leaving out C, which the machine already has.
    const std::string letters = "DEFGHIJKLMNOPQRSTUVWXY";
    for (int w = 0; w < 2; ++w) {
        // The loop variable w is captured by value because the thread may run after the loop has
        // moved on. Worker 0 adds D, F, H and worker 1 adds E, G, I, and so on, so the two never
        // ask for the same letter and a refusal cannot be a duplicate.
        writers.emplace_back([&, w] {
            SimControl control(Dir());
            for (std::size_t i = w; i < letters.size(); i += 2)
                EXPECT_TRUE(control.AddDrive(letters[i], {})) << control.LastError();
        });
    }
    // The writers are joined before done is set, so the reader covers their whole run.
    for (auto& t : writers) t.join();
    done.store(true, std::memory_order_release);
    reader.join();
    EXPECT_EQ(unreadable.load(), 0);
    // The 22 added drives and C make 23. If one writer had saved over the other's change, there
    // would be fewer.
    EXPECT_EQ(Control().State()->drives.size(), letters.size() + 1);
}

}  // namespace
}  // namespace pv::sim::testing

namespace pv::sim::testing {
namespace {

// A program that reads its drives on every change must not wake itself up.
TEST_F(SimMachineTest, ReadingTheMachineIsNoChange) {
    auto machine = Open();
    auto watcher = machine->WatchDeviceChanges();
    for (int i = 0; i < 3; ++i) {
        machine->Drives().Drives();
        machine->Drives().VolumeSerial(kSystemDriveIndex);
        MountedDevices devices;
        machine->Storage().ReadMountedDevices(devices);
    }
    // With a timeout of 0, poll returns at once. A result of 0 means that the descriptor has
    // nothing to read after three rounds of queries.
    pollfd p{watcher->Fd(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0);
}

}  // namespace
}  // namespace pv::sim::testing
