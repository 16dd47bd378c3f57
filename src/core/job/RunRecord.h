#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/job/BackupStyle.h"
#include "core/job/RunOutcome.h"
#include "core/texts/TabField.h"
#include "platform/IRunRecordFile.h"

namespace pv {

// One line of the run records: what a run did, written when it ends. As it
// begins, a run writes a line of its own with the outcome "started", no end
// time and nothing done (readers that know only ended runs pass such a line
// over); the record of its end has the same start time and way of starting.
struct RunRecord {
    std::string started;  // local ISO 8601 with offset, in seconds
    std::string ended;    // empty for a run's start
    RunHow how = RunHow::Button;
    std::optional<BackupStyle> style;
    std::string target;
    RunOutcome outcome = RunOutcome::Failed;
    std::string caption;  // of the run's last message; empty when none
    std::string text;
    uint64_t files = 0;
    uint64_t bytes = 0;
    uint64_t seconds = 0;  // that the copy took

    bool operator==(const RunRecord&) const = default;
};

// 2026-12-18T18:02:05+01:00
[[nodiscard]] std::string FormatLocalTime(const WallTime& time);

[[nodiscard]] std::string_view HowName(RunHow how);
[[nodiscard]] std::string_view OutcomeName(RunOutcome outcome);
[[nodiscard]] std::string_view StyleName(std::optional<BackupStyle> style);

// The record as its tab-separated line, line feed included.
[[nodiscard]] std::string FormatRunRecord(const RunRecord& record);

// Nothing for a line that is not a record (edited by hand, cut short).
[[nodiscard]] std::optional<RunRecord> ParseRunRecord(std::string_view line);

}  // namespace pv
