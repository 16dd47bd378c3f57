/*
 * Holds one of each platform part and lends them out by reference or bare pointer, so none of
 * those may be used after the machine is gone. A device change source is instead handed over to
 * the caller.
 */
#pragma once

#include <memory>

#include "platform/IMachine.h"
#include "platform/linux/LinuxFolderBrowser.h"

namespace pv::linux_platform {

// The real machine: composes the Linux pieces.
class LinuxMachine final : public IMachine {
  public:
    LinuxMachine();
    ~LinuxMachine() override;

    IDriveSource& Drives() override { return *m_drives; }
    IStorage& Storage() override { return *m_storage; }
    ILibraryLoader& Libraries() override { return *m_libraries; }
    IFileSystem& Files() override { return *m_files; }
    IFolderBrowser& Folders() override { return m_folders; }
    std::unique_ptr<IDeviceChangeSource> WatchDeviceChanges() override;
    bool IsSimulated() const override { return false; }
    IDiskEjector* Ejector() override { return m_ejector.get(); }

  private:
    // Declared first, so that it is built before and destroyed after the storage and the ejector,
    // which take a reference to it.
    std::unique_ptr<IDriveSource> m_drives;
    std::unique_ptr<IStorage> m_storage;
    std::unique_ptr<ILibraryLoader> m_libraries;
    std::unique_ptr<IFileSystem> m_files;
    LinuxFolderBrowser m_folders;
    std::unique_ptr<IDiskEjector> m_ejector;
};

}  // namespace pv::linux_platform
