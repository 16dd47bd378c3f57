#include "platform/linux/TemporaryFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "platform/linux/TemporaryName.h"

namespace pv::linux_platform::copy {
namespace {

constexpr int kNameAttempts = 16;

}  // namespace

bool NoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

Fd CreateUnnamed(int dir, mode_t mode) {
    return Fd(openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
}

// Read once; the umask is not changed while the program runs.
const std::optional<mode_t>& ProcessUmask() {
    static const std::optional<mode_t> umask = []() -> std::optional<mode_t> {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.starts_with("Umask:"))
                return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        return std::nullopt;
    }();
    return umask;
}

bool CreatedWithExactly(mode_t mode) {
    const auto& umask = ProcessUmask();
    return umask && (mode & ~mode_t{0777}) == 0 && (mode & *umask) == 0;
}

mode_t DefaultMode(bool folder) {
    // Without a umask to read, the narrowest usual one.
    return (folder ? 0777 : 0666) & ~ProcessUmask().value_or(077);
}

Fd CreateNamedLocked(int dir, std::string& name) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = MakeTemporaryName();
        Fd fd(openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (fd) {
            // Taken before anyone could see the file unlocked: a file of this
            // name is never removed while it is written.
            if (flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) return fd;
            const int error = errno;
            unlinkat(dir, name.c_str(), 0);
            errno = error;
            return Fd();
        }
        if (errno != EEXIST) break;
    }
    return Fd();
}

bool HasUnnamedFiles(int dir) {
    Fd probe = CreateUnnamed(dir);
    return probe || !NoUnnamedFiles(errno);
}

bool LinkIn(int file, int dir, const std::string& name) {
    // Straight from the descriptor; kernels before 6.10 allow that only to
    // a process that may read any folder, and the path through /proc then
    // does the same.
    if (linkat(file, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM && errno != EINVAL) return false;
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", file);
    return linkat(AT_FDCWD, self, dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool RemoveIfAbandoned(int dir, const std::string& name) {
    if (!IsTemporaryName(name)) return false;
    Fd fd(openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (!fd || fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (!NamesInode(name, st.st_ino)) return false;
    if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return true;  // its writer is at work
    // Removed only while the name is still the file whose lock is held.
    struct stat now;
    if (fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino &&
        now.st_dev == st.st_dev)
        unlinkat(dir, name.c_str(), 0);
    return true;
}

}  // namespace pv::linux_platform::copy
