#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/job/BackupStyle.h"
#include "core/job/RunRecord.h"
#include "platform/IRunRecordFile.h"

namespace pv {

// The line the window shows under its progress bar and the tray under its
// tip: "Last backup: today 18:02, complete, 1 240 files",
// "Last backup: 17 Dec 21:40, failed: Copy Fail" or "No backup yet".
[[nodiscard]] std::string LastBackupText(const std::optional<RunRecord>& last, const WallTime& now);

// "Saved: 3 folders to /media/u/E/FilesBackup (Copy)".
[[nodiscard]] std::string SavedJobText(std::size_t items, const std::string& target,
                                       BackupStyle style);

// 1240 as "1 240".
[[nodiscard]] std::string GroupedCount(uint64_t count);

// "1 file", "1 240 files": the count and the noun that goes with it.
[[nodiscard]] std::string Counted(uint64_t count, const char* one, const char* many);

}  // namespace pv
