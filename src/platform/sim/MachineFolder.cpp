/*
 * Keeps the simulated machine in a folder that several processes read and change at once. Public
 * methods that touch the files take a Lock first, shared for reading and exclusive for changing,
 * and the methods ending in Unlocked do the work for a caller that holds it. The state passes
 * through ParseMachineFile and FormatMachineFile, and the trace is a plain text file beside it
 * with one entry per line.
 */
#include "platform/sim/MachineFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/sim/MachineFile.h"

namespace pv::sim {

namespace {

// "sim/" in the working directory "/home/u" becomes "/home/u/sim", and an empty dir becomes the
// working directory itself. Fixing the path now keeps a later chdir from moving the folder. The
// root "/" keeps its slash.
std::string Absolute(const std::string& dir) {
    std::string out = dir;
    if (out.empty() || out.front() != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd)) out = std::string(cwd) + "/" + out;
    }
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

bool ReadWhole(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return !in.bad();
}

// write may take only part of the text, so the loop goes on from where it stopped. A signal that
// interrupts it before any byte is written leads to another try.
bool WriteWhole(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// flock on the lock file; one open file description per lock, so threads of
// one process exclude each other as processes do.
class MachineFolder::Lock {
  public:
    Lock(const MachineFolder& folder, int operation) {
        // Opened for reading only: closing it must not look like a change of
        // the folder to its watchers.
        m_fd = open(folder.PathOf(kLockFile).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0) return;
        // Waits until the lock is granted, and waits again after a signal. Any other error closes
        // the file, so Held() reports the failure through m_fd being -1.
        while (flock(m_fd, operation) != 0) {
            if (errno != EINTR) {
                close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~Lock() {
        // Closing the descriptor releases the flock with it.
        if (m_fd >= 0) close(m_fd);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    bool Held() const { return m_fd >= 0; }

  private:
    int m_fd = -1;
};

MachineFolder::MachineFolder(const std::string& dir) : m_dir(Absolute(dir)) {}

std::string MachineFolder::DiskFile(int number) const {
    return PathOf("disks/" + std::to_string(number));
}

std::optional<MachineState> MachineFolder::Read(std::string& error) const {
    Lock lock(*this, LOCK_SH);
    if (!lock.Held()) {
        error = "cannot read " + PathOf(kMachineFile) + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return ReadUnlocked(error);
}

// The caller must hold the lock already. Taking another one here would open the lock file anew,
// and under Update's exclusive lock that second flock would wait for the first without end.
std::optional<MachineState> MachineFolder::ReadUnlocked(std::string& error) const {
    const std::string path = PathOf(kMachineFile);
    std::string text;
    if (!ReadWhole(path, text)) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::string why;
    auto state = ParseMachineFile(text, m_dir, why);
    if (!state) {
        error = path + ": " + why;
        return std::nullopt;
    }
    return state;
}

bool MachineFolder::WriteUnlocked(const MachineState& state, std::string& error) {
    const std::string path = PathOf(kMachineFile);
    // In the same folder as the target, so the rename stays within one file system and replaces
    // the old file in one step.
    const std::string temporary = path + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + temporary + ": " + std::strerror(errno);
        return false;
    }
    const bool written = WriteWhole(fd, FormatMachineFile(state));
    // close comes first so that the descriptor is released even after a failed write. The rename
    // is reached only when the full text was written and closed; otherwise the old machine file
    // stays in place and the temporary one is removed.
    if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Reading, changing and writing happen under one exclusive lock, so no other process's update is
// lost in between. change must not call this folder's locking methods, which would wait for the
// lock held here. Its trace lines are added even when it returns false, but not when writing the
// state fails.
bool MachineFolder::Update(const Change& change, std::string& error) {
    Lock lock(*this, LOCK_EX);
    if (!lock.Held()) {
        error = "cannot lock " + PathOf(kLockFile) + ": " + std::strerror(errno);
        return false;
    }
    auto state = ReadUnlocked(error);
    if (!state) return false;
    std::vector<std::string> trace;
    if (change(*state, trace) && !WriteUnlocked(*state, error)) return false;
    AppendTraceUnlocked(trace);
    return true;
}

bool MachineFolder::Create(const MachineState& state, std::string& error) {
    Lock lock(*this, LOCK_EX);
    if (!lock.Held()) {
        error = "cannot lock " + PathOf(kLockFile) + ": " + std::strerror(errno);
        return false;
    }
    // Tested under the same lock as the write, so of two processes creating a machine at once, the
    // second finds the first one's file.
    if (access(PathOf(kMachineFile).c_str(), F_OK) == 0) {
        error = m_dir + " holds a machine already";
        return false;
    }
    return WriteUnlocked(state, error);
}

bool MachineFolder::AppendTrace(const std::vector<std::string>& lines) {
    Lock lock(*this, LOCK_EX);
    return lock.Held() && AppendTraceUnlocked(lines);
}

bool MachineFolder::AppendTraceUnlocked(const std::vector<std::string>& lines) {
    // Returns before opening, so an update without trace lines does not create or touch the trace
    // file.
    if (lines.empty()) return true;
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    const int fd =
        open(PathOf(kTraceFile).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = WriteWhole(fd, text);
    return close(fd) == 0 && written;
}

std::vector<std::string> MachineFolder::TraceLines() const {
    Lock lock(*this, LOCK_SH);
    std::vector<std::string> lines;
    std::ifstream in(PathOf(kTraceFile));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool MachineFolder::ClearTrace() {
    Lock lock(*this, LOCK_EX);
    if (!lock.Held()) return false;
    const int fd = open(PathOf(kTraceFile).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd >= 0 && close(fd) == 0;
}

}  // namespace pv::sim
