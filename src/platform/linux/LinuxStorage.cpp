/*
 * Answers storage questions by tracing a drive's block device to the disk that sysfs lists, which
 * is then numbered, opened, or asked for its bus type and USB identity. The number from
 * GetPhysicalDriveNumber is the disk's packed device number, which OpenPhysicalDrive takes apart
 * again. Handles own their descriptors and close them when destroyed, and a disk handle sends its
 * pass-through commands with SG_IO. The drive source is held by reference and has to outlive the
 * storage.
 */
#include "platform/linux/LinuxStorage.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "platform/linux/LinuxParts.h"
#include "platform/linux/SgIoRequest.h"
#include "platform/linux/SysfsBlock.h"

namespace pv::linux_platform {

namespace {

// The minor takes the low 12 bits of a drive number, which leaves 31 - 12 = 19 bits for the major
// before the sign bit.
constexpr unsigned kMinorBits = 12;
constexpr std::size_t kSignatureOffset = 440;
// The command length goes by direction alone, whatever command the request holds.
constexpr uint8_t kCdbLengthIn = 14;
constexpr uint8_t kCdbLengthOut = 12;

class FdHandle {
  public:
    // Takes ownership of the descriptor; a negative one is accepted and means that nothing is
    // open.
    explicit FdHandle(int fd) : m_fd(fd) {}
    ~FdHandle() {
        if (m_fd >= 0) close(m_fd);
    }
    // A copy would close the same descriptor a second time, perhaps after the number went to
    // another file.
    FdHandle(const FdHandle&) = delete;
    FdHandle& operator=(const FdHandle&) = delete;
    int Get() const { return m_fd; }

  private:
    int m_fd;
};

class LinuxDiskHandle final : public IDiskHandle {
  public:
    explicit LinuxDiskHandle(int fd) : m_fd(fd) {}

    int Fd() const override { return m_fd.Get(); }

    unsigned SendPassThroughIn(uint32_t length, uint32_t timeoutSeconds,
                               PassThroughRequest& request) override {
        // The answer lands in request.data, so a greater length would let the kernel write past
        // its end.
        if (length > request.data.size()) return EINVAL;
        return Send(DataDirection::In, kCdbLengthIn, request, request.data.data(), length,
                    timeoutSeconds);
    }

    unsigned SendPassThroughOut(uint32_t length, uint32_t timeoutSeconds,
                                PassThroughRequest& request, const uint8_t* data) override {
        // A command without data may come with a null pointer.
        if (length > 0 && !data) return EINVAL;
        // The kernel only reads a data-out buffer.
        return Send(DataDirection::Out, kCdbLengthOut, request, const_cast<uint8_t*>(data), length,
                    timeoutSeconds);
    }

  private:
    unsigned Send(DataDirection direction, uint8_t cdbLength, PassThroughRequest& request,
                  uint8_t* data, uint32_t length, uint32_t timeoutSeconds) {
        // The kernel works on these buffers through bare pointers, so request and data must stay
        // alive until the ioctl returns.
        SgIoBuffers buffers{request.cdb.data(),
                            cdbLength,
                            data,
                            length,
                            request.sense.data(),
                            static_cast<uint8_t>(request.sense.size())};
        sg_io_hdr_t header = BuildSgIoRequest(direction, buffers, timeoutSeconds);
        int result;
        do {
            result = ioctl(m_fd.Get(), SG_IO, &header);
        } while (result < 0 && errno == EINTR);
        // errno means something only after a failed call; otherwise it may hold an old error, so 0
        // is passed.
        return SgIoResult(result, result < 0 ? errno : 0, header);
    }

    FdHandle m_fd;
};

class LinuxVolumeHandle final : public IVolumeHandle {
  public:
    explicit LinuxVolumeHandle(int fd) : m_fd(fd) {}
    int Fd() const override { return m_fd.Get(); }

  private:
    FdHandle m_fd;
};

int OpenReadWrite(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting, for instance on a generic node that another process
    // holds exclusively.
    return open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

class LinuxStorage final : public IStorage {
  public:
    LinuxStorage(IDriveSource& drives, const StorageFiles& files)
        : m_drives(drives), m_files(files), m_sysfs(files.sysfs) {}

    // Works in two passes, because signatures can be told apart only once all the disks are known.
    // Slots without a usable drive keep their default values.
    int ReadMountedDevices(MountedDevices& out) override {
        out = MountedDevices{};
        // Keyed by device number, so that several partitions of one disk add it once and get the
        // same signature.
        std::map<std::pair<unsigned, unsigned>, SysfsDisk> disks;
        std::array<std::optional<std::pair<unsigned, unsigned>>, kDriveSlots> diskOf{};
        for (const DriveInfo& d : m_drives.Drives()) {
            if (d.type != DriveType::Fixed || d.index < 0 || d.index >= kDriveSlots) continue;
            auto device = DeviceOf(d);
            if (!device) continue;
            diskOf[d.index] = {device->disk.major, device->disk.minor};
            disks.emplace(*diskOf[d.index], device->disk);
            // sysfs counts in 512-byte sectors whatever the disk's own sector size: a start of
            // 2048 gives 1048576 bytes.
            out.partitionOffset[d.index] = device->isPartition ? device->startSector * 512 : 0;
        }
        const auto signatures = DiskSignatures(disks);
        for (int i = 0; i < kDriveSlots; ++i) {
            // The lookup cannot fail: each number in diskOf was also put into disks, and
            // DiskSignatures returns an entry for each of those.
            if (diskOf[i]) out.diskSignature[i] = signatures.at(*diskOf[i]);
        }
        return 1;
    }

    int GetPhysicalDriveNumber(int driveIndex) override {
        auto device = DeviceOfIndex(driveIndex);
        if (!device) return -1;
        return EncodeDiskNumber(device->disk.major, device->disk.minor);
    }

    std::unique_ptr<IDiskHandle> OpenPhysicalDrive(int number) override {
        unsigned major = 0, minor = 0;
        if (!DecodeDiskNumber(number, major, minor)) return nullptr;
        auto device = m_sysfs.ByNumber(major, minor);
        // A partition's number is refused, so that the handle stands for a whole disk.
        if (!device || device->isPartition) return nullptr;
        // The SCSI generic node takes vendor commands from whoever may write
        // to it; the disk node only from privileged users.
        const std::string sg = m_sysfs.ScsiGenericName(device->disk);
        int fd = sg.empty() ? -1 : OpenReadWrite(m_files.deviceRoot + "/dev/" + sg);
        // Reached both when the disk has no generic node and when that node could not be opened.
        if (fd < 0) fd = OpenReadWrite(m_files.deviceRoot + "/dev/" + device->disk.name);
        if (fd < 0) return nullptr;
        return std::make_unique<LinuxDiskHandle>(fd);
    }

    std::unique_ptr<IVolumeHandle> OpenVolume(int driveIndex) override {
        for (const DriveInfo& d : m_drives.Drives()) {
            if (d.index != driveIndex || d.blockDevice.empty()) continue;
            const int fd = OpenReadWrite(m_files.deviceRoot + d.blockDevice);
            // The first drive with this index decides; a failed open does not move on to another.
            if (fd < 0) return nullptr;
            return std::make_unique<LinuxVolumeHandle>(fd);
        }
        return nullptr;
    }

    int QueryBusType(IVolumeHandle& volume) override {
        struct stat st {};
        // st_rdev names a disk only when the descriptor is a block device.
        if (fstat(volume.Fd(), &st) != 0 || !S_ISBLK(st.st_mode)) return -1;
        auto device = m_sysfs.ByNumber(major(st.st_rdev), minor(st.st_rdev));
        if (!device) return -1;
        return m_sysfs.BusType(device->disk);
    }

    // Fills letters with the drives on matching USB devices and returns how many there are,
    // without a terminating zero. Two mounted partitions of one stick give two letters. A size of
    // zero or less gives 0.
    int X507EnumDevice(const char* identifier, int, char* letters, int size) override {
        auto wanted = identifier ? ParseUsbIdentifier(identifier) : std::nullopt;
        if (!wanted || !letters) return 0;
        int count = 0;
        for (const DriveInfo& d : m_drives.Drives()) {
            if (count >= size) break;
            auto device = DeviceOf(d);
            auto usb = device ? m_sysfs.UsbIdentity(device->disk) : std::nullopt;
            if (usb && usb->vendor == wanted->vendor && usb->product == wanted->product)
                letters[count++] = DriveLetter(d.index);
        }
        return count;
    }

    void X507CloseDevice() override {}

  private:
    // Looks the device up by number when its node is a block device, and otherwise by name, which
    // also works in a fixture tree of plain files.
    std::optional<SysfsBlockDevice> DeviceOf(const DriveInfo& d) const {
        if (d.blockDevice.empty()) return std::nullopt;
        struct stat st {};
        if (stat((m_files.deviceRoot + d.blockDevice).c_str(), &st) == 0 && S_ISBLK(st.st_mode))
            return m_sysfs.ByNumber(major(st.st_rdev), minor(st.st_rdev));
        // A LUKS or LVM volume is mounted by its name in /dev/mapper, a link
        // to the node that sysfs knows.
        std::error_code error;
        const std::filesystem::path node =
            std::filesystem::canonical(m_files.deviceRoot + d.blockDevice, error);
        // When the path cannot be resolved its last part serves as the name: /dev/sda1 gives sda1.
        return m_sysfs.ByName(
            (error ? std::filesystem::path(d.blockDevice) : node).filename().string());
    }

    std::optional<SysfsBlockDevice> DeviceOfIndex(int driveIndex) const {
        for (const DriveInfo& d : m_drives.Drives()) {
            if (d.index == driveIndex) return DeviceOf(d);
        }
        return std::nullopt;
    }

    // Drives share a disk when their signatures match, so two disks must never
    // share one. Bytes 440-443 repeat on cloned disks and hold boot code, the
    // same on every disk, where a filesystem fills the whole disk; disks whose
    // sectors agree there are told apart by their ids from sysfs, and where
    // those agree too (enclosures of one make reporting one serial), by their
    // place in the device tree.
    std::map<std::pair<unsigned, unsigned>, uint32_t> DiskSignatures(
        const std::map<std::pair<unsigned, unsigned>, SysfsDisk>& disks) const {
        std::map<std::pair<unsigned, unsigned>, uint32_t> signatures;
        for (const auto& [number, disk] : disks) signatures[number] = DiskSignature(disk);
        const std::function<uint32_t(const SysfsDisk&)> apart[] = {
            [this](const SysfsDisk& disk) { return m_sysfs.StableDiskId(disk); },
            [](const SysfsDisk& disk) { return NonZeroHash32(disk.path); }};
        for (const auto& tellApart : apart) {
            std::map<uint32_t, int> uses;
            // Counted before the round changes anything, so every disk holding a shared value gets
            // a new one, not all but the last. With signatures 7, 7 and 9, both sevens are
            // replaced; if their new values agree, the second round replaces them again.
            for (const auto& entry : signatures) ++uses[entry.second];
            for (const auto& [number, disk] : disks)
                if (uses[signatures[number]] > 1) signatures[number] = tellApart(disk);
        }
        return signatures;
    }

    uint32_t DiskSignature(const SysfsDisk& disk) const {
        FdHandle fd(open((m_files.deviceRoot + "/dev/" + disk.name).c_str(), O_RDONLY | O_CLOEXEC));
        uint8_t sector[512] = {};
        const ssize_t n = fd.Get() < 0 ? -1 : pread(fd.Get(), sector, sizeof sector, 0);
        const uint32_t signature = n > 0 ? MbrSignature(sector, static_cast<std::size_t>(n)) : 0;
        // 0 stands for no signature, so an unreadable disk, a short read and four zero bytes all
        // fall back to the sysfs id.
        return signature != 0 ? signature : m_sysfs.StableDiskId(disk);
    }

    IDriveSource& m_drives;
    const StorageFiles m_files;
    const SysfsBlock m_sysfs;
};

}  // namespace

int EncodeDiskNumber(unsigned major, unsigned minor) {
    // Major 8 and minor 16 give 8 * 4096 + 16 = 32784. A minor above 4095 would spill into the
    // major's bits, and a major above 524287 into the sign bit.
    if (minor >= (1u << kMinorBits) || major >= (1u << (31 - kMinorBits))) return -1;
    return static_cast<int>((major << kMinorBits) | minor);
}

bool DecodeDiskNumber(int number, unsigned& major, unsigned& minor) {
    // Refuses the -1 of a failed encoding and leaves major and minor untouched.
    if (number < 0) return false;
    major = static_cast<unsigned>(number) >> kMinorBits;
    minor = static_cast<unsigned>(number) & ((1u << kMinorBits) - 1);
    return true;
}

uint32_t MbrSignature(const uint8_t* sector, std::size_t size) {
    if (size < kSignatureOffset + 4) return 0;
    const uint8_t* p = sector + kSignatureOffset;
    // Widened before shifting, since a top byte of 0x80 or more would overflow a signed int. Bytes
    // 78 56 34 12 give 0x12345678.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::unique_ptr<IStorage> CreateLinuxStorage(IDriveSource& drives, const StorageFiles& files) {
    return std::make_unique<LinuxStorage>(drives, files);
}

std::unique_ptr<IStorage> CreateLinuxStorage(IDriveSource& drives) {
    return CreateLinuxStorage(drives, StorageFiles{});
}

}  // namespace pv::linux_platform
