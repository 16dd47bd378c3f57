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
        m_content += line;
        ++appends;
        return std::nullopt;
    }
    std::optional<std::string> ReadAll() override {
        std::lock_guard lock(m_mutex);
        return m_content;
    }
    std::optional<std::string> Rewrite(const Edit& edit) override {
        std::lock_guard lock(m_mutex);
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
