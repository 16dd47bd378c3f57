/*
 * Lists the machine's drives on stdout, one line each and without a header.
 */
#include <cstdio>

#include "core/texts/TabField.h"
#include "platform/IMachine.h"
#include "platform/sim/MachineFile.h"
#include "tools/cli/CliCommand.h"

namespace pv::cli {
namespace {

const CommandHelp kHelp{"drives",
                        "Prints INDEX, ROOT, TYPE, LABEL and SERIAL of each drive, tab-separated."};

// "INDEX<TAB>ROOT<TAB>TYPE<TAB>LABEL<TAB>SERIAL" for each present drive.
int DrivesCommand(CliContext& context, const std::vector<std::string>& args) {
    ArgumentParser parser;
    if (const auto exit = ParseCommand(parser, args, kHelp)) return *exit;
    IMachine* machine = context.Machine();
    if (!machine) return 1;
    IDriveSource& drives = machine->Drives();
    for (const DriveInfo& d : drives.Drives()) {
        // The serial is asked for by drive index and may be absent; "-" then fills the column, so
        // that each line keeps five fields.
        const auto serial = drives.VolumeSerial(d.index);
        // The temporary strings behind these c_str() calls live until the whole printf statement
        // ends.
        std::printf("%d\t%s\t%s\t%s\t%s\n", d.index, EscapeField(d.root).c_str(),
                    sim::DriveTypeName(d.type), EscapeField(d.label).c_str(),
                    serial ? sim::Hex32(*serial).c_str() : "-");
    }
    return 0;
}

const CliCommandRegistrar kDrives("drives", &DrivesCommand, kHelp);

}  // namespace
}  // namespace pv::cli
