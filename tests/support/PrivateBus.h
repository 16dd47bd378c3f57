#pragma once

// A D-Bus daemon of the test's own, and python-dbusmock services on it, so
// that tests play the desktop's services without touching the machine's
// buses. Both end with their objects.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pv::test {

class PrivateBus {
  public:
    PrivateBus() {
        FILE* out =
            popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        if (!out) return;
        char line[512];
        if (std::fgets(line, sizeof line, out)) m_address = Trimmed(line);
        if (std::fgets(line, sizeof line, out)) m_pid = std::atol(line);
        pclose(out);
    }
    ~PrivateBus() {
        if (m_pid > 0) kill(static_cast<pid_t>(m_pid), SIGTERM);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when no dbus-daemon could be started.
    const std::string& Address() const { return m_address; }

    // Whether name has an owner on the bus within timeoutSeconds.
    bool WaitForName(const std::string& name, int timeoutSeconds = 15) const {
        const std::string command = "gdbus wait --address '" + m_address + "' --timeout " +
                                    std::to_string(timeoutSeconds) + " " + name +
                                    " >/dev/null 2>&1";
        return !m_address.empty() && std::system(command.c_str()) == 0;
    }

  private:
    static std::string Trimmed(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }

    std::string m_address;
    long m_pid = 0;
};

enum class BusKind { System, Session };

// A program that serves name on the bus as its system bus (BusKind::System)
// or session bus, until the object goes.
class BusProgram {
  public:
    BusProgram(const PrivateBus& bus, BusKind kind, const std::string& name,
               std::vector<std::string> args) {
        if (bus.Address().empty() || access(args[0].c_str(), X_OK) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            setenv(kind == BusKind::System ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS",
                   bus.Address().c_str(), 1);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            const int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            execv(argv[0], argv.data());
            _exit(127);
        }
        m_ready = m_pid > 0 && bus.WaitForName(name);
    }
    ~BusProgram() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    BusProgram(const BusProgram&) = delete;
    BusProgram& operator=(const BusProgram&) = delete;

    // False when the program could not be started or never took its name.
    bool Ready() const { return m_ready; }

  private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

// A python-dbusmock service started from a template (a name of dbusmock's
// own or a file) with JSON parameters; its log of calls in logFile.
class DbusMock : public BusProgram {
  public:
    DbusMock(const PrivateBus& bus, BusKind kind, const std::string& name,
             const std::string& templateName, const std::string& parameters,
             const std::string& logFile)
        : BusProgram(bus, kind, name, Args(kind, templateName, parameters, logFile)),
          m_logFile(logFile) {}

    // The lines of the log from what on, in order, for those that hold it.
    std::vector<std::string> LogLines(const std::string& what) const {
        std::vector<std::string> lines;
        std::ifstream in(m_logFile);
        for (std::string line; std::getline(in, line);)
            if (line.find(what) != std::string::npos) lines.push_back(line.substr(line.find(what)));
        return lines;
    }

  private:
    static std::vector<std::string> Args(BusKind kind, const std::string& templateName,
                                         const std::string& parameters,
                                         const std::string& logFile) {
        std::vector<std::string> args{"/usr/bin/python3", "-m", "dbusmock",
                                      kind == BusKind::System ? "--system" : "--session",
                                      "-t", templateName, "-l", logFile};
        if (!parameters.empty()) args.insert(args.end(), {"-p", parameters});
        return args;
    }

    std::string m_logFile;
};

}  // namespace pv::test
