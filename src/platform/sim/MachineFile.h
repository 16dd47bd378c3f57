#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/sim/MachineState.h"

namespace pv::sim {

// The machine file: sections "[drive E]", "[disk 2]" and "[enclosure 1]",
// each followed by "key = value" lines; '#' starts a comment line. Relative
// drive roots are taken relative to baseDir. On failure, error names the line.
std::optional<MachineState> ParseMachineFile(std::string_view text, const std::string& baseDir,
                                             std::string& error);

// The text that ParseMachineFile reads back into the same state.
std::string FormatMachineFile(const MachineState& state);

// "fixed", "removable", "cdrom", "network"; and back (nothing when unknown).
const char* DriveTypeName(DriveType type);
std::optional<DriveType> DriveTypeFromName(std::string_view name);

// "ata", "usb", "scsi", "nvme", "unknown".
const char* BusTypeName(int busType);

// Eight upper-case hex digits.
std::string Hex32(uint32_t value);
// Accepts 1 to 8 hex digits with an optional "0x".
std::optional<uint32_t> ParseHex32(std::string_view text);

}  // namespace pv::sim
