#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace pv::test {

// A D-Bus daemon of the test's own, with services mocked on it by
// python3-dbusmock, all taken down with the object. The mocks take the bus
// as their system bus; a test points the program at it with
// DBUS_SYSTEM_BUS_ADDRESS (ScopedSystemBus).
class PrivateBus {
  public:
    static constexpr const char* kPython = "/usr/bin/python3";

    // Whether dbus-daemon and dbusmock are there to be started.
    static bool CanMock() {
        return std::system("command -v dbus-daemon >/dev/null 2>&1") == 0 &&
               std::system("/usr/bin/python3 -c 'import dbusmock' >/dev/null 2>&1") == 0;
    }

    PrivateBus() {
        FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (!out) return;
        char line[512];
        if (std::fgets(line, sizeof line, out)) m_address = Trimmed(line);
        if (std::fgets(line, sizeof line, out)) m_daemon = std::atoi(line);
        pclose(out);
    }
    ~PrivateBus() {
        for (pid_t program : m_programs) Stop(program, true);
        if (m_daemon > 0) Stop(m_daemon, false);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool Running() const { return !m_address.empty() && m_daemon > 0; }
    const std::string& Address() const { return m_address; }

    // Runs dbusmock with a template file and its parameters (JSON) on this
    // bus, its calls logged to logFile when one is named; false when it could
    // not be started.
    bool StartMock(const std::string& templateFile, const std::string& parametersJson,
                   const std::string& logFile = {}) {
        std::vector<std::string> args = {kPython, "-m", "dbusmock", "--system", "--template",
                                         templateFile, "-p", parametersJson};
        if (!logFile.empty()) args.insert(args.end(), {"-l", logFile});
        return StartProgram(std::move(args));
    }

    // Runs a program with this bus as its system bus, its output to
    // /dev/null; false when it could not be started.
    bool StartProgram(std::vector<std::string> args) {
        if (!Running()) return false;
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (!std::string(*e).starts_with("DBUS_SYSTEM_BUS_ADDRESS=")) env.emplace_back(*e);
        env.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + m_address);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&quiet, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&quiet);
        if (spawned != 0) return false;
        m_programs.push_back(pid);
        return true;
    }

    // Whether name has an owner on this bus within timeoutSeconds.
    bool WaitForName(const std::string& name, int timeoutSeconds = 15) const {
        const std::string command = "gdbus wait --address '" + m_address + "' --timeout " +
                                    std::to_string(timeoutSeconds) + " " + name +
                                    " >/dev/null 2>&1";
        return Running() && std::system(command.c_str()) == 0;
    }

  private:
    static std::string Trimmed(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }
    // The daemon forked away from the shell that started it: it is no child
    // of this process and cannot be waited for.
    static void Stop(pid_t pid, bool child) {
        kill(pid, SIGTERM);
        if (child) waitpid(pid, nullptr, 0);
    }

    std::string m_address;
    pid_t m_daemon = -1;
    std::vector<pid_t> m_programs;
};

// The lines of a dbusmock log that hold what, each from what on, in order.
inline std::vector<std::string> MockLogLines(const std::string& logFile, const std::string& what) {
    std::vector<std::string> lines;
    std::ifstream in(logFile);
    for (std::string line; std::getline(in, line);)
        if (const auto at = line.find(what); at != std::string::npos) lines.push_back(line.substr(at));
    return lines;
}

// DBUS_SYSTEM_BUS_ADDRESS for the life of the object.
class ScopedSystemBus {
  public:
    explicit ScopedSystemBus(const std::string& address) {
        if (const char* old = std::getenv(kName)) m_old = old;
        setenv(kName, address.c_str(), 1);
    }
    ~ScopedSystemBus() {
        if (m_old.empty())
            unsetenv(kName);
        else
            setenv(kName, m_old.c_str(), 1);
    }
    ScopedSystemBus(const ScopedSystemBus&) = delete;
    ScopedSystemBus& operator=(const ScopedSystemBus&) = delete;

  private:
    static constexpr const char* kName = "DBUS_SYSTEM_BUS_ADDRESS";
    std::string m_old;
};

}  // namespace pv::test
