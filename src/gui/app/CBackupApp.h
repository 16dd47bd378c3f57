#pragma once

#include <QStringList>
#include <optional>
#include <string>

namespace pv::app {

// What the command line asks for.
struct CommandLine {
    std::optional<std::string> simulateDir;    // --simulate DIR
    std::optional<std::string> installFolder;  // --install-folder DIR
    bool demo = false;                         // --demo
    bool help = false;
    QString error;

    static CommandLine Parse(const QStringList& args);
};

// The application: one copy per user, the main window for as long as the
// program lives.
class CBackupApp {
  public:
    // Returns the process's exit code.
    int InitInstance(int argc, char** argv);
};

}  // namespace pv::app
