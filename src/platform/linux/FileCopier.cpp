#include "platform/linux/FileCopier.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/linux/TemporaryName.h"

namespace pv::linux_platform::copy {
namespace {

// Kernel-side copies go in large pieces; between pieces the copy asks whether
// to go on, so that removing the disk stops even a copy of one huge file.
constexpr size_t kRangeChunk = size_t{64} << 20;
constexpr size_t kBufferSize = size_t{1} << 20;
constexpr uint64_t kCheckEvery = uint64_t{64} << 20;
constexpr int kNameAttempts = 16;

const struct timespec* TimesOf(const struct stat& st, struct timespec (&times)[2]) {
    times[0] = st.st_atim;
    times[1] = st.st_mtim;
    return times;
}

// The copy keeps the owner only where it may set one (as root); elsewhere
// the files belong to whoever runs the backup.
bool MayChangeOwner() {
    static const bool root = geteuid() == 0;
    return root;
}

// Errors that mean "this pair of files cannot be copied inside the kernel".
bool RangeCopyUnsupported(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
           error == EBADF || error == ETXTBSY;
}

// Filesystems that cannot hold links (FAT, exFAT) refuse them with these.
bool LinksUnsupported(int error) { return error == EPERM || error == EOPNOTSUPP; }

char* ThreadBuffer() {
    thread_local std::unique_ptr<char[]> buffer;
    if (!buffer) buffer = std::make_unique<char[]>(kBufferSize);
    return buffer.get();
}

// Creates a new file under a fresh temporary name in dir.
Fd CreateTemporary(int dir, std::string& name) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = MakeTemporaryName();
        const int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) return Fd(fd);
        if (errno != EEXIST) break;
    }
    return Fd();
}

bool ReadLink(int dir, const std::string& name, size_t sizeHint, std::string& target) {
    size_t size = sizeHint + 1 < 256 ? 256 : sizeHint + 1;
    for (;;) {
        target.resize(size);
        const ssize_t n = readlinkat(dir, name.c_str(), target.data(), size);
        if (n < 0) return false;
        if (static_cast<size_t>(n) < size) {
            target.resize(static_cast<size_t>(n));
            return true;
        }
        size *= 2;
    }
}

}  // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = other.Release();
    }
    return *this;
}

Fd::~Fd() { Close(); }

int Fd::Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

bool Fd::Close() {
    if (m_fd < 0) return true;
    const int fd = Release();
    return close(fd) == 0;
}

bool FileCopier::CopyEntry(int srcDir, const std::string& name, int dstDir) {
    struct stat st;
    if (fstatat(srcDir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISREG(st.st_mode)) return CopyRegular(srcDir, name, dstDir);
    if (S_ISLNK(st.st_mode)) return CopyLink(srcDir, name, st, dstDir);
    if (S_ISDIR(st.st_mode)) {
        if (st.st_dev == m_passOverDev && st.st_ino == m_passOverIno) return true;
        return CopyFolder(srcDir, name, st, dstDir);
    }
    return true;  // sockets, fifos and device nodes are not backed up
}

bool FileCopier::CopyRegular(int srcDir, const std::string& name, int dstDir) {
    Fd in(openat(srcDir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (!in || fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;

    std::string temporary;
    Fd out = CreateTemporary(dstDir, temporary);
    if (!out) return false;

    uint64_t copied = 0;
    bool ok = CopyData(in.Get(), out.Get(), copied);
    if (ok) {
        if (MayChangeOwner()) (void)fchown(out.Get(), st.st_uid, st.st_gid);
        // Filesystems without Unix modes (FAT) refuse some modes; the data
        // and the times matter, the mode is kept where it can be.
        (void)fchmod(out.Get(), st.st_mode & 07777);
        // Without its own last-write time the copy would look newer than its
        // original, and a later Synchronize would copy it back over it.
        struct timespec times[2];
        ok = futimens(out.Get(), TimesOf(st, times)) == 0;
    }
    ok = out.Close() && ok;
    ok = ok && renameat(dstDir, temporary.c_str(), dstDir, name.c_str()) == 0;
    if (!ok) {
        unlinkat(dstDir, temporary.c_str(), 0);
        return false;
    }
    ++m_stats.files;
    m_stats.bytes += copied;
    return true;
}

bool FileCopier::CopyData(int in, int out, uint64_t& copied) {
    uint64_t nextCheck = kCheckEvery;
    for (;;) {
        const ssize_t n = copy_file_range(in, nullptr, out, nullptr, kRangeChunk, 0);
        if (n > 0) {
            copied += static_cast<uint64_t>(n);
            if (copied >= nextCheck) {
                if (!Continue()) return false;
                nextCheck = copied + kCheckEvery;
            }
            continue;
        }
        if (n == 0) {
            // Some filesystems answer 0 at once for files they generate; read
            // those the ordinary way.
            return copied == 0 ? CopyDataByReading(in, out, copied) : true;
        }
        if (errno == EINTR) continue;
        if (RangeCopyUnsupported(errno)) return CopyDataByReading(in, out, copied);
        return false;
    }
}

bool FileCopier::CopyDataByReading(int in, int out, uint64_t& copied) {
    char* buffer = ThreadBuffer();
    uint64_t nextCheck = copied + kCheckEvery;
    for (;;) {
        const ssize_t n = read(in, buffer, kBufferSize);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += w;
        }
        copied += static_cast<uint64_t>(n);
        if (copied >= nextCheck) {
            if (!Continue()) return false;
            nextCheck = copied + kCheckEvery;
        }
    }
}

bool FileCopier::CopyLink(int srcDir, const std::string& name, const struct stat& st, int dstDir) {
    std::string target;
    if (!ReadLink(srcDir, name, static_cast<size_t>(st.st_size), target)) return false;

    std::string temporary;
    int result = -1;
    for (int attempt = 0; attempt < kNameAttempts && result != 0; ++attempt) {
        temporary = MakeTemporaryName();
        result = symlinkat(target.c_str(), dstDir, temporary.c_str());
        if (result != 0 && errno != EEXIST) break;
    }
    if (result != 0) {
        // A link holds no data; a backup disk that cannot hold links still
        // takes everything else.
        return LinksUnsupported(errno);
    }
    if (MayChangeOwner())
        (void)fchownat(dstDir, temporary.c_str(), st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
    struct timespec times[2];
    (void)utimensat(dstDir, temporary.c_str(), TimesOf(st, times), AT_SYMLINK_NOFOLLOW);
    if (renameat(dstDir, temporary.c_str(), dstDir, name.c_str()) != 0) {
        unlinkat(dstDir, temporary.c_str(), 0);
        return false;
    }
    ++m_stats.files;
    return true;
}

bool FileCopier::CopyFolder(int srcDir, const std::string& name, const struct stat& st,
                            int dstDir) {
    // A new folder stays private until its contents are in; an existing one
    // is merged into and keeps its own mode and times.
    const bool created = mkdirat(dstDir, name.c_str(), 0700) == 0;
    if (!created) {
        struct stat existing;
        if (errno != EEXIST) return false;
        if (fstatat(dstDir, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(existing.st_mode))
            return false;
    }
    Fd src(openat(srcDir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    Fd dst(openat(dstDir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!src || !dst) return false;
    if (!CopyContents(src.Get(), dst.Get())) return false;
    if (created) {
        if (MayChangeOwner()) (void)fchown(dst.Get(), st.st_uid, st.st_gid);
        (void)fchmod(dst.Get(), st.st_mode & 07777);
        struct timespec times[2];
        (void)futimens(dst.Get(), TimesOf(st, times));
    }
    return true;
}

bool FileCopier::CopyContents(int srcFolder, int dstFolder) {
    const int listing = dup(srcFolder);
    if (listing < 0) return false;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(listing), &closedir);
    if (!dir) {
        close(listing);
        return false;
    }
    // The names are read before any is copied: a listing that runs while
    // entries appear in the folder it reads (a destination inside the
    // source) may or may not see them.
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || IsTemporaryName(name)) continue;
        names.push_back(name);
        errno = 0;
    }
    if (errno != 0) return false;
    for (const std::string& name : names) {
        if (!Continue()) return false;
        if (!CopyEntry(dirfd(dir.get()), name, dstFolder)) return false;
    }
    return true;
}

}  // namespace pv::linux_platform::copy
