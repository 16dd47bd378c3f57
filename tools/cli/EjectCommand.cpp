#include "core/devices/BackupDiskEject.h"
#include "core/job/JobFile.h"
#include "core/job/RunState.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/TerminalRunHost.h"

namespace pv::cli {
namespace {

const CommandHelp kHelp{"eject [FOLDER]",
                        "Ejects the backup disk (the one that holds FOLDER, else the saved job's "
                        "target): unmounts its filesystems and powers it off."};

// Safe removal of the backup disk, the one that holds FOLDER or else the
// saved job's target. A run in another process holds the disk open, which
// refuses the eject and names that process.
int EjectCommand(CliContext& context, const std::vector<std::string>& args) {
    std::vector<std::string> folders;
    ArgumentParser parser;
    parser.Positionals(folders);
    if (const auto exit = ParseCommand(parser, args, kHelp)) return *exit;
    if (folders.size() > 1) return BadArguments(kHelp, "unexpected argument " + Quoted(folders[1]));
    IMachine* machine = context.Machine();
    if (!machine) return 1;
    const std::optional<std::string> path =
        folders.empty() ? ReadJobTarget(context.Texts().InstallFolder()) : folders[0];
    if (!path) return BadArguments(kHelp, "no job is saved: name a folder on the disk to eject");
    const RunState noRun;
    const EjectMessage message = EjectBackupDisk(*machine, noRun, *path);
    TerminalRunHost terminal;
    terminal.ShowMessage(kEjectCaption, message.text, message.icon);
    return message.ejected ? 0 : 1;
}

const CliCommandRegistrar kEject("eject", &EjectCommand, kHelp);

}  // namespace
}  // namespace pv::cli
