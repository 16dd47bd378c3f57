/*
 * Keeps a line-based log of runs, adding to it, cutting it back and answering which runs came
 * last. Reading goes from the newest line to the oldest, because RunStartMatcher can only tell
 * that a start has ended if it has met the end first. TrimmedRecords and Latest both rely on this
 * to pass over starts that an end record has replaced.
 */
#include "core/job/RunHistory.h"

#include <algorithm>

namespace pv {
bool RunStartMatcher::HasEnded(const RunRecord& record) {
    const Key key{record.started, record.how};
    if (record.outcome != RunOutcome::Started) {
        m_ends.push_front(key);
        // The newest record in the file, met first, is dropped first. A start whose end has been
        // dropped counts as not ended.
        if (m_ends.size() > kRemembered) m_ends.pop_back();
        return false;
    }
    const auto end = std::find(m_ends.begin(), m_ends.end(), key);
    if (end == m_ends.end()) return false;
    // One end answers for one start only, so a second start with the same key is still reported as
    // not ended.
    m_ends.erase(end);
    return true;
}

std::vector<std::string> CompleteLines(const std::string& content) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end; (end = content.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(content.substr(from, end - from));
    return lines;
}

std::optional<std::string> TrimmedRecords(const std::string& content, std::size_t keep,
                                          std::size_t above) {
    const std::vector<std::string> lines = CompleteLines(content);
    if (lines.size() <= above) return std::nullopt;
    std::vector<const std::string*> kept;
    RunStartMatcher starts;
    for (auto it = lines.rbegin(); it != lines.rend() && kept.size() < keep; ++it) {
        const auto record = ParseRunRecord(*it);
        // Lines that cannot be parsed are kept and count towards keep; only starts with a known
        // end are left out.
        if (!record || !starts.HasEnded(*record)) kept.push_back(&*it);
    }
    std::string out;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) out += **it + '\n';
    return out;
}

std::optional<std::string> RunHistory::Append(const RunRecord& record) {
    if (auto failed = m_file.Append(FormatRunRecord(record))) return failed;
    return TrimIfLong();
}

// Copies just what is known when a run begins. No trim happens here; that is left to Append.
std::optional<std::string> RunHistory::AppendStart(const RunRecord& start) {
    RunRecord line;
    line.started = start.started;
    line.how = start.how;
    line.style = start.style;
    line.target = start.target;
    line.outcome = RunOutcome::Started;
    return m_file.Append(FormatRunRecord(line));
}

std::optional<std::string> RunHistory::TrimIfLong() {
    std::size_t lines = 0;
    if (!m_file.ReadLinesBackwards([&lines](std::string_view) { return ++lines <= kTrimAbove; }) ||
        lines <= kTrimAbove)
        return std::nullopt;
    // Counted again under the rewrite's lock: another program may have cut
    // the file meanwhile.
    return m_file.Rewrite(
        [](const std::string& current) { return TrimmedRecords(current, kKeptRuns, kTrimAbove); });
}

std::optional<std::vector<std::string>> RunHistory::LastLines(std::size_t count) {
    std::vector<std::string> lines;
    if (!m_file.ReadLinesBackwards([&](std::string_view line) {
            if (lines.size() >= count) return false;
            lines.emplace_back(line);
            return true;
        }))
        return std::nullopt;
    std::reverse(lines.begin(), lines.end());
    return lines;
}

std::optional<LatestRuns> RunHistory::Latest(const std::optional<std::string>& target) {
    LatestRuns latest;
    RunStartMatcher starts;
    const bool read = m_file.ReadLinesBackwards([&](std::string_view line) {
        auto record = ParseRunRecord(line);
        // The matcher must see each record before the target filter, and a start with an end is
        // skipped so that it cannot pass for the last run.
        if (!record || starts.HasEnded(*record)) return true;
        if (target && record->target != *target) return true;
        // Copied, not moved, since the same record may also become lastComplete on the next line.
        if (!latest.last) latest.last = *record;
        if (record->outcome == RunOutcome::Complete) latest.lastComplete = std::move(*record);
        return !latest.lastComplete;
    });
    if (!read) return std::nullopt;
    return latest;
}

}  // namespace pv
