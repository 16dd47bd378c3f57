#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/job/RunRecord.h"

namespace pv {

// The keys of a notice's actions, as the desktop hands them back.
inline constexpr const char* kOpenFolderAction = "open";
inline constexpr const char* kEjectDiskAction = "eject";

// What the desktop's notification says when a run ends, from the run's record.
struct RunNotice {
    std::string summary;      // "Backup complete"
    std::string body;         // the target, the figures and, unless complete, the last message
    bool offerEject = false;  // the whole backup is on the disk, which may be ejected
    // Key and label: "Open backup folder" where there is a folder, "Eject
    // disk" where offered.
    std::vector<std::pair<std::string, std::string>> actions;
};

[[nodiscard]] RunNotice MakeRunNotice(const RunRecord& record);

// A text as notification services read a body: markup, so "&", "<" and ">"
// are written as entities.
[[nodiscard]] std::string NoticeMarkup(const std::string& text);

// "under a second", "42 s", "2 min 5 s", "1 h 2 min".
[[nodiscard]] std::string DurationText(uint64_t seconds);

}  // namespace pv
