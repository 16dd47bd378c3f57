#include "platform/machine/RunRecordFile.h"

#include <cstdlib>

#include "platform/linux/LinuxRunRecordFile.h"

namespace pv {

std::string RunRecordPath(const MachineOptions& options) {
    if (const auto simulated = SimulatedMachineDir(options)) return *simulated + "/state/runs.tsv";
    const char* state = std::getenv("XDG_STATE_HOME");
    // Relative values are to be ignored, as the desktop's rules say.
    if (state && state[0] == '/') return std::string(state) + "/pressvault/runs.tsv";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/state/pressvault/runs.tsv";
}

std::unique_ptr<IRunRecordFile> OpenRunRecordFile(const std::string& path) {
    return std::make_unique<linux_platform::LinuxRunRecordFile>(path);
}

IWallClock& SystemWallClock() {
    static linux_platform::LinuxWallClock clock;
    return clock;
}

}  // namespace pv
