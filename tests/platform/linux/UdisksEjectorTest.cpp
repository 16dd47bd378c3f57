// Safe removal through udisks2, against a fake udisks2 (python-dbusmock with
// the template tests/data/dbusmock/udisks2.py) on a bus of the test's own that
// stands for the system bus.
#include "platform/linux/UdisksEjector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <optional>
#include <string>
#include <vector>

#include "support/LoopVolume.h"
#include "support/OpenFileHolder.h"
#include "support/PrivateBus.h"
#include "support/TempFolder.h"

namespace pv::test {
namespace {

constexpr const char* kObjects = "/org/freedesktop/UDisks2/";

// Drive E on /dev/sdb1, mounted at a folder of the test.
class OneDrive : public IDriveSource {
  public:
    OneDrive(std::string root, std::string device) {
        m_drive.index = 4;
        m_drive.root = std::move(root) + "/";
        m_drive.type = DriveType::Fixed;
        m_drive.blockDevice = std::move(device);
    }
    DriveList Drives() override { return {m_drive}; }
    std::optional<uint32_t> VolumeSerial(int) override { return std::nullopt; }

  private:
    DriveInfo m_drive;
};

class UdisksEjectorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!PrivateBus::CanMock()) GTEST_SKIP() << "no dbus-daemon or python3-dbusmock";
        if (!m_bus.Running()) GTEST_SKIP() << "dbus-daemon does not start here";
        MakeFolder(E());
        MakeFolder(temp / "F");
        MakeFolder(temp / "G");
    }

    std::string E() const { return temp / "E"; }

    // The fake with a SanDisk drive sdb holding sdb1 at E, sdb2 at F and sdb3
    // unmounted, and another drive sdc whose sdc1 is at G. blockExtra and
    // driveExtra go into sdb1's and sdb's descriptions.
    bool StartFake(const std::string& blockExtra = "", const std::string& driveExtra = "") {
        const std::string parameters =
            R"({"drives": {"sdb": {"Vendor": "SanDisk", "Model": "Extreme")" + driveExtra +
            R"(}, "sdc": {}}, "blocks": {"/dev/sdb1": {"drive": "sdb", "mountPoints": [")" +
            E() + R"("])" + blockExtra + R"(}, "/dev/sdb2": {"drive": "sdb", "mountPoints": [")" +
            (temp / "F") + R"("]}, "/dev/sdb3": {"drive": "sdb", "mountPoints": []}, )" +
            R"("/dev/sdc1": {"drive": "sdc", "mountPoints": [")" + (temp / "G") + R"("]}}})";
        return m_bus.StartMock(PRESSVAULT_TEST_DATA "/dbusmock/udisks2.py", parameters,
                               Log()) &&
               m_bus.WaitForName("org.freedesktop.UDisks2");
    }

    EjectResult Eject(const std::string& device = "/dev/sdb1") {
        OneDrive drives(E(), device);
        const ScopedSystemBus systemBus(m_bus.Address());
        return linux_platform::UdisksEjector(drives).Eject(E() + "/FilesBackup");
    }

    // "sdb1 Unmount", "sdb PowerOff", ... in the order udisks2 heard them.
    std::vector<std::string> Calls() const {
        std::vector<std::string> calls;
        for (std::string line : MockLogLines(Log(), "call ")) {
            line.erase(0, line.find(kObjects) + std::string(kObjects).size());
            line.erase(0, line.find('/') + 1);  // "block_devices/" or "drives/"
            calls.push_back(line);
        }
        return calls;
    }

    std::string Log() const { return temp / "udisks.log"; }

    TempFolder temp;
    PrivateBus m_bus;
};

TEST_F(UdisksEjectorTest, UnmountsEveryFilesystemOfTheDriveThenPowersItOff) {
    if (!StartFake()) GTEST_SKIP() << "python-dbusmock does not run here";
    const EjectResult result = Eject();
    EXPECT_EQ(result.status, EjectStatus::Ejected) << result.detail;
    EXPECT_EQ(result.disk, "SanDisk Extreme");
    // Not the unmounted sdb3, nothing of the other drive.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"sdb1 Unmount", "sdb2 Unmount", "sdb PowerOff"}));
}

TEST_F(UdisksEjectorTest, BusyDiskNamesTheProgramThatHoldsIt) {
    if (!StartFake(R"(, "busy": "Error unmounting /dev/sdb1: target is busy")"))
        GTEST_SKIP() << "python-dbusmock does not run here";
    WriteFile(E() + "/FilesBackup/notes.txt", "n");
    const OpenFileHolder holder(E() + "/FilesBackup/notes.txt", OpenFileHolder::How::OpenFile);

    const EjectResult result = Eject();

    EXPECT_EQ(result.status, EjectStatus::Busy);
    EXPECT_EQ(result.detail, "Error unmounting /dev/sdb1: target is busy");
    ASSERT_EQ(result.holders.size(), 1u);
    EXPECT_EQ(result.holders[0].pid, holder.Pid());
    EXPECT_EQ(result.holders[0].program, "sleep");
    EXPECT_EQ(result.holders[0].path, E() + "/FilesBackup/notes.txt");
    EXPECT_EQ(Calls(), std::vector<std::string>{"sdb1 Unmount"});  // and no power-off
}

struct RefusalCase {
    const char* name;
    const char* blockExtra;
    const char* driveExtra;
    const char* device;
    EjectStatus status;
    const char* detail;
    std::vector<std::string> calls;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class UdisksRefusals : public UdisksEjectorTest,
                       public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(UdisksRefusals, SayWhatHappened) {
    const RefusalCase& c = GetParam();
    if (!StartFake(c.blockExtra, c.driveExtra)) GTEST_SKIP() << "python-dbusmock does not run here";
    const EjectResult result = Eject(c.device);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.detail, c.detail);
    EXPECT_EQ(Calls(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Linux, UdisksRefusals,
    ::testing::Values(
        RefusalCase{"UnmountRefused", R"(, "refuse": "Not authorized")", "", "/dev/sdb1",
                    EjectStatus::Failed, "Not authorized", {"sdb1 Unmount"}},
        RefusalCase{"PowerOffRefused", "", R"(, "refuse": "The drive is in use")", "/dev/sdb1",
                    EjectStatus::Unmounted, "The drive is in use",
                    {"sdb1 Unmount", "sdb2 Unmount", "sdb PowerOff"}},
        RefusalCase{"CannotPowerOff", "", R"(, "CanPowerOff": false)", "/dev/sdb1",
                    EjectStatus::Unmounted, "udisks2 cannot power this drive off",
                    {"sdb1 Unmount", "sdb2 Unmount"}},
        RefusalCase{"DeviceUdisksDoesNotKnow", "", "", "/dev/sdz1", EjectStatus::NotFound, "",
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UdisksEjectorTest, BlockOnNoDriveIsUnmountedOnly) {
    // A loop device, for one: udisks2 shows it on no drive.
    if (!StartFake(R"(, "drive": "")")) GTEST_SKIP() << "python-dbusmock does not run here";
    const EjectResult result = Eject();
    EXPECT_EQ(result.status, EjectStatus::Unmounted);
    EXPECT_EQ(result.detail, "it is on no drive that can be powered off");
    EXPECT_EQ(Calls(), std::vector<std::string>{"sdb1 Unmount"});
}

TEST_F(UdisksEjectorTest, WithoutUdisksItIsNotAvailable) {
    // The bus is there, nothing owns udisks2's name on it.
    const EjectResult result = Eject();
    EXPECT_EQ(result.status, EjectStatus::NotAvailable);
    EXPECT_FALSE(result.detail.empty());
}

TEST(UdisksEjectorNoBus, WithoutASystemBusItIsNotAvailable) {
    TempFolder temp;
    OneDrive drives(temp.Path(), "/dev/sdb1");
    const ScopedSystemBus systemBus("unix:path=" + (temp / "no-bus"));
    const EjectResult result = linux_platform::UdisksEjector(drives).Eject(temp.Path());
    EXPECT_EQ(result.status, EjectStatus::NotAvailable);
}

bool MountedAt(const std::string& folder) {
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, point;
        fields >> id >> parent >> numbers >> root >> point;
        if (point == folder) return true;
    }
    return false;
}

// Whether udisksd lists a filesystem mounted at folder, within five seconds.
bool UdisksSees(const PrivateBus& bus, const std::string& folder) {
    const std::string command = "gdbus call --address '" + bus.Address() +
                                "' --dest org.freedesktop.UDisks2 --object-path "
                                "/org/freedesktop/UDisks2 --method "
                                "org.freedesktop.DBus.ObjectManager.GetManagedObjects 2>/dev/null";
    for (int i = 0; i < 20; ++i) {
        std::string answer;
        if (FILE* out = popen(command.c_str(), "r")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
                answer.append(buffer, n);
            pclose(out);
        }
        if (answer.find("b'" + folder + "'") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return false;
}

// The real udisksd, on a bus of the test's own, unmounts a real loop volume.
// udisksd learns of block devices from udev; where udev does not run it sees
// none, and the test says so and skips.
TEST(UdisksDaemon, UnmountsARealLoopVolume) {
    constexpr const char* kDaemon = "/usr/libexec/udisks2/udisksd";
    if (geteuid() != 0) GTEST_SKIP() << "a loop volume needs root";
    if (access(kDaemon, X_OK) != 0) GTEST_SKIP() << "udisksd is not installed";
    TempFolder temp;
    MakeFolder(temp / "mnt");
    LoopVolume volume(temp / "disk.img", temp / "mnt", "mkfs.ext4 -q -F");
    if (!volume.Mounted()) GTEST_SKIP() << "cannot mount a loop volume here";
    PrivateBus bus;
    if (!bus.Running()) GTEST_SKIP() << "no dbus-daemon for a bus of the test's own";
    if (!bus.StartProgram({kDaemon}) || !bus.WaitForName("org.freedesktop.UDisks2"))
        GTEST_SKIP() << "udisksd does not start here";
    if (!UdisksSees(bus, temp / "mnt"))
        GTEST_SKIP() << "udisksd sees no filesystem on " << volume.Device()
                     << " (it learns of devices from udev, which does not run here)";

    OneDrive drives(temp / "mnt", volume.Device());
    const ScopedSystemBus systemBus(bus.Address());
    const EjectResult result = linux_platform::UdisksEjector(drives).Eject(temp / "mnt");

    // A loop device is on no drive: unmounted, nothing to power off.
    EXPECT_EQ(result.status, EjectStatus::Unmounted) << result.detail;
    EXPECT_FALSE(MountedAt(temp / "mnt"));
}

}  // namespace
}  // namespace pv::test
