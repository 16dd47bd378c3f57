/*
 * Runs a DeviceChangeHandler against a fake machine and checks how it reacts as drives come and
 * go. A test changes the machine, calls StartUp or OnDeviceChange, then reads the present flag and
 * drive tables in the session and the lines in Trace(). The handler learns of a change through
 * such a call. Trace() keeps growing, so tests that look at a single event clear it first.
 */
#include <gtest/gtest.h>

#include "core/devices/DeviceChangeHandler.h"
#include "platform/ChipFamily.h"
#include "support/FakeDevices.h"
#include "support/FakeRunHost.h"

namespace pv::test {
namespace {

// Drive indexes count from A = 0, so kE = 4 is the drive traced as E.
constexpr int kC = 2, kE = 4, kF = 5, kG = 6, kH = 7;

class DeviceChangeHandlerTest : public testing::Test {
  protected:
    void SetUp() override {
        // C sits on NVMe, not ATA, so discovery does not ask it about eSATA and the results here
        // depend on the USB enclosures.
        ResetFakes();
        machine.AddDisk(0xC0FFEE01, {{kC, 1048576}}, 0, kBusNvme);
    }

    void AttachBackupDisk() {
        // E and F are two partitions of disk 1 and the chip reports both letters, so both drives
        // are expected to get number 1.
        machine.AddDisk(0x42, {{kE, 32256}, {kF, 64000}}, 1);
        machine.storage.enclosureLetters[ChipIdentifier(CHIP_067B_2507)] = "EF";
    }
    void DetachBackupDisk() {
        for (int i : {kE, kF}) {
            machine.drives.Remove(i);
            machine.storage.mounted.diskSignature[i] = 0;
            machine.storage.physicalNumber.erase(i);
        }
        machine.storage.enclosureLetters.erase(ChipIdentifier(CHIP_067B_2507));
    }
    // Only the lines about the device state and the drive numbers.
    std::vector<std::string> StateTrace() {
        std::vector<std::string> out;
        // The order of the lines is kept, so tests can check what happens before what.
        for (const std::string& line : Trace())
            if (line.find("Timer") != std::string::npos || line.starts_with("SetDeviceState") ||
                line.starts_with("GetPhysicalDriveNumber"))
                out.push_back(line);
        return out;
    }
    int Present() { return session.run.devicePresent.load(); }

    FakeMachine machine;
    test::FakeRunHost runHost;
    // Members are built in declaration order: the handler takes the session and discovery, which
    // take the machine and libraries, so it has to come after them.
    BackupSession session{machine, runHost};
    VendorLibraries libraries{machine.loader};
    DeviceDiscovery discovery{machine.drives, machine.storage, libraries};
    TracingDeviceHost deviceHost;
    DeviceChangeHandler handler{session, discovery, deviceHost};
};

TEST_F(DeviceChangeHandlerTest, StartUpWithAnEnclosureNumbersItsDrivesAndStartsPolling) {
    AttachBackupDisk();
    EXPECT_EQ(handler.StartUp(), 1);
    EXPECT_EQ(Present(), 1);
    // StartUp fetches the numbers before it starts the timer and sends no SetDeviceState; its
    // return value reports the state.
    EXPECT_EQ(StateTrace(),
              (std::vector<std::string>{"GetPhysicalDriveNumber E", "GetPhysicalDriveNumber F",
                                        "StartPollTimer"}));
    EXPECT_EQ(session.drives.physicalDrive[kE], 1);
    EXPECT_EQ(session.drives.physicalDrive[kF], 1);
}

TEST_F(DeviceChangeHandlerTest, StartUpWithoutEnclosureStartsNothing) {
    EXPECT_EQ(handler.StartUp(), 0);
    EXPECT_EQ(Present(), 0);
    EXPECT_TRUE(StateTrace().empty());
    EXPECT_EQ(session.drives.sourceFilter[kC], 1);
}

TEST_F(DeviceChangeHandlerTest, FirstEnclosureArrivingSwitchesToDevicePresent) {
    ASSERT_EQ(handler.StartUp(), 0);
    AttachBackupDisk();
    Trace().clear();

    EXPECT_TRUE(handler.OnDeviceChange(DeviceEvent::Arrival));
    EXPECT_EQ(Present(), 1);
    // An arrival runs in another order than StartUp: timer, state, then drive numbers.
    EXPECT_EQ(StateTrace(),
              (std::vector<std::string>{"StartPollTimer", "SetDeviceState present",
                                        "GetPhysicalDriveNumber E", "GetPhysicalDriveNumber F"}));
    EXPECT_EQ(session.drives.destFilter[kE], 1);
    EXPECT_EQ(session.drives.sourceFilter[kE], 0);
    EXPECT_EQ(session.drives.physicalDrive[kF], 1);
}

TEST_F(DeviceChangeHandlerTest, AStickArrivingBesideAnEnclosureKeepsTheState) {
    AttachBackupDisk();
    ASSERT_EQ(handler.StartUp(), 1);
    // G belongs to no enclosure, so it becomes a source with number -1. E and F already have
    // numbers, and the empty trace shows they are not asked again.
    machine.drives.Add(kG, DriveType::Removable);
    Trace().clear();

    EXPECT_TRUE(handler.OnDeviceChange(DeviceEvent::Arrival));
    EXPECT_EQ(Present(), 1);
    EXPECT_TRUE(StateTrace().empty());
    EXPECT_EQ(session.drives.sourceFilter[kG], 1);
    EXPECT_EQ(session.drives.physicalDrive[kG], -1);
}

TEST_F(DeviceChangeHandlerTest, RemovingTheOnlyEnclosureSwitchesToNoDevice) {
    AttachBackupDisk();
    ASSERT_EQ(handler.StartUp(), 1);
    DetachBackupDisk();
    Trace().clear();

    EXPECT_TRUE(handler.OnDeviceChange(DeviceEvent::RemoveComplete));
    EXPECT_EQ(Present(), 0);
    EXPECT_EQ(StateTrace(), (std::vector<std::string>{"StopPollTimer", "SetDeviceState none"}));
    EXPECT_EQ(session.drives.physicalDrive[kE], -1);
    EXPECT_EQ(session.drives.physicalDrive[kF], -1);
    EXPECT_EQ(session.drives.destFilter[kE], 0);
}

TEST_F(DeviceChangeHandlerTest, RemovalLeavingAnotherEnclosureKeepsTheState) {
    AttachBackupDisk();
    // H sits behind a second chip on disk 2, so discovery still finds an enclosure once E and F
    // are gone.
    machine.AddDisk(0x77, {{kH, 32256}}, 2);
    machine.storage.enclosureLetters[ChipIdentifier(CHIP_152D_2338)] = "H";
    ASSERT_EQ(handler.StartUp(), 1);
    DetachBackupDisk();
    Trace().clear();

    EXPECT_TRUE(handler.OnDeviceChange(DeviceEvent::RemoveComplete));
    EXPECT_EQ(Present(), 1);
    EXPECT_TRUE(StateTrace().empty());
    EXPECT_EQ(session.drives.physicalDrive[kE], -1);
    EXPECT_EQ(session.drives.physicalDrive[kH], 2);
}

// An arrival that finds nothing, and a removal that still finds an enclosure,
// do not switch; both still bring the tables and numbers up to date.
TEST_F(DeviceChangeHandlerTest, OnlyTheTwoTransitionsSwitchTheState) {
    // StartUp is not called here, so the flag still has its initial 0.
    EXPECT_TRUE(handler.OnDeviceChange(DeviceEvent::Arrival));
    EXPECT_EQ(Present(), 0);
    AttachBackupDisk();
    EXPECT_TRUE(handler.OnDeviceChange(DeviceEvent::RemoveComplete));
    EXPECT_EQ(Present(), 0);
    EXPECT_EQ(StateTrace(),
              (std::vector<std::string>{"GetPhysicalDriveNumber E", "GetPhysicalDriveNumber F"}));
    EXPECT_EQ(session.drives.isBackupDrive[kE], 1);
}

TEST_F(DeviceChangeHandlerTest, OtherEventsAreIgnored) {
    AttachBackupDisk();
    // The empty trace shows that discovery did not run, since it would have traced its
    // X507EnumDevice calls.
    EXPECT_FALSE(handler.OnDeviceChange(static_cast<DeviceEvent>(0x8001)));
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(session.drives.isBackupDrive[kE], 0);
}

// A backup drive on a disk without a signature keeps its number from one
// device event to the next, so its button stays readable.
TEST_F(DeviceChangeHandlerTest, BackupDriveWithoutSignatureKeepsItsNumber) {
    // Add records no signature, so nothing but the drive itself can tie E to number 3.
    machine.drives.Add(kE, DriveType::Removable);
    machine.storage.physicalNumber[kE] = 3;
    machine.storage.enclosureLetters[ChipIdentifier(CHIP_0402_5627)] = "E";
    ASSERT_EQ(handler.StartUp(), 1);
    ASSERT_EQ(session.drives.physicalDrive[kE], 3);
    for (DeviceEvent event :
         {DeviceEvent::Arrival, DeviceEvent::RemoveComplete, DeviceEvent::Arrival}) {
        handler.OnDeviceChange(event);
        EXPECT_EQ(session.drives.physicalDrive[kE], 3);
    }
}

TEST_F(DeviceChangeHandlerTest, ABackupDriveWhoseNumberWasNotFoundIsAskedAgain) {
    AttachBackupDisk();
    // F stays among the enclosure's letters but its lookup now fails, which leaves -1.
    machine.storage.physicalNumber.erase(kF);
    ASSERT_EQ(handler.StartUp(), 1);
    ASSERT_EQ(session.drives.physicalDrive[kF], -1);
    machine.storage.physicalNumber[kF] = 1;
    Trace().clear();
    handler.OnDeviceChange(DeviceEvent::Arrival);
    // A number of -1 is asked for again at the next event; E already holds 1 and is skipped.
    EXPECT_EQ(StateTrace(), (std::vector<std::string>{"GetPhysicalDriveNumber F"}));
    EXPECT_EQ(session.drives.physicalDrive[kF], 1);
}

}  // namespace
}  // namespace pv::test
