#pragma once

// A machine of fakes for the device logic: drives, disks that answer
// pass-through commands from a script, vendor libraries as plain C functions,
// and one trace of everything the code under test asked, in order.

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/devices/IDeviceHost.h"
#include "platform/IMachine.h"

namespace pv::test {

// Every request and vendor call, one line each.
std::vector<std::string>& Trace();
void TraceLine(std::string line);
std::string Hex(const uint8_t* bytes, std::size_t n);

// One answer of a disk to the next pass-through command.
struct DiskAnswer {
    unsigned result = 0;  // 0 = sent
    std::vector<uint8_t> data;
};

struct FakeDisk {
    std::deque<DiskAnswer> answers;  // an empty queue rejects every command
    int fd = 100;
};

// The state the fake vendor libraries answer from.
struct VendorState {
    // libPLx507
    int gpioStatus = 0;
    unsigned char gpioState = 0;
    // libJMESata, by volume descriptor
    struct Firmware {
        int result = 1;
        int id = 0;
    };
    std::map<int, Firmware> firmware;
    unsigned char pressed = 0;
    // libJMUsbDll
    struct JmDevice {
        std::string id;
        int layoutResult = 1;
        unsigned char layoutByte2 = 1;
        int statusResult = 1;
        unsigned char statusByte2 = 0;
    };
    std::vector<JmDevice> jmDevices;
    // libsp216: one pin state per device, read twice when non-zero
    std::vector<unsigned char> spStates;
};
VendorState& Vendor();

class FakeDriveSource : public IDriveSource {
  public:
    DriveList drives;
    DriveList Drives() override { return drives; }
    std::optional<uint32_t> VolumeSerial(int) override { return std::nullopt; }
    void Add(int index, DriveType type = DriveType::Fixed);
    void Remove(int index);
};

class FakeStorage : public IStorage {
  public:
    MountedDevices mounted;
    std::map<std::string, std::string> enclosureLetters;  // identifier -> letters
    std::map<int, int> busType;                           // drive index -> bus
    std::map<int, int> physicalNumber;                    // drive index -> disk number
    std::map<int, FakeDisk> disks;                        // disk number -> disk

    int ReadMountedDevices(MountedDevices& out) override;
    int GetPhysicalDriveNumber(int driveIndex) override;
    std::unique_ptr<IDiskHandle> OpenPhysicalDrive(int number) override;
    std::unique_ptr<IVolumeHandle> OpenVolume(int driveIndex) override;
    int QueryBusType(IVolumeHandle& volume) override;
    int X507EnumDevice(const char* identifier, int one, char* letters, int size) override;
    void X507CloseDevice() override;
};

// Libraries by file name; each entry point is a plain C function of the fake.
class FakeLoader : public ILibraryLoader {
  public:
    FakeLoader();
    std::map<std::string, std::map<std::string, void*>> available;
    std::map<std::string, int> loads;  // how often each library was loaded

    void* Find(const std::string& fileName) override;
    void* Load(const std::string& fileName) override;
    void* Symbol(void* library, const char* name) override;
    void Unload(void* library) override;

    void Remove(const std::string& fileName) { available.erase(fileName); }
    void RemoveSymbol(const std::string& fileName, const std::string& symbol) {
        available[fileName].erase(symbol);
    }

  private:
    std::map<std::string, bool> m_loaded;
};

class NoFileSystem : public IFileSystem {
  public:
    std::optional<FileEntry> Lookup(const std::string&) override { return std::nullopt; }
    bool List(const std::string&, std::vector<FileEntry>&) override { return false; }
    bool CreateDirectory(const std::string&) override { return false; }
    bool RemoveDirectory(const std::string&) override { return false; }
    bool CopyInto(const std::string&, const std::string&, const KeepGoing&) override {
        return false;
    }
    bool Flush(const std::string&) override { return false; }
};

class NoFolders : public IFolderBrowser {
  public:
    bool ListFolder(const std::string&, const FolderVisitor&) const override { return false; }
    std::optional<uint32_t> ReadAttributes(const std::string&) const override {
        return std::nullopt;
    }
    std::unique_ptr<IFolderWatcher> CreateWatcher(bool, Report, Ended) override { return nullptr; }
};

class FakeMachine : public IMachine {
  public:
    FakeDriveSource drives;
    FakeStorage storage;
    FakeLoader loader;
    NoFileSystem files;
    NoFolders folders;

    IDriveSource& Drives() override { return drives; }
    IStorage& Storage() override { return storage; }
    ILibraryLoader& Libraries() override { return loader; }
    IFileSystem& Files() override { return files; }
    IFolderBrowser& Folders() override { return folders; }
    std::unique_ptr<IDeviceChangeSource> WatchDeviceChanges() override { return nullptr; }
    bool IsSimulated() const override { return true; }

    // One enclosure disk: its drives with their offsets, all on one signature.
    void AddDisk(uint32_t signature, const std::vector<std::pair<int, uint64_t>>& partitions,
                 int diskNumber, int bus = kBusUsb);
};

// Timer and state calls go to the trace, so their order around the vendor
// calls shows.
class TracingDeviceHost : public IDeviceHost {
  public:
    void StopPollTimer() override { TraceLine("StopPollTimer"); }
    void StartPollTimer() override { TraceLine("StartPollTimer"); }
    void SetDeviceState(bool present) override {
        TraceLine(present ? "SetDeviceState present" : "SetDeviceState none");
    }
};

// Clears the trace and the vendor state for each test.
void ResetFakes();

}  // namespace pv::test
