#pragma once

#include <QStringList>
#include <optional>
#include <string>

namespace pv::app {

class CBackupDlg;
class DemoEnclosure;
class InstanceChannel;

// What the command line asks for.
struct CommandLine {
    std::optional<std::string> simulateDir;    // --simulate DIR
    std::optional<std::string> installFolder;  // --install-folder DIR
    bool demo = false;                         // --demo
    bool help = false;
    bool version = false;  // --version
    QString error;

    static CommandLine Parse(const QStringList& args);
};

// The application: one copy per user, the main window for as long as the
// program lives.
class CBackupApp {
  public:
    // Returns the process's exit code.
    int InitInstance(int argc, char** argv);

    // The line that tells a user at a terminal why no window appears; empty
    // when an enclosure is attached.
    [[nodiscard]] static QString StartupNotice(bool devicePresent, bool notificationArea);

    // What a second start of the program, through the channel, brings up:
    // the main window, and the demo's enclosure window when there is one.
    static void ConnectSecondStart(InstanceChannel& channel, CBackupDlg& dlg, DemoEnclosure* demo);
};

}  // namespace pv::app
