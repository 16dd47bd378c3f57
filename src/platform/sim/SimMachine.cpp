#include "platform/sim/SimMachine.h"

#include "platform/linux/LinuxFolderBrowser.h"
#include "platform/linux/LinuxParts.h"
#include "platform/sim/MachineFolder.h"
#include "platform/sim/SimDeviceWatcher.h"
#include "platform/sim/SimDriveSource.h"
#include "platform/sim/SimEjector.h"
#include "platform/sim/SimStorage.h"

namespace pv::sim {

namespace {

// The simulated machine: drives, disks and enclosures from the machine
// folder; vendor libraries from its lib folder or the program's own; real
// files in the drive folders.
class SimMachine final : public IMachine {
  public:
    explicit SimMachine(const std::string& dir)
        : m_folder(dir),
          m_drives(m_folder),
          m_storage(m_folder),
          m_libraries(linux_platform::CreateLibraryLoader(
              {m_folder.LibFolder(), linux_platform::ProgramLibraryFolder()})),
          m_files(linux_platform::CreateLinuxFileSystem()),
          m_ejector(dir) {}

    IDriveSource& Drives() override { return m_drives; }
    IStorage& Storage() override { return m_storage; }
    ILibraryLoader& Libraries() override { return *m_libraries; }
    IFileSystem& Files() override { return *m_files; }
    // The drives are real folders, so the tree browses them as on the real
    // machine.
    IFolderBrowser& Folders() override { return m_folders; }
    std::unique_ptr<IDeviceChangeSource> WatchDeviceChanges() override {
        return CreateSimDeviceWatcher(m_folder, m_drives);
    }
    bool IsSimulated() const override { return true; }
    IDiskEjector* Ejector() override { return &m_ejector; }

    const MachineFolder& Folder() const { return m_folder; }

  private:
    MachineFolder m_folder;
    SimDriveSource m_drives;
    SimStorage m_storage;
    std::unique_ptr<ILibraryLoader> m_libraries;
    std::unique_ptr<IFileSystem> m_files;
    linux_platform::LinuxFolderBrowser m_folders;
    SimEjector m_ejector;
};

}  // namespace

std::unique_ptr<IMachine> OpenSimMachine(const std::string& dir, std::string& error) {
    auto machine = std::make_unique<SimMachine>(dir);
    if (!machine->Folder().Read(error)) return nullptr;
    return machine;
}

std::unique_ptr<IMachine> OpenSimMachine(const std::string& dir) {
    std::string error;
    return OpenSimMachine(dir, error);
}

}  // namespace pv::sim
