/*
 * Prints what device discovery finds, as tab-separated text on stdout. DevicesCommand lets
 * DeviceDiscovery fill a DriveTable, has the physical drive numbers added when discovery returns
 * 1, then passes the table and the machine's drive list to PrintTable. The table is indexed by
 * drive index, and the drive list supplies the roots to go with it.
 */
#include <cinttypes>
#include <cstdio>
#include <string>

#include "core/devices/DeviceDiscovery.h"
#include "core/devices/VendorLibraries.h"
#include "tools/cli/CliCommand.h"

namespace pv::cli {
namespace {

// An index that no listed drive has gives an empty string, which PrintTable takes as "no drive in
// this slot".
std::string RootOf(const DriveList& drives, int index) {
    for (const DriveInfo& d : drives)
        if (d.index == index) return d.root;
    return {};
}

const CommandHelp kHelp{
    "devices",
    "Finds the supported enclosures as the window does at start-up and prints the drive table.",
    "Prints a header, a line per drive, then keyDriveCount, keyDrives, defaultDestination\n"
    "and backupDrives (the number of drives in supported enclosures).\n"};

int BackupDrives(const DriveTable& table) {
    int count = 0;
    for (int i = 0; i < kDriveSlots; ++i)
        if (table.isBackupDrive[i]) ++count;
    return count;
}

void PrintTable(const DriveTable& table, const DriveList& drives) {
    std::printf("INDEX\tROOT\tFAMILY\tBACKUP\tSIGNATURE\tOFFSET\tPHYSICAL\tDEST\tSOURCE\n");
    for (int i = 0; i < kDriveSlots; ++i) {
        const std::string root = RootOf(drives, i);
        // A slot is left out only when it has neither a root nor a chip family; one with a family
        // but no listed drive still prints, with ROOT empty.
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
    std::printf("backupDrives\t%d\n", BackupDrives(table));
}

// Discovery as the program runs it at start-up, drive numbers included.
// Finding no enclosure is an answer, not a failure.
int DevicesCommand(CliContext& context, const std::vector<std::string>& args) {
    ArgumentParser parser;
    if (const auto exit = ParseCommand(parser, args, kHelp)) return *exit;
    IMachine* machine = context.Machine();
    if (!machine) return 2;
    VendorLibraries libraries(machine->Libraries());
    DeviceDiscovery discovery(machine->Drives(), machine->Storage(), libraries);
    DriveTable table;
    const int found = discovery.DiscoverDevices(table);
    const DriveList drives = machine->Drives().Drives();
    if (found == 1) {
        uint32_t present = 0;
        // One bit per drive index: drives 2 and 4 give 0x14. The shift is defined only for indexes
        // from 0 to 31.
        for (const DriveInfo& d : drives) present |= 1u << d.index;
        FetchPhysicalDriveNumbers(table, present, machine->Storage());
    }
    PrintTable(table, drives);
    if (found != 1) std::fprintf(stderr, "pressvault-cli: no supported enclosure was found\n");
    return 0;
}

// Objects at namespace scope are initialised top to bottom within a file, so kHelp has to stay
// above this line.
const CliCommandRegistrar kDevices("devices", &DevicesCommand, kHelp);

}  // namespace
}  // namespace pv::cli
