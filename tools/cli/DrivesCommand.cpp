#include <cstdio>

#include "platform/IMachine.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/CliText.h"

namespace pv::cli {
namespace {

const char* TypeName(DriveType type) {
    switch (type) {
        case DriveType::Fixed:
            return "fixed";
        case DriveType::Removable:
            return "removable";
        case DriveType::CdRom:
            return "cdrom";
        case DriveType::Network:
            return "network";
        case DriveType::NoRootDir:
            return "noroot";
        case DriveType::Unknown:
            break;
    }
    return "unknown";
}

// "INDEX<TAB>ROOT<TAB>TYPE<TAB>LABEL<TAB>SERIAL" for each present drive.
int DrivesCommand(CliContext& context, const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "usage: pressvault-cli drives\n");
        return 2;
    }
    IMachine* machine = context.Machine();
    if (!machine) return 1;
    IDriveSource& drives = machine->Drives();
    for (const DriveInfo& d : drives.Drives()) {
        char serial[16] = "-";
        if (const auto s = drives.VolumeSerial(d.index))
            std::snprintf(serial, sizeof serial, "%08X", *s);
        std::printf("%d\t%s\t%s\t%s\t%s\n", d.index, OneLine(d.root).c_str(), TypeName(d.type),
                    OneLine(d.label).c_str(), serial);
    }
    return 0;
}

const CliCommandRegistrar kDrives("drives", &DrivesCommand, "drives");

}  // namespace
}  // namespace pv::cli
