#pragma once

#include <memory>
#include <string>

#include "platform/IRunRecordFile.h"
#include "platform/machine/MachineFactory.h"

namespace pv {

// DIR/state/runs.tsv for a simulated machine in DIR, so that tests and the
// demo keep their own records; else $XDG_STATE_HOME/pressvault/runs.tsv,
// by default ~/.local/state/pressvault/runs.tsv.
std::string RunRecordPath(const MachineOptions& options);

std::unique_ptr<IRunRecordFile> OpenRunRecordFile(const std::string& path);

// The system's clock and time zone.
IWallClock& SystemWallClock();

}  // namespace pv
