#include "core/job/RunHistory.h"

#include <algorithm>

namespace pv {
namespace {

std::size_t LineCount(const std::string& content) {
    return static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n'));
}

}  // namespace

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
    std::string kept;
    for (auto it = lines.end() - static_cast<std::ptrdiff_t>(std::min(keep, lines.size()));
         it != lines.end(); ++it)
        kept += *it + '\n';
    return kept;
}

std::optional<std::string> RunHistory::Append(const RunRecord& record) {
    if (auto failed = m_file.Append(FormatRunRecord(record))) return failed;
    return TrimIfLong();
}

std::optional<std::string> RunHistory::TrimIfLong() {
    const auto content = m_file.ReadAll();
    if (!content || LineCount(*content) <= kTrimAbove) return std::nullopt;
    // Counted again under the rewrite's lock: another program may have cut
    // the file meanwhile.
    return m_file.Rewrite(
        [](const std::string& current) { return TrimmedRecords(current, kKeptRuns, kTrimAbove); });
}

std::optional<std::vector<std::string>> RunHistory::LastLines(std::size_t count) {
    const auto content = m_file.ReadAll();
    if (!content) return std::nullopt;
    std::vector<std::string> lines = CompleteLines(*content);
    if (lines.size() > count) lines.erase(lines.begin(), lines.end() - count);
    return lines;
}

std::optional<std::vector<RunRecord>> RunHistory::Records() {
    const auto content = m_file.ReadAll();
    if (!content) return std::nullopt;
    std::vector<RunRecord> records;
    for (const std::string& line : CompleteLines(*content))
        if (auto record = ParseRunRecord(line)) records.push_back(std::move(*record));
    return records;
}

std::vector<RunRecord> RecordsOfTarget(const std::vector<RunRecord>& records,
                                       const std::string& target) {
    std::vector<RunRecord> out;
    for (const RunRecord& record : records)
        if (record.target == target) out.push_back(record);
    return out;
}

std::optional<RunRecord> LastRecord(const std::vector<RunRecord>& records) {
    if (records.empty()) return std::nullopt;
    return records.back();
}

std::optional<RunRecord> LastCompleteRecord(const std::vector<RunRecord>& records) {
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (it->outcome == RunOutcome::Complete) return *it;
    return std::nullopt;
}

}  // namespace pv
