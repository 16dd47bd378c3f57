#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/job/RunRecord.h"
#include "platform/IRunRecordFile.h"

namespace pv {

// The last run and the last one that completed, as the records tell them.
struct LatestRuns {
    std::optional<RunRecord> last;  // a run's start when it never ended
    std::optional<RunRecord> lastComplete;
};

// The records of past runs, oldest first, one line each, and one more line
// for each run when it begins. The file keeps the last kKeptRuns lines: once
// it holds more than kTrimAbove, it is cut back to them, and the starts of
// runs that have ended go first, so that most appends are a single write and
// nothing more.
class RunHistory {
  public:
    static constexpr std::size_t kKeptRuns = 1000;
    static constexpr std::size_t kTrimAbove = 1200;

    explicit RunHistory(IRunRecordFile& file) : m_file(file) {}

    // The reason when the record could not be written; a failed trim after a
    // written record is reported the same way, with the record kept.
    [[nodiscard]] std::optional<std::string> Append(const RunRecord& record);

    // The line of a run that begins; its end's record follows later.
    [[nodiscard]] std::optional<std::string> AppendStart(const RunRecord& start);

    // The last count lines as they stand in the file, oldest first; nothing
    // when the file cannot be read. Read from the end of the file.
    [[nodiscard]] std::optional<std::vector<std::string>> LastLines(std::size_t count);

    // The last run, and the last complete one, of the runs into target (of
    // all runs without one), read from the end of the file until both are
    // found; lines that are not records are passed over. Nothing when the
    // file cannot be read.
    [[nodiscard]] std::optional<LatestRuns> Latest(const std::optional<std::string>& target = {});

    std::string Path() const { return m_file.Path(); }

  private:
    [[nodiscard]] std::optional<std::string> TrimIfLong();

    IRunRecordFile& m_file;
};

// Tells, record by record from the last to the first, which run starts have
// an end recorded after them. An end is looked for among the few records
// that came after its start (runs end in the order of a few programs at a
// time), so memory stays bounded.
class RunStartMatcher {
  public:
    // True for the start of a run whose end came later; every other record
    // is kept in mind as a possible end.
    [[nodiscard]] bool HasEnded(const RunRecord& record);

  private:
    static constexpr std::size_t kRemembered = 64;
    struct Key {
        std::string started;
        RunHow how;
        bool operator==(const Key&) const = default;
    };
    std::deque<Key> m_ends;
};

// The file's lines without their line feeds; a last line cut short (no line
// feed) is left out, being a broken one.
[[nodiscard]] std::vector<std::string> CompleteLines(const std::string& content);

// The content cut to its last keep lines, leaving out the starts of runs
// that have ended; nothing when it has no more than above lines, so that it
// stays as it is.
[[nodiscard]] std::optional<std::string> TrimmedRecords(const std::string& content,
                                                        std::size_t keep, std::size_t above);

}  // namespace pv
