#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pv {

inline constexpr int kMaxJobItems = 99;

enum class WriteJobResult {
    Written,
    NotCreated,   // nothing written; a previous job file is untouched
    WriteFailed,  // a record could not be written; the previous file is untouched
    Unreadable,   // refused: the reader could not read such a job back
};

// Writes "path.txt" through a temporary file renamed over the old one.
WriteJobResult WriteJobFile(const std::string& path, const std::string& target,
                            const std::vector<std::string>& sources);

// An open job file; closed when destroyed.
class JobFileReader {
public:
    static std::unique_ptr<JobFileReader> Open(const std::string& path);
    ~JobFileReader();
    // Up to size bytes from offset; nothing when the read fails.
    std::optional<std::vector<uint8_t>> ReadAt(uint64_t offset, std::size_t size) const;

private:
    explicit JobFileReader(int fd) : m_fd(fd) {}
    int m_fd;
};

enum class JobHeaderStatus {
    Ok,
    ReadFailed,        // no message
    NotAJob,           // header marker or "[SOURCE_PATH_" missing
    CountUnreadable,   // target read, count field bad
};

struct JobHeader {
    JobHeaderStatus status = JobHeaderStatus::ReadFailed;
    std::string target;  // set unless ReadFailed or NotAJob
    int count = 0;
    uint64_t firstItemOffset = 0;
};

JobHeader ReadJobHeader(const JobFileReader& file);

struct JobItem {
    std::string path;
    uint64_t nextOffset = 0;
};

// Item record i (1-based) starting at offset; nothing when unreadable.
std::optional<JobItem> ReadJobItem(const JobFileReader& file, uint64_t offset, int i);

}  // namespace pv
