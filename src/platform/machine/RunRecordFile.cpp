/*
 * Decides where the run records lie and opens them, following the same choice of machine as
 * SimulatedMachineDir.
 */
#include "platform/machine/RunRecordFile.h"

#include "platform/linux/LinuxRunRecordFile.h"
#include "platform/machine/XdgFolder.h"

namespace pv {

std::string RunRecordPath(const MachineOptions& options) {
    if (const auto simulated = SimulatedMachineDir(options)) return *simulated + "/state/runs.tsv";
    return XdgFolder("XDG_STATE_HOME", ".local/state") + "/pressvault/runs.tsv";
}

std::unique_ptr<IRunRecordFile> OpenRunRecordFile(const std::string& path) {
    return std::make_unique<linux_platform::LinuxRunRecordFile>(path);
}

IWallClock& SystemWallClock() {
    // Built at the first call and shared by all callers, so the reference stays valid until the
    // program's static objects are destroyed.
    static linux_platform::LinuxWallClock clock;
    return clock;
}

}  // namespace pv
