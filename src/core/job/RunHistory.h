#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/job/RunRecord.h"
#include "platform/IRunRecordFile.h"

namespace pv {

// The records of past runs, oldest first, one line each. The file keeps the
// last kKeptRuns; it is cut back to them once it holds more than kTrimAbove,
// so that most appends are a single write and nothing more.
class RunHistory {
  public:
    static constexpr std::size_t kKeptRuns = 1000;
    static constexpr std::size_t kTrimAbove = 1200;

    explicit RunHistory(IRunRecordFile& file) : m_file(file) {}

    // The reason when the record could not be written; a failed trim after a
    // written record is reported the same way, with the record kept.
    [[nodiscard]] std::optional<std::string> Append(const RunRecord& record);

    // The last count lines as they stand in the file, oldest first; nothing
    // when the file cannot be read.
    [[nodiscard]] std::optional<std::vector<std::string>> LastLines(std::size_t count);

    // The records that can be read, oldest first; lines that are not records
    // are passed over.
    [[nodiscard]] std::optional<std::vector<RunRecord>> Records();

    std::string Path() const { return m_file.Path(); }

  private:
    [[nodiscard]] std::optional<std::string> TrimIfLong();

    IRunRecordFile& m_file;
};

// The file's lines without their line feeds; a last line cut short (no line
// feed) is left out, being a record still being written or a broken one.
[[nodiscard]] std::vector<std::string> CompleteLines(const std::string& content);

// The content cut to its last keep lines; nothing when it has no more than
// above lines, so that it stays as it is.
[[nodiscard]] std::optional<std::string> TrimmedRecords(const std::string& content,
                                                        std::size_t keep, std::size_t above);

// The records of the runs into target, the job's: other jobs (another
// install folder's, or this one's before it was saved anew) back up
// elsewhere.
[[nodiscard]] std::vector<RunRecord> RecordsOfTarget(const std::vector<RunRecord>& records,
                                                     const std::string& target);

// The last record, and the last one that completed.
[[nodiscard]] std::optional<RunRecord> LastRecord(const std::vector<RunRecord>& records);
[[nodiscard]] std::optional<RunRecord> LastCompleteRecord(const std::vector<RunRecord>& records);

}  // namespace pv
