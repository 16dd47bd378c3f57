#pragma once

#include <string>
#include <vector>

namespace pv {

// A program that holds something on a disk open, so that it cannot be
// unmounted.
struct DiskHolder {
    int pid = 0;
    std::string program;  // its command name
    std::string path;     // what it holds open there
};

enum class EjectStatus {
    Ejected,       // unmounted and powered off: it can be unplugged
    Unmounted,     // unmounted, but not powered off (the reason in detail)
    Busy,          // a file or folder on it is open
    NotAvailable,  // nothing on this machine can eject disks (no udisks2)
    NotFound,      // no disk that can be ejected holds the path
    Failed,        // refused for another reason (detail: the reason given)
};

struct EjectResult {
    EjectStatus status = EjectStatus::Failed;
    std::string disk;                 // the disk in the user's words ("SanDisk Extreme")
    std::string detail;               // the service's own words, when it gave any
    std::vector<DiskHolder> holders;  // Busy: who holds what open, as far as can be seen
};

// Safe removal of a disk: every filesystem of the disk unmounted, then the
// disk powered off. Blocks until done; call it off the window's thread.
class IDiskEjector {
  public:
    virtual ~IDiskEjector() = default;

    // Ejects the disk that holds path, with all of its filesystems.
    [[nodiscard]] virtual EjectResult Eject(const std::string& path) = 0;
};

}  // namespace pv
