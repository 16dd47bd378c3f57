#include <cinttypes>
#include <cstdio>
#include <string>

#include "core/devices/DeviceDiscovery.h"
#include "core/devices/VendorLibraries.h"
#include "tools/cli/CliCommand.h"

namespace pv::cli {
namespace {

std::string RootOf(const DriveList& drives, int index) {
    for (const DriveInfo& d : drives)
        if (d.index == index) return d.root;
    return {};
}

void PrintTable(const DriveTable& table, const DriveList& drives) {
    for (int i = 0; i < kDriveSlots; ++i) {
        const std::string root = RootOf(drives, i);
        if (root.empty() && table.chipFamily[i] == 0) continue;
        std::printf("%d\t%s\t%d\t%d\t%08" PRIX32 "\t%" PRIu64 "\t%d\t%d\t%d\n", i, root.c_str(),
                    table.chipFamily[i], table.isBackupDrive[i], table.diskSignature[i],
                    table.partitionOffset[i], table.physicalDrive[i], table.destFilter[i],
                    table.sourceFilter[i]);
    }
    std::printf("keyDriveCount\t%d\n", table.keyDriveCount);
    std::printf("keyDrives\t%d,%d,%d,%d,%d\n", table.keyDrives[0], table.keyDrives[1],
                table.keyDrives[2], table.keyDrives[3], table.keyDrives[4]);
    std::printf("defaultDestination\t%s\n", table.defaultDestination.c_str());
}

// Discovery as the program runs it at start-up, drive numbers included.
int DevicesCommand(CliContext& context, const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "usage: pressvault-cli devices\n");
        return 2;
    }
    IMachine* machine = context.Machine();
    if (!machine) return 2;
    VendorLibraries libraries(machine->Libraries());
    DeviceDiscovery discovery(machine->Drives(), machine->Storage(), libraries);
    DriveTable table;
    const int found = discovery.DiscoverDevices(table);
    const DriveList drives = machine->Drives().Drives();
    if (found == 1) {
        uint32_t present = 0;
        for (const DriveInfo& d : drives) present |= 1u << d.index;
        FetchPhysicalDriveNumbers(table, present, machine->Storage());
    }
    PrintTable(table, drives);
    return found == 1 ? 0 : 1;
}

const CliCommandRegistrar kDevices("devices", &DevicesCommand, "devices");

}  // namespace
}  // namespace pv::cli
