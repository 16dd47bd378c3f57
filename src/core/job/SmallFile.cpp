/*
 * Replaces small files whole and reads them through checked descriptors. Replace writes a
 * temporary file beside the target, flushes it, renames it into place and then flushes the folder;
 * that order is what keeps a half-written file from ever standing under the real name.
 * ReadOnlyFile owns one descriptor, obtained by Open or, with ownership and permission checks, by
 * OpenTrusted, and its reads go through the free ReadAt.
 */
#include "core/job/SmallFile.h"

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "platform/FileTrust.h"
#include "platform/Paths.h"

namespace pv::small_file {
namespace {

constexpr int kNameAttempts = 16;

// The name stays in the target's folder because rename cannot cross file systems: "/home/u/job"
// becomes something like "/home/u/.job.a1b2c3d4".
std::string TemporaryName(const std::string& path) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    // sizeof counts the closing zero too: 37 - 2 = 35, the index of the last of 36 characters.
    std::uniform_int_distribution<int> pick(0, sizeof kLetters - 2);
    std::string suffix(8, ' ');
    for (char& c : suffix) c = kLetters[pick(random)];
    const auto slash = path.find_last_of(paths::kSeparator);
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + "." + suffix;
}

// The user whose rights the program reaches files with (the filesystem id:
// an invalid id changes nothing and returns the current one).
uint32_t FileUser() { return static_cast<uint32_t>(::setfsuid(static_cast<uid_t>(-1))); }

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of(paths::kSeparator);
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the rename itself last through a power cut; a failure here changes
// nothing about the file, which is in place already.
void SyncFolderOf(const std::string& path) {
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write may take only part of the bytes, so the loop goes on from done; a write of 0
        // counts as failure, or the loop might never end.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

ReplaceResult Replace(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        temporary = TemporaryName(path);
        // O_EXCL makes the open fail if the name exists, so no other file is overwritten; only
        // that error is worth another name.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return ReplaceResult::NotCreated;
    // The new file keeps the access rights of the one it replaces.
    struct stat old {};
    // fchmod is not subject to the umask, unlike the mode given to open. Where no regular file
    // stood before, the new one keeps 0666 less the umask.
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);

    // Flushed before the rename, so a crash leaves the old file or the new
    // one, never a torn one.
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // Closed whether or not the write worked, so the descriptor is not leaked, and checked because
    // some file systems report write errors only here.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return ReplaceResult::WriteFailed;
    }
    SyncFolderOf(path);
    return ReplaceResult::Replaced;
}

std::optional<ReadOnlyFile> ReadOnlyFile::Open(const std::string& path) {
    // Non-blocking, so that a pipe put in the file's place cannot hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // Checked on the descriptor, not the path, so the file examined is the one that will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    return ReadOnlyFile(fd);
}

// Two kinds of refusal: both members empty when the file cannot be opened or is not a regular one,
// problem set when TrustProblem objects to its owner or mode.
TrustedOpen ReadOnlyFile::OpenTrusted(const std::string& path) {
    const std::string folder = FolderOf(path);
    const auto slash = path.find_last_of(paths::kSeparator);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // O_PATH needs no read permission on the folder, and openat below looks the name up in this
    // very folder even if its path is changed meanwhile.
    const int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return {};
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat folderStat {
    }, fileStat{};
    const bool opened = fd >= 0 && ::fstat(dir, &folderStat) == 0 && ::fstat(fd, &fileStat) == 0 &&
                        S_ISREG(fileStat.st_mode);
    ::close(dir);
    if (!opened) {
        if (fd >= 0) ::close(fd);
        return {};
    }
    if (auto problem = TrustProblem({fileStat.st_uid, fileStat.st_mode},
                                    {folderStat.st_uid, folderStat.st_mode}, folder, FileUser())) {
        ::close(fd);
        return {std::nullopt, std::move(problem)};
    }
    return {ReadOnlyFile(fd), std::nullopt};
}

ReadOnlyFile::~ReadOnlyFile() {
    if (m_fd >= 0) ::close(m_fd);
}

// Leaves -1 behind, which the destructor skips, so the descriptor has one owner at a time.
int ReadOnlyFile::Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

std::optional<std::vector<uint8_t>> ReadOnlyFile::ReadAt(uint64_t offset, std::size_t size) const {
    return small_file::ReadAt(m_fd, offset, size);
}

// pread leaves the descriptor's own position alone. For a 10-byte file, offset 4 and size 20
// return 6 bytes; an offset at the end returns an empty vector, not nothing. The buffer is
// allocated at full size first, so size should be bounded by the caller.
std::optional<std::vector<uint8_t>> ReadAt(int fd, uint64_t offset, std::size_t size) {
    std::vector<uint8_t> out(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return out;
}

}  // namespace pv::small_file
