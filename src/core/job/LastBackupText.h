#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/job/BackupStyle.h"
#include "core/job/JobFile.h"
#include "core/job/RunRecord.h"
#include "platform/IRunRecordFile.h"

namespace pv {

// The line the window shows under its progress bar and the tray under its
// tip, from the last run and the last complete one: "Last backup: today
// 18:02, complete, 1 240 files"; after a run that did not complete, beside
// the last complete backup, "Last backup: 16 Dec 09:00, complete, 1 240
// files; last run today 18:02, refused: Different Volume", or "No complete
// backup yet; last run 17 Dec 21:40, failed: Copy Fail"; "No backup yet".
[[nodiscard]] std::string LastBackupText(const std::optional<RunRecord>& last,
                                         const std::optional<RunRecord>& lastComplete,
                                         const WallTime& now);

// "Saved: 3 folders to /media/u/E/FilesBackup (Copy)".
[[nodiscard]] std::string SavedJobText(std::size_t items, const std::string& target,
                                       BackupStyle style);

// The saved job whole, for the tooltip of its line: the job file, the
// target, each folder on a line of its own and the style.
[[nodiscard]] std::string SavedJobTip(const SavedJob& job, BackupStyle style,
                                      const std::string& jobFile);

// What Save says when the job it writes replaces a different one.
[[nodiscard]] std::string ReplacedJobText(const SavedJob& before, const SavedJob& now);

// 1240 as "1 240".
[[nodiscard]] std::string GroupedCount(uint64_t count);

// "1 file", "1 240 files": the count and the noun that goes with it.
[[nodiscard]] std::string Counted(uint64_t count, const char* one, const char* many);

}  // namespace pv
