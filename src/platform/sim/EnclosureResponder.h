#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sim/MachineState.h"

namespace pv::sim {

// What an enclosure's bridge chip makes of one SCSI command.
struct CommandAnswer {
    bool accepted = false;      // false: the request fails, as for an unknown command
    std::vector<uint8_t> data;  // data-in commands: the bytes returned
    bool stateChanged = false;  // a press was reported or acknowledged
};

// Answers a data-in command (CDB of 14 bytes) as the enclosure's firmware
// would; enclosure is nullptr for a disk in no enclosure, which knows none of
// the vendor commands.
CommandAnswer AnswerCommandIn(SimEnclosure* enclosure, const uint8_t* cdb, std::size_t cdbLength,
                              uint32_t length);

// Answers a data-out command (CDB of 12 bytes) carrying length bytes.
CommandAnswer AnswerCommandOut(SimEnclosure* enclosure, const uint8_t* cdb, std::size_t cdbLength,
                               const uint8_t* data, uint32_t length);

// The pending press's value (0 when none), clearing the latch.
int TakePress(SimEnclosure& enclosure);

// The GPIO pin state that the PLx507 library reads (families 3 and 4).
int TakeGpioState(SimEnclosure& enclosure);

// The firmware id the JMicron eSATA library reports for a family 10 bridge.
inline constexpr int kSimOtherFirmwareId = 0x51;

}  // namespace pv::sim
