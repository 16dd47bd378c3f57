#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pv {

inline constexpr int kMaxJobItems = 99;
// The longest paths, in UTF-16 units, that the reader takes back whole.
inline constexpr std::size_t kMaxJobTargetUnits = 213;
inline constexpr std::size_t kMaxJobSourceUnits = 259;

inline constexpr const char* kJobFileName = "path.txt";

// "path.txt" in the install folder.
std::string JobFilePath(const std::string& installFolder);

enum class WriteJobResult {
    Written,
    NotCreated,   // nothing written; a previous job file is untouched
    WriteFailed,  // a record could not be written; the previous file is untouched
    Unreadable,   // refused: the reader could not read such a job back
};

// Writes "path.txt" through a temporary file renamed over the old one.
// Refuses with Unreadable, writing nothing, a job the reader could not read
// back: 0 or more than 99 sources, a target over 213 or a source over 259
// UTF-16 units, a path that is not UTF-8 or holds a line feed or NUL, a
// target holding "[SOURCE_PATH_".
WriteJobResult WriteJobFile(const std::string& path, const std::string& target,
                            const std::vector<std::string>& sources);

// Why WriteJobFile would refuse the job with Unreadable; nothing when it
// would write it.
std::optional<std::string> JobRefusalReason(const std::string& target,
                                            const std::vector<std::string>& sources);

// An open job file; closed when destroyed.
struct TrustedJob;

class JobFileReader {
  public:
    static std::unique_ptr<JobFileReader> Open(const std::string& path);
    // Only a job file that may decide what a run does: one another user may
    // have put there or changed is refused with the reason (TrustProblem).
    static TrustedJob OpenTrusted(const std::string& path);
    JobFileReader(const JobFileReader&) = delete;
    JobFileReader& operator=(const JobFileReader&) = delete;
    ~JobFileReader();
    // Up to size bytes from offset; nothing when the read fails.
    std::optional<std::vector<uint8_t>> ReadAt(uint64_t offset, std::size_t size) const;

  private:
    explicit JobFileReader(int fd) : m_fd(fd) {}
    int m_fd;
};

struct TrustedJob {
    std::unique_ptr<JobFileReader> reader;  // nullptr when missing or refused
    std::optional<std::string> problem;     // why it was refused
};

enum class JobHeaderStatus {
    Ok,
    ReadFailed,       // no message
    NotAJob,          // header marker or "[SOURCE_PATH_" missing
    CountUnreadable,  // target read, count field bad
};

struct JobHeader {
    JobHeaderStatus status = JobHeaderStatus::ReadFailed;
    std::string target;  // set unless ReadFailed or NotAJob
    int count = 0;
    uint64_t firstItemOffset = 0;
};

JobHeader ReadJobHeader(const JobFileReader& file);

// The target of the job saved in the install folder; nothing without a job
// file whose target can be read.
std::optional<std::string> ReadJobTarget(const std::string& installFolder);

struct JobItem {
    std::string path;
    uint64_t nextOffset = 0;
};

// Item record i (1-based) starting at offset; nothing when unreadable.
std::optional<JobItem> ReadJobItem(const JobFileReader& file, uint64_t offset, int i);

// The source paths of the job's items, up to the first that cannot be read.
std::vector<std::string> ReadItemPaths(const JobFileReader& job, const JobHeader& header);

// A job as its file holds it, for showing it to the user.
struct SavedJob {
    std::string target;
    std::vector<std::string> items;

    bool operator==(const SavedJob&) const = default;
};

enum class SavedJobStatus {
    Missing,     // no job file
    Unreadable,  // a file that is no job, or one cut short
    Read,
};

struct SavedJobRead {
    SavedJobStatus status = SavedJobStatus::Missing;
    SavedJob job;  // when Read
};

// The whole job of the file at path.
[[nodiscard]] SavedJobRead ReadSavedJob(const std::string& path);

}  // namespace pv
