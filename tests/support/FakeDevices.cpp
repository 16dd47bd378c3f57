/*
 * Plays the drives, disks, volumes and vendor libraries from tables in memory, so device code can
 * run without hardware. FakeMachine::AddDisk fills the tables, FakeStorage hands out handles from
 * them, and a disk handle answers pass-through requests from its disk's queue. FakeLoader gives
 * out the fake vendor functions as symbols, and these answer from one shared VendorState. Calls
 * are noted in one shared trace, whose order a test can compare. Trace and VendorState last for
 * the whole process, so ResetFakes has to run before a test that counts on a fresh start.
 */
#include "support/FakeDevices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/VendorApi.h"

namespace pv::test {

std::vector<std::string>& Trace() {
    static std::vector<std::string> trace;
    return trace;
}

void TraceLine(std::string line) { Trace().push_back(std::move(line)); }

// Bytes 0xF5, 0x41 become "F5 41": the space goes before each byte but the first. The buffer holds
// just a space, two digits and the terminator.
std::string Hex(const uint8_t* bytes, std::size_t n) {
    std::string out;
    char buf[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        out += buf;
    }
    return out;
}

VendorState& Vendor() {
    static VendorState state;
    return state;
}

// Clears only the shared state. Tables and load counts kept in FakeStorage and FakeLoader objects
// live and die with those objects.
void ResetFakes() {
    Trace().clear();
    Vendor() = VendorState{};
}

namespace {

std::string Letter(int index) { return std::string(1, DriveLetter(index)); }

// Refers to the FakeDisk in the storage's table instead of copying it, so answers queued after
// opening are still seen, and the table entry must outlive the handle.
class FakeDiskHandle : public IDiskHandle {
  public:
    FakeDiskHandle(int number, FakeDisk& disk) : m_number(number), m_disk(disk) {
        TraceLine("open disk " + std::to_string(number));
    }
    ~FakeDiskHandle() override { TraceLine("close disk " + std::to_string(m_number)); }
    int Fd() const override { return m_disk.fd; }

    unsigned SendPassThroughIn(uint32_t length, uint32_t timeout,
                               PassThroughRequest& request) override {
        // The trace shows 14 CDB bytes here and 12 for OUT, whatever the request holds beyond
        // them.
        TraceLine("IN " + Hex(request.cdb.data(), 14) + " len=" + std::to_string(length) +
                  " t=" + std::to_string(timeout));
        return Answer(request);
    }
    unsigned SendPassThroughOut(uint32_t length, uint32_t timeout, PassThroughRequest& request,
                                const uint8_t* data) override {
        TraceLine("OUT " + Hex(request.cdb.data(), 12) + " len=" + std::to_string(length) +
                  " t=" + std::to_string(timeout) + " data=" + Hex(data, length));
        return Answer(request);
    }

  private:
    unsigned Answer(PassThroughRequest& request) {
        if (m_disk.answers.empty()) return 5;  // the device rejects it
        // Copied before the pop, which destroys the queue's front element.
        DiskAnswer answer = m_disk.answers.front();
        m_disk.answers.pop_front();
        // Copies as many bytes as the answer holds, without regard to the length asked for, so an
        // answer must fit in request.data. Bytes beyond it keep their old value, and a failing
        // answer's data is copied too.
        std::copy(answer.data.begin(), answer.data.end(), request.data.begin());
        return answer.result;
    }

    int m_number;
    FakeDisk& m_disk;
};

class FakeVolume : public IVolumeHandle {
  public:
    explicit FakeVolume(int index) : m_index(index) { TraceLine("open volume " + Letter(index)); }
    ~FakeVolume() override { TraceLine("close volume " + Letter(m_index)); }
    // The descriptor carries the drive index: drive 4 gives 204. FakeJMIdentifyFirmware takes 200
    // off again for the trace, and VendorState's firmware table is keyed by the full number.
    int Fd() const override { return 200 + m_index; }
    int Index() const { return m_index; }

  private:
    int m_index;
};

// The vendor entry points.
extern "C" {
int FakeX507GetGPIO(int letter, unsigned char* state) {
    TraceLine(std::string("X507GetGPIO ") + static_cast<char>(letter));
    *state = Vendor().gpioState;
    return Vendor().gpioStatus;
}
int FakeJMIdentifyFirmware(int volumeFd, int one, int* id, int* extra) {
    TraceLine("JMIdentifyFirmware " + Letter(volumeFd - 200) + " " + std::to_string(one));
    *extra = 0;
    auto it = Vendor().firmware.find(volumeFd);
    // A volume with no firmware entry reports id 0 and result 0.
    if (it == Vendor().firmware.end()) {
        *id = 0;
        return 0;
    }
    *id = it->second.id;
    return it->second.result;
}
int FakeJMButtonControl(int diskFd, int one, unsigned char* pressed) {
    TraceLine("JMButtonControl fd=" + std::to_string(diskFd) + " " + std::to_string(one));
    *pressed = Vendor().pressed;
    return 1;
}
int FakeGetDriveList(char*, int size) {
    TraceLine("GetDriveList " + std::to_string(size));
    return 0;
}
int FakeGetUsbIdList(char* ids, int max) {
    TraceLine("GetUsbIdList " + std::to_string(max));
    const auto& devices = Vendor().jmDevices;
    const int n = std::min<int>(devices.size(), max);
    // Each id has a slot of 64 bytes, so the third starts at byte 128. At most 63 characters are
    // copied and the slot's last byte is left as the caller had it.
    for (int i = 0; i < n; ++i) std::strncpy(ids + 64 * i, devices[i].id.c_str(), 63);
    return n;
}
// Finds the device by the text of its id. The pointer leads into the shared list, so it holds only
// until that list changes.
VendorState::JmDevice* JmDevice(const char* id) {
    for (auto& d : Vendor().jmDevices)
        if (d.id == id) return &d;
    return nullptr;
}
int FakeJMGetButtonLayout(const char* id, unsigned char* record, int size) {
    TraceLine(std::string("JMGetButtonLayout ") + id + " " + std::to_string(size));
    VendorState::JmDevice* d = JmDevice(id);
    if (!d) return 0;
    // Byte 2 is the only one written. For an unknown id the record stays untouched and the result
    // is 0.
    record[2] = d->layoutByte2;
    return d->layoutResult;
}
int FakeJMGetButtonStatus(const char* id, unsigned char* record, int size) {
    TraceLine(std::string("JMGetButtonStatus ") + id + " " + std::to_string(size));
    VendorState::JmDevice* d = JmDevice(id);
    if (!d) return 0;
    record[2] = d->statusByte2;
    return d->statusResult;
}
int FakeATACBExecuteEx(void) {
    TraceLine("ATACBExecuteEx");
    return 0;
}
long FakeEnumDeviceHandle(void* match, int one, int j) {
    // Reads four characters at offset 0 and four at offset 12, so match must point to at least 16
    // bytes.
    const char* m = static_cast<const char*>(match);
    TraceLine("EnumDeviceHandle " + std::string(m, 4) + "/" + std::string(m + 12, 4) + " " +
              std::to_string(one) + " " + std::to_string(j));
    // The handle is 1000 plus the position: two states give 1000 and 1001, and j = 2 gives -1,
    // which ends a count upwards. FakeSet_Get_GPIO_Index takes the 1000 off to find the state.
    if (j < 0 || j >= static_cast<int>(Vendor().spStates.size())) return -1;
    return 1000 + j;
}
int FakeSet_Get_GPIO_Index(int a, int b, unsigned char* state, long handle) {
    TraceLine("Set_Get_GPIO_Index " + std::to_string(a) + " " + std::to_string(b) + " " +
              std::to_string(handle));
    *state = Vendor().spStates.at(handle - 1000);
    return 1;
}
void FakeCloseDevice(void) { TraceLine("CloseDevice"); }
}

// Turns a function pointer into the void* that a symbol lookup returns, as dlsym does on POSIX
// systems.
template <class Fn>
void* Ptr(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

}  // namespace

void FakeDriveSource::Add(int index, DriveType type) {
    // Adding an index again replaces the old drive, so an index is listed once. The sort below
    // keeps the list in index order whatever the order of the calls.
    Remove(index);
    DriveInfo d;
    d.index = index;
    // Index 4 gives "/media/e/"; the system drive is the root folder.
    d.root = index == kSystemDriveIndex ? "/" : "/media/" + std::string(1, 'a' + index) + "/";
    d.type = type;
    drives.push_back(d);
    std::sort(drives.begin(), drives.end(),
              [](const DriveInfo& a, const DriveInfo& b) { return a.index < b.index; });
}

void FakeDriveSource::Remove(int index) {
    std::erase_if(drives, [index](const DriveInfo& d) { return d.index == index; });
}

int FakeStorage::ReadMountedDevices(MountedDevices& out) {
    out = mounted;
    return 1;
}

int FakeStorage::GetPhysicalDriveNumber(int driveIndex) {
    TraceLine("GetPhysicalDriveNumber " + Letter(driveIndex));
    auto it = physicalNumber.find(driveIndex);
    return it == physicalNumber.end() ? -1 : it->second;
}

std::unique_ptr<IDiskHandle> FakeStorage::OpenPhysicalDrive(int number) {
    auto it = disks.find(number);
    if (it == disks.end()) {
        TraceLine("open disk " + std::to_string(number) + " failed");
        return nullptr;
    }
    return std::make_unique<FakeDiskHandle>(number, it->second);
}

std::unique_ptr<IVolumeHandle> FakeStorage::OpenVolume(int driveIndex) {
    // A drive without a bus type cannot be opened. QueryBusType relies on this: its lookup throws
    // for an index that is not in the table, and its cast accepts only volumes made here.
    if (!busType.count(driveIndex)) return nullptr;
    return std::make_unique<FakeVolume>(driveIndex);
}

int FakeStorage::QueryBusType(IVolumeHandle& volume) {
    return busType.at(static_cast<FakeVolume&>(volume).Index());
}

int FakeStorage::X507EnumDevice(const char* identifier, int one, char* letters, int size) {
    TraceLine(std::string("X507EnumDevice ") + identifier + " " + std::to_string(one) + " " +
              std::to_string(size));
    // An unknown identifier gets an empty entry and so yields no letters. With "EFG" and size 2,
    // "EF" is copied and 2 returned; no terminator is added.
    const std::string& found = enclosureLetters[identifier];
    const int n = std::min<int>(found.size(), size);
    std::memcpy(letters, found.data(), n);
    return n;
}

void FakeStorage::X507CloseDevice() { TraceLine("X507CloseDevice"); }

FakeLoader::FakeLoader() {
    available[vendor::kPLx507] = {{"X507GetGPIO", Ptr(&FakeX507GetGPIO)}};
    available[vendor::kJMESata] = {{"JMIdentifyFirmware", Ptr(&FakeJMIdentifyFirmware)},
                                   {"JMButtonControl", Ptr(&FakeJMButtonControl)}};
    available[vendor::kJMUsbDll] = {{"GetDriveList", Ptr(&FakeGetDriveList)},
                                    {"GetUsbIdList", Ptr(&FakeGetUsbIdList)},
                                    {"JMGetButtonLayout", Ptr(&FakeJMGetButtonLayout)},
                                    {"JMGetButtonStatus", Ptr(&FakeJMGetButtonStatus)},
                                    {"ATACBExecuteEx", Ptr(&FakeATACBExecuteEx)}};
    available[vendor::kSp216] = {{"EnumDeviceHandle", Ptr(&FakeEnumDeviceHandle)},
                                 {"Set_Get_GPIO_Index", Ptr(&FakeSet_Get_GPIO_Index)},
                                 {"CloseDevice", Ptr(&FakeCloseDevice)}};
}

// A library handle is the address of its entry in available.
void* FakeLoader::Find(const std::string& fileName) {
    // Being available is not enough: a library is found only between Load and Unload.
    if (!m_loaded[fileName]) return nullptr;
    auto it = available.find(fileName);
    return it == available.end() ? nullptr : &it->second;
}

void* FakeLoader::Load(const std::string& fileName) {
    auto it = available.find(fileName);
    if (it == available.end()) {
        TraceLine("load " + fileName + " failed");
        return nullptr;
    }
    TraceLine("load " + fileName);
    // Counts every successful load, repeated ones too. Unload does not count down: one call marks
    // the library as not loaded, however often it was loaded.
    ++loads[fileName];
    m_loaded[fileName] = true;
    return &it->second;
}

void* FakeLoader::Symbol(void* library, const char* name) {
    // The cast is unchecked, so library must be a handle that Load or Find returned.
    auto& symbols = *static_cast<std::map<std::string, void*>*>(library);
    auto it = symbols.find(name);
    return it == symbols.end() ? nullptr : it->second;
}

void FakeLoader::Unload(void* library) {
    // The handle carries no name, so the entry is found by its address. An unknown handle changes
    // nothing.
    for (auto& [name, symbols] : available)
        if (&symbols == library) {
            TraceLine("unload " + name);
            m_loaded[name] = false;
        }
}

// Puts each partition, given as drive index and offset, on one disk. Partitions 4 and 5 on disk 1
// both get physical number 1, and that disk's descriptor is 101.
void FakeMachine::AddDisk(uint32_t signature,
                          const std::vector<std::pair<int, uint64_t>>& partitions, int diskNumber,
                          int bus) {
    for (const auto& [index, offset] : partitions) {
        drives.Add(index);
        storage.mounted.diskSignature[index] = signature;
        storage.mounted.partitionOffset[index] = offset;
        storage.busType[index] = bus;
        storage.physicalNumber[index] = diskNumber;
    }
    // Creates the disk's entry when missing, which lets OpenPhysicalDrive succeed. Answers already
    // queued on an existing entry stay.
    storage.disks[diskNumber].fd = 100 + diskNumber;
}

}  // namespace pv::test
