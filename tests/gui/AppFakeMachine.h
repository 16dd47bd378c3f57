/*
 * Stands in for the real machine with fixed answers, apart from a drive list that the test fills
 * in and a few calls that go to the real file system. FakeMachine owns one object for each service
 * and hands out references to them, so they must not be used after it is gone. Storage and
 * libraries answer that nothing is there.
 */
#pragma once

// A machine of plain folders for window tests that need no enclosure.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "platform/IMachine.h"

namespace pv::apptest {

class FolderDrives final : public IDriveSource {
  public:
    // Public so that a test can fill it; Drives() returns a copy, so later changes show only at
    // the next call.
    DriveList drives;
    DriveList Drives() override { return drives; }
    std::optional<uint32_t> VolumeSerial(int index) override {
        // Different for each index and the same on each call: index 4 gives 0x1004, whether or not
        // such a drive is listed.
        return static_cast<uint32_t>(0x1000 + index);
    }
};

class NoStorage final : public IStorage {
  public:
    int ReadMountedDevices(MountedDevices&) override { return 0; }
    int GetPhysicalDriveNumber(int) override { return -1; }
    std::unique_ptr<IDiskHandle> OpenPhysicalDrive(int) override { return nullptr; }
    std::unique_ptr<IVolumeHandle> OpenVolume(int) override { return nullptr; }
    int QueryBusType(IVolumeHandle&) override { return -1; }
    int X507EnumDevice(const char*, int, char*, int) override { return 0; }
    void X507CloseDevice() override {}
};

class NoLibraries final : public ILibraryLoader {
  public:
    void* Find(const std::string&) override { return nullptr; }
    void* Load(const std::string&) override { return nullptr; }
    void* Symbol(void*, const char*) override { return nullptr; }
    void Unload(void*) override {}
};

class PlainFiles final : public IFileSystem {
  public:
    std::optional<FileEntry> Lookup(const std::string& path) override {
        std::error_code ec;
        // Does not follow links, so a link to a folder is reported as a file, and a dangling link
        // still counts as existing.
        auto st = std::filesystem::symlink_status(path, ec);
        if (ec || !std::filesystem::exists(st)) return std::nullopt;
        FileEntry e;
        // Empty if the path ends in a slash.
        e.name = std::filesystem::path(path).filename();
        e.kind = std::filesystem::is_directory(st) ? EntryKind::Folder : EntryKind::File;
        return e;
    }
    bool List(const std::string&, std::vector<FileEntry>&) override { return false; }
    bool CreateDirectory(const std::string& path) override {
        std::error_code ec;
        // False as well when the folder already exists, and parents are not created.
        return std::filesystem::create_directory(path, ec) && !ec;
    }
    bool RemoveDirectory(const std::string& path) override {
        std::error_code ec;
        // Fails on a folder that is not empty, and returns false if nothing was there.
        return std::filesystem::remove(path, ec);
    }
    bool CopyInto(const std::string&, const std::string&, const KeepGoing&) override {
        return false;
    }
    bool Flush(const std::string&) override { return true; }
};

class FakeMachine final : public IMachine {
  public:
    FolderDrives drives;
    NoStorage storage;
    NoLibraries libraries;
    PlainFiles files;
    IDriveSource& Drives() override { return drives; }
    IStorage& Storage() override { return storage; }
    ILibraryLoader& Libraries() override { return libraries; }
    IFileSystem& Files() override { return files; }
    // No watcher, so arrivals and removals are never reported by this machine.
    std::unique_ptr<IDeviceChangeSource> WatchDeviceChanges() override { return nullptr; }
    bool IsSimulated() const override { return true; }
};

}  // namespace pv::apptest
