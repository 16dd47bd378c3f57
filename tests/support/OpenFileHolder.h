#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace pv::test {

// Another program ("sleep") that holds a file open, or works in a folder,
// until the object goes: what keeps a disk from being unmounted.
class OpenFileHolder {
  public:
    enum class How { OpenFile, WorkingFolder };

    OpenFileHolder(const std::string& path, How how) {
        int ready[2];
        if (pipe(ready) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            const bool held = how == How::OpenFile
                                  ? dup2(open(path.c_str(), O_RDONLY), STDIN_FILENO) == STDIN_FILENO
                                  : chdir(path.c_str()) == 0;
            if (!held) _exit(1);
            // Says so once the descriptor is in place, then becomes "sleep".
            fcntl(ready[1], F_SETFD, FD_CLOEXEC);
            execlp("sleep", "sleep", "300", static_cast<char*>(nullptr));
            _exit(1);
        }
        close(ready[1]);
        char byte = 0;
        // The pipe closes when exec succeeds (or the child ends).
        while (m_pid > 0 && read(ready[0], &byte, 1) > 0) {
        }
        close(ready[0]);
    }
    ~OpenFileHolder() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    OpenFileHolder(const OpenFileHolder&) = delete;
    OpenFileHolder& operator=(const OpenFileHolder&) = delete;

    pid_t Pid() const { return m_pid; }

  private:
    pid_t m_pid = -1;
};

}  // namespace pv::test
