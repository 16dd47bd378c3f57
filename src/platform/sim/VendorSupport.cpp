/*
 * Finds the machine folder a vendor library works on and keeps one MachineFolder for it.
 * UpdateLibraryMachine passes through LibraryMachine, which looks up the folder on its first call.
 * The descriptor lookups compare device and inode numbers, so a descriptor is matched however its
 * path was spelled.
 */
#include "platform/sim/VendorSupport.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace pv::sim {

namespace {

std::string Parent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool SameFile(const struct stat& a, const std::string& path) {
    struct stat b {};
    return stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::optional<std::string> MachineDirOfLibrary(const void* addressInLibrary) {
    Dl_info info{};
    if (dladdr(addressInLibrary, &info) != 0 && info.dli_fname && *info.dli_fname) {
        // Parent runs twice: DIR/lib/libX.so gives DIR/lib and then DIR. A bare libX.so gives "."
        // both times.
        const std::string dir = Parent(Parent(info.dli_fname));
        if (access((dir + "/" + MachineFolder::kMachineFile).c_str(), F_OK) == 0) return dir;
    }
    if (const char* env = std::getenv("PRESSVAULT_SIM"); env && *env) return std::string(env);
    return std::nullopt;
}

MachineFolder* LibraryMachine(const void* addressInLibrary) {
    static std::once_flag once;
    static std::unique_ptr<MachineFolder> machine;
    // Once the lookup has run to its end its outcome stays, also when it found no folder; an
    // address passed later is not looked at.
    std::call_once(once, [&] {
        if (auto dir = MachineDirOfLibrary(addressInLibrary))
            machine = std::make_unique<MachineFolder>(*dir);
    });
    return machine.get();
}

bool UpdateLibraryMachine(const void* addressInLibrary, const LibraryChange& change) {
    MachineFolder* machine = LibraryMachine(addressInLibrary);
    if (!machine) return false;
    std::string error;
    return machine->Update(
        [&](MachineState& state, std::vector<std::string>& trace) {
            return change(*machine, state, trace);
        },
        error);
}

int DriveIndexOfFd(const MachineState& state, int fd) {
    struct stat st {};
    // Index 0 is a valid drive, so failure is -1 here, while DiskNumberOfFd uses 0.
    if (fstat(fd, &st) != 0) return -1;
    for (const SimDrive* d : state.PresentDrives()) {
        if (SameFile(st, d->root)) return d->index;
    }
    return -1;
}

int DiskNumberOfFd(const MachineFolder& folder, const MachineState& state, int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return 0;
    for (const SimDisk& d : state.disks) {
        if (SameFile(st, folder.DiskFile(d.number))) return d.number;
    }
    return 0;
}

}  // namespace pv::sim
