#include "platform/linux/RegularFileReader.h"

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileTrust.h"

namespace pv::linux_platform {
namespace {

constexpr std::size_t kChunk = 8192;

class ClosingFd {
  public:
    explicit ClosingFd(int fd) : m_fd(fd) {}
    ClosingFd(const ClosingFd&) = delete;
    ClosingFd& operator=(const ClosingFd&) = delete;
    ~ClosingFd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int Get() const { return m_fd; }

  private:
    int m_fd;
};

// Everything up to the end of the file, or nothing when it grows past
// maxBytes or a read fails.
std::optional<std::string> ReadAll(int fd, std::size_t maxBytes) {
    std::string bytes;
    char chunk[kChunk];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return bytes;
        bytes.append(chunk, static_cast<std::size_t>(n));
        if (bytes.size() > maxBytes) return std::nullopt;
    }
}

// The user whose rights the program reaches files with (the filesystem id:
// an invalid id changes nothing and returns the current one).
uint32_t FileUser() { return static_cast<uint32_t>(::setfsuid(static_cast<uid_t>(-1))); }

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

IRegularFileReader::TrustedRead RegularFileReader::ReadTrustedFile(const std::string& path,
                                                                   std::size_t maxBytes) const {
    const std::string folder = FolderOf(path);
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const ClosingFd dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0) return {};
    const ClosingFd fd(
        ::openat(dir.Get(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat folderStat {
    }, fileStat{};
    if (fd.Get() < 0 || ::fstat(dir.Get(), &folderStat) != 0 || ::fstat(fd.Get(), &fileStat) != 0 ||
        !S_ISREG(fileStat.st_mode))
        return {};
    if (auto problem = TrustProblem({fileStat.st_uid, fileStat.st_mode},
                                    {folderStat.st_uid, folderStat.st_mode}, folder, FileUser()))
        return {std::nullopt, std::move(problem)};
    if (static_cast<uint64_t>(fileStat.st_size) > maxBytes) return {};
    return {ReadAll(fd.Get(), maxBytes), std::nullopt};
}

std::optional<std::string> RegularFileReader::ReadRegularFile(const std::string& path,
                                                              std::size_t maxBytes) const {
    // O_NONBLOCK lets the open of a pipe return at once instead of waiting
    // for a writer; it changes nothing for a regular file.
    const ClosingFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    if (static_cast<uint64_t>(st.st_size) > maxBytes) return std::nullopt;
    return ReadAll(fd.Get(), maxBytes);
}

}  // namespace pv::linux_platform
