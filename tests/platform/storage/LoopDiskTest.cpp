// A real disk image with an MBR and two ext4 partitions, attached as a loop
// device and mounted: drives, types, serials, signatures and offsets as the
// storage layer reads them from the running system. Needs root.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/linux/LinuxMachine.h"
#include "platform/linux/LinuxStorage.h"
#include "support/TempFolder.h"

namespace pv::linux_platform {
namespace {

namespace fs = std::filesystem;

// The test expects the volume serial to be the first eight hex digits of the UUID: 1a2b3c4d here
// becomes 0x1A2B3C4D.
constexpr const char* kUuidOne = "1a2b3c4d-1111-4222-8333-444455556666";
constexpr const char* kUuidTwo = "9f8e7d6c-aaaa-4bbb-8ccc-ddddeeeeffff";
// Must stay equal to the label-id in the partition table text that SetUp writes.
constexpr uint32_t kLabelId = 0x1234ABCD;
// The first partition starts at sector 63 and is 65473 sectors long, so 65536 is the first sector
// after it. In bytes that is 65536 * 512 = 33554432.
constexpr uint64_t kSecondStartSector = 65536;

// Returns the status from std::system, which is 0 when the command succeeded. The command's output
// is thrown away, so callers learn nothing but success or failure.
int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// The exit status is not reported: a command that cannot be started or prints nothing gives an
// empty string, which SetUp takes to mean that no loop device was attached. Trailing newlines are
// cut because the result becomes the start of device paths such as the one ending in "p1".
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p)) out += buffer;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// Partition nodes can appear a little after the device is attached, so this looks for the path
// every 100 ms. A count of 50 waits about five seconds before it gives up.
bool WaitForNode(const std::string& path, int tenthsOfASecond) {
    for (int i = 0; i < tenthsOfASecond; ++i) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

class LoopDiskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP leaves SetUp and the test body does not run, but TearDown still does. m_dir
        // is set after the last possible skip, so an empty m_dir tells TearDown that there is
        // nothing to undo.
        if (geteuid() != 0) GTEST_SKIP() << "needs root for loop devices and mounts";
        for (const char* tool : {"losetup", "sfdisk", "mkfs.ext4", "partx"}) {
            if (Shell(std::string("command -v ") + tool) != 0) GTEST_SKIP() << "no " << tool;
        }
        // Mounts made here stay out of every other process's mount table.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            GTEST_SKIP() << "cannot make a mount namespace of its own";
        m_dir = m_folder.Path();
        const std::string image = m_dir + "/disk.img";
        // 96 MiB is 196608 sectors, which is where the second partition ends: 65536 + 131072. A
        // smaller image would not hold the table below.
        ASSERT_EQ(Shell("truncate -s 96M " + image), 0);
        const std::string table =
            "label: dos\nlabel-id: 0x1234abcd\nunit: sectors\n"
            "start=63, size=65473, type=83\n"
            "start=" +
            std::to_string(kSecondStartSector) + ", size=131072, type=83\n";
        // The table must be in the image before losetup attaches it, because -P scans for
        // partitions at that moment.
        ASSERT_EQ(Shell("printf '" + table + "' | sfdisk --no-reread " + image), 0);
        // Another test may take the same free device at the same moment.
        for (int attempt = 0; attempt < 5 && m_loop.empty(); ++attempt) {
            m_loop = Output("losetup -P --find --show " + image + " 2>/dev/null");
            if (m_loop.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        ASSERT_FALSE(m_loop.empty()) << "no free loop device";
        // If the second node has not appeared after about a second, partx is asked to add the
        // partitions. Its result is ignored because the waits on the next line decide.
        if (!WaitForNode(m_loop + "p2", 10)) Shell("partx -a " + m_loop);
        ASSERT_TRUE(WaitForNode(m_loop + "p1", 50) && WaitForNode(m_loop + "p2", 50));
        ASSERT_EQ(Shell("mkfs.ext4 -q -F -U " + std::string(kUuidOne) + " -L PVONE " + m_loop + "p1"),
                  0);
        ASSERT_EQ(Shell("mkfs.ext4 -q -F -U " + std::string(kUuidTwo) + " -L PVTWO " + m_loop + "p2"),
                  0);
        fs::create_directories(m_dir + "/one");
        fs::create_directories(m_dir + "/two");
    }

    void TearDown() override {
        if (m_dir.empty()) return;
        // Results are ignored, since a folder may never have been mounted or the test may have
        // unmounted it already. MNT_DETACH also removes a mount that is still in use, and the loop
        // device is released after both.
        umount2((m_dir + "/one").c_str(), MNT_DETACH);
        umount2((m_dir + "/two").c_str(), MNT_DETACH);
        if (!m_loop.empty()) Shell("losetup -d " + m_loop);
    }

    bool MountBoth() {
        return mount((m_loop + "p1").c_str(), (m_dir + "/one").c_str(), "ext4", 0, nullptr) == 0 &&
               mount((m_loop + "p2").c_str(), (m_dir + "/two").c_str(), "ext4", 0, nullptr) == 0;
    }

    // The root has to match in full, including the trailing slash with which drive roots end.
    std::optional<DriveInfo> DriveAt(IMachine& machine, const std::string& root) {
        for (const DriveInfo& d : machine.Drives().Drives()) {
            if (d.root == root) return d;
        }
        return std::nullopt;
    }

    test::TempFolder m_folder;
    std::string m_dir;
    std::string m_loop;
};

TEST_F(LoopDiskTest, PartitionsOfOneDiskShareItsSignatureAndNumber) {
    LinuxMachine machine;
    // The watcher has to exist before the mounts, or it would have no change to report. The two
    // mounts come back to back and are expected as a single Arrival.
    auto watcher = machine.WatchDeviceChanges();
    ASSERT_NE(watcher, nullptr);
    ASSERT_TRUE(MountBoth());
    EXPECT_EQ(watcher->Wait(2000), std::vector<DeviceEvent>{DeviceEvent::Arrival});

    auto one = DriveAt(machine, m_dir + "/one/");
    auto two = DriveAt(machine, m_dir + "/two/");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->type, DriveType::Fixed);
    EXPECT_EQ(two->type, DriveType::Fixed);
    EXPECT_EQ(one->label, "PVONE");
    EXPECT_EQ(machine.Drives().VolumeSerial(one->index), 0x1A2B3C4Du);
    EXPECT_EQ(machine.Drives().VolumeSerial(two->index), 0x9F8E7D6Cu);

    MountedDevices devices;
    EXPECT_EQ(machine.Storage().ReadMountedDevices(devices), 1);
    EXPECT_EQ(devices.diskSignature[one->index], kLabelId);
    EXPECT_EQ(devices.diskSignature[two->index], kLabelId);
    // 63 * 512 = 32256, the byte offset of the first partition in the image.
    EXPECT_EQ(devices.partitionOffset[one->index], 32256u);
    EXPECT_EQ(devices.partitionOffset[two->index], kSecondStartSector * 512);

    const int number = machine.Storage().GetPhysicalDriveNumber(one->index);
    EXPECT_GE(number, 0);
    EXPECT_EQ(machine.Storage().GetPhysicalDriveNumber(two->index), number);
    auto disk = machine.Storage().OpenPhysicalDrive(number);
    ASSERT_NE(disk, nullptr);
    EXPECT_GE(disk->Fd(), 0);
    // A loop device takes no SCSI commands: the request fails with its error.
    PassThroughRequest request;
    request.cdb = {0xF5, 0x41, 0x50, 0x49, 0x58, 0xF0};
    EXPECT_NE(disk->SendPassThroughIn(14, 100, request), 0u);

    auto volume = machine.Storage().OpenVolume(one->index);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(machine.Storage().QueryBusType(*volume), 0);  // a loop device is on no bus
    char letters[27] = {};
    EXPECT_EQ(machine.Storage().X507EnumDevice("USB\\VID_067B&PID_2507", 1, letters, 27), 0);

    // Without MNT_DETACH the unmount either fails as busy or is complete on return, so the mount
    // is gone before the watcher is asked.
    ASSERT_EQ(umount2((m_dir + "/two").c_str(), 0), 0);
    EXPECT_EQ(watcher->Wait(2000), std::vector<DeviceEvent>{DeviceEvent::RemoveComplete});
    EXPECT_FALSE(DriveAt(machine, m_dir + "/two/"));
}

}  // namespace
}  // namespace pv::linux_platform
