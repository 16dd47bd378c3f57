#pragma once

#include <memory>
#include <utility>

#include "platform/IMachine.h"

namespace pv::test {

// Another machine in everything but its copy layer, which a test puts in
// front of the machine's own: Files is a decorator built on it, as
// MachineWithFiles<FailingFileSystem>(std::move(machine), INT_MAX).
template <class FileLayer>
class MachineWithFiles : public IMachine {
  public:
    template <class... Args>
    explicit MachineWithFiles(std::unique_ptr<IMachine> machine, Args&&... args)
        : inner(std::move(machine)), files(inner->Files(), std::forward<Args>(args)...) {}

    IDriveSource& Drives() override { return inner->Drives(); }
    IStorage& Storage() override { return inner->Storage(); }
    ILibraryLoader& Libraries() override { return inner->Libraries(); }
    IFileSystem& Files() override { return files; }
    IFolderBrowser& Folders() override { return inner->Folders(); }
    std::unique_ptr<IDeviceChangeSource> WatchDeviceChanges() override {
        return inner->WatchDeviceChanges();
    }
    bool IsSimulated() const override { return inner->IsSimulated(); }

    std::unique_ptr<IMachine> inner;
    FileLayer files;
};

}  // namespace pv::test
