#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/IMachine.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/LinuxFolderBrowser.h"
#include "support/TempFolder.h"

namespace pv::test {

// Drives that are folders below a temporary folder: C (index 2) and E
// (index 4) unless a test declares others.
class TempDriveSource : public IDriveSource {
  public:
    DriveList Drives() override { return m_drives; }
    std::optional<uint32_t> VolumeSerial(int index) override {
        auto found = m_serials.find(index);
        if (found == m_serials.end()) return std::nullopt;
        return found->second;
    }

    void Add(int index, const std::string& root, std::optional<uint32_t> serial) {
        DriveInfo drive;
        drive.index = index;
        drive.root = root.back() == '/' ? root : root + "/";
        drive.type = DriveType::Fixed;
        m_drives.push_back(drive);
        if (serial) m_serials[index] = *serial;
    }
    void SetSerial(int index, uint32_t serial) { m_serials[index] = serial; }

    // Folders the system's table names as mount points with nothing mounted.
    std::vector<std::string> unmountedMountPoints;
    std::optional<std::string> UnmountedMountPointOver(const std::string& path) override {
        for (const std::string& point : unmountedMountPoints)
            if (path == point || path.starts_with(point + "/")) return point;
        return std::nullopt;
    }

  private:
    DriveList m_drives;
    std::map<int, uint32_t> m_serials;
};

class NoStorage : public IStorage {
  public:
    int ReadMountedDevices(MountedDevices&) override { return 0; }
    int GetPhysicalDriveNumber(int) override { return -1; }
    std::unique_ptr<IDiskHandle> OpenPhysicalDrive(int) override { return nullptr; }
    std::unique_ptr<IVolumeHandle> OpenVolume(int) override { return nullptr; }
    int QueryBusType(IVolumeHandle&) override { return -1; }
    int X507EnumDevice(const char*, int, char*, int) override { return 0; }
    void X507CloseDevice() override {}
};

class NoLibraries : public ILibraryLoader {
  public:
    void* Find(const std::string&) override { return nullptr; }
    void* Load(const std::string&) override { return nullptr; }
    void* Symbol(void*, const char*) override { return nullptr; }
    void Unload(void*) override {}
};

// A machine whose drives are temporary folders and whose files go through
// the real copy layer, or through a decorator a test puts in front of it.
class TestMachine : public IMachine {
  public:
    IDriveSource& Drives() override { return drives; }
    IStorage& Storage() override { return storage ? *storage : m_storage; }
    ILibraryLoader& Libraries() override { return m_libraries; }
    IFileSystem& Files() override { return files ? *files : realFiles; }
    IFolderBrowser& Folders() override { return folders; }
    std::unique_ptr<IDeviceChangeSource> WatchDeviceChanges() override { return nullptr; }
    bool IsSimulated() const override { return true; }

    TempDriveSource drives;
    linux_platform::LinuxFileSystem realFiles;
    linux_platform::LinuxFolderBrowser folders;
    IFileSystem* files = nullptr;
    IStorage* storage = nullptr;  // no disks unless a test puts one here
    IDiskEjector* ejector = nullptr;  // none unless a test puts one here
    IDiskEjector* Ejector() override { return ejector; }

  private:
    NoStorage m_storage;
    NoLibraries m_libraries;
};

}  // namespace pv::test
