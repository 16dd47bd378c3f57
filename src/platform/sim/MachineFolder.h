#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/MachineState.h"

namespace pv::sim {

// The simulated machine's folder, shared by every process that uses it: the
// program, pressvault-sim and the simulated vendor libraries loaded into the
// program. Changes take an exclusive flock on the lock file and replace the
// machine file by a rename, so a reader sees the old state or the new one.
class MachineFolder {
  public:
    static constexpr const char* kMachineFile = "machine.txt";
    static constexpr const char* kTraceFile = "trace.txt";
    static constexpr const char* kLockFile = ".lock";

    // dir is made absolute.
    explicit MachineFolder(const std::string& dir);

    const std::string& Dir() const { return m_dir; }
    std::string PathOf(const std::string& name) const { return m_dir + "/" + name; }
    std::string LibFolder() const { return PathOf("lib"); }
    std::string DiskFile(int number) const;

    // The state; nothing (with the reason) when the file is missing or bad.
    std::optional<MachineState> Read(std::string& error) const;

    // Reads the state under the exclusive lock and lets change edit it and
    // add trace lines; writes the state back when change returns true.
    using Change = std::function<bool(MachineState& state, std::vector<std::string>& trace)>;
    bool Update(const Change& change, std::string& error);

    // Writes a new machine; fails when one exists already.
    bool Create(const MachineState& state, std::string& error);

    bool AppendTrace(const std::vector<std::string>& lines);
    std::vector<std::string> TraceLines() const;
    bool ClearTrace();

  private:
    class Lock;
    std::optional<MachineState> ReadUnlocked(std::string& error) const;
    bool WriteUnlocked(const MachineState& state, std::string& error);
    bool AppendTraceUnlocked(const std::vector<std::string>& lines);

    std::string m_dir;
};

}  // namespace pv::sim
