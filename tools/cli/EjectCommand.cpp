#include <cstdio>

#include "core/devices/BackupDiskEject.h"
#include "core/job/JobFile.h"
#include "core/job/RunState.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/CliText.h"
#include "tools/cli/TerminalRunHost.h"

namespace pv::cli {
namespace {

constexpr const char* kUsage = "eject [FOLDER]";

// Safe removal of the backup disk, the one that holds FOLDER or else the
// saved job's target. A run in another process holds the disk open, which
// refuses the eject and names that process.
int EjectCommand(CliContext& context, const std::vector<std::string>& args) {
    if (args.size() > 1 || (!args.empty() && args[0].starts_with("-"))) return PrintUsage(kUsage);
    IMachine* machine = context.Machine();
    if (!machine) return 2;
    std::optional<std::string> path;
    if (!args.empty())
        path = args[0];
    else
        path = ReadJobTarget(context.Texts().InstallFolder());
    if (!path) {
        std::fprintf(stderr, "pressvault-cli: no job is saved; name a folder on the disk to eject\n");
        return 2;
    }
    const RunState noRun;
    const EjectMessage message = EjectBackupDisk(*machine, noRun, *path);
    TerminalRunHost terminal;
    terminal.ShowMessage(kEjectCaption, message.text, message.icon);
    return message.ejected ? 0 : 1;
}

const CliCommandRegistrar kEject("eject", &EjectCommand, kUsage);

}  // namespace
}  // namespace pv::cli
