#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The program's own small files (job file, marker file): written whole
// through a temporary file that replaces the old one only when complete.
namespace pv::small_file {

enum class ReplaceResult {
    Replaced,
    NotCreated,   // no temporary file could be made; nothing changed
    WriteFailed,  // writing, flushing or renaming failed; the old file is untouched
};

// Writes bytes to a new file next to path and renames it over path. On any
// failure the temporary file is removed and path stays as it was.
ReplaceResult Replace(const std::string& path, const std::vector<uint8_t>& bytes);

class ReadOnlyFile;

// A file opened only if it may decide what the program does: one that
// another user may have put there or changed is refused, with the reason.
struct TrustedOpen;

// An open regular file for reading; refuses folders, pipes and devices.
class ReadOnlyFile {
  public:
    static std::optional<ReadOnlyFile> Open(const std::string& path);
    // Open, and the file must belong to the user or root with neither it nor
    // its folder writable by anybody else (TrustProblem); checked on the
    // folder and the file as opened, so nothing can be swapped in between.
    static TrustedOpen OpenTrusted(const std::string& path);
    ReadOnlyFile(ReadOnlyFile&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    ReadOnlyFile& operator=(ReadOnlyFile&&) = delete;
    ~ReadOnlyFile();

    // Up to size bytes from offset, fewer at the end of the file; nothing when
    // the read fails.
    std::optional<std::vector<uint8_t>> ReadAt(uint64_t offset, std::size_t size) const;

    // The descriptor, handed to an owner that closes it.
    int Release();

  private:
    explicit ReadOnlyFile(int fd) : m_fd(fd) {}
    int m_fd;
};

struct TrustedOpen {
    std::optional<ReadOnlyFile> file;    // nothing when missing or refused
    std::optional<std::string> problem;  // why it was refused
};

std::optional<std::vector<uint8_t>> ReadAt(int fd, uint64_t offset, std::size_t size);

}  // namespace pv::small_file
