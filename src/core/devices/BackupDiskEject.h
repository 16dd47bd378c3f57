#pragma once

#include <string>

#include "core/job/RunState.h"
#include "core/texts/TextTable.h"
#include "platform/IDiskEjector.h"
#include "platform/IMachine.h"

namespace pv {

inline constexpr const char* kEjectCaption = "Eject Disk";

// How an eject of the backup disk ended, in the user's words.
struct EjectMessage {
    bool ejected = false;  // the disk may be unplugged now
    std::string text;
    MessageIcon icon = MessageIcon::Exclamation;
};

// "Eject disk": refused while a run works; otherwise the filesystem that
// holds path is flushed, then every filesystem of its disk is unmounted and
// the disk powered off. Blocks until done; call it off the window's thread.
[[nodiscard]] EjectMessage EjectBackupDisk(IMachine& machine, const RunState& run,
                                           const std::string& path);

// What an eject's result means for the user.
[[nodiscard]] EjectMessage DescribeEject(const EjectResult& result, const std::string& path);

}  // namespace pv
