/*
 * Holds the record file as one string in which each record ends with a line feed, and counts the
 * operations on it so tests can check how much was read or written. Appending, reading and
 * rewriting take the lock; reading backwards works on a copy. The clock beside it gives
 * predictable times.
 */
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/IRunRecordFile.h"

namespace pv::test {

// Run records kept in memory; can be told to refuse appends.
class MemoryRunRecordFile final : public IRunRecordFile {
  public:
    std::string Path() const override { return "memory/runs.tsv"; }
    std::optional<std::string> Append(const std::string& line) override {
        std::lock_guard lock(m_mutex);
        if (refuseAppends) return std::string("refused for the test");
        // The text is added as it comes, so the caller supplies the line feed.
        m_content += line;
        ++appends;
        return std::nullopt;
    }
    std::optional<std::string> ReadAll() override {
        std::lock_guard lock(m_mutex);
        return m_content;
    }
    bool ReadLinesBackwards(const LineVisitor& visit) override {
        std::string content = Content();
        // What follows the last line feed was cut short.
        content.erase(content.find_last_of('\n') == std::string::npos
                          ? 0
                          : content.find_last_of('\n') + 1);
        // Each round starts with content ending in a line feed. "a\nb\nc" was cut to "a\nb\n", so
        // the visitor gets "b", then "a". The lock is free meanwhile, so a visitor may append, but
        // won't see the new line.
        while (!content.empty()) {
            content.pop_back();
            const auto start = content.find_last_of('\n');
            const std::size_t from = start == std::string::npos ? 0 : start + 1;
            const std::string_view line(content.data() + from, content.size() - from);
            ++linesRead;
            // A line that is too long is skipped yet counted. The view points into content, so it
            // is valid only during the visit.
            if (line.size() <= kLongestLine && !visit(line)) return true;
            content.erase(from);
        }
        return true;
    }
    std::optional<std::string> Rewrite(const Edit& edit) override {
        std::lock_guard lock(m_mutex);
        // Runs under the lock, so edit must not call this object. If it returns nothing, the
        // content stays and no rewrite is counted.
        if (auto replacement = edit(m_content)) {
            m_content = *replacement;
            ++rewrites;
        }
        return std::nullopt;
    }

    std::string Content() {
        std::lock_guard lock(m_mutex);
        return m_content;
    }
    void SetContent(std::string content) {
        std::lock_guard lock(m_mutex);
        m_content = std::move(content);
    }

    bool refuseAppends = false;
    int linesRead = 0;  // handed to ReadLinesBackwards' visitors
    int appends = 0;
    int rewrites = 0;

  private:
    std::mutex m_mutex;
    std::string m_content;
};

// A clock that moves on by step seconds at each reading.
class SteppingClock final : public IWallClock {
  public:
    SteppingClock(int64_t start, int offset, int64_t step)
        : m_next(start), m_offset(offset), m_step(step) {}
    WallTime Now() override {
        std::lock_guard lock(m_mutex);
        // The first reading is start itself: start 100 and step 5 give 100, 105, 110.
        WallTime now{m_next, m_offset};
        m_next += m_step;
        return now;
    }

  private:
    std::mutex m_mutex;
    int64_t m_next;
    int m_offset;
    int64_t m_step;
};

}  // namespace pv::test
