#include "platform/linux/FileCopier.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/linux/CaseFolding.h"
#include "platform/linux/HardLinks.h"
#include "platform/linux/TemporaryFile.h"
#include "platform/linux/TemporaryName.h"

namespace pv::linux_platform::copy {
namespace {

// Kernel-side copies go in large pieces; between pieces the copy asks whether
// to go on, so that removing the disk stops even a copy of one huge file.
constexpr size_t kRangeChunk = size_t{64} << 20;
constexpr size_t kBufferSize = size_t{1} << 20;
constexpr uint64_t kCheckEvery = uint64_t{64} << 20;
constexpr int kNameAttempts = 16;

// Errors that mean "this pair of files cannot be copied inside the kernel".
bool RangeCopyUnsupported(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
           error == EBADF || error == ETXTBSY;
}

bool DiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

}  // namespace

const struct timespec* TimesWithin(const struct stat& st, const TimeRange& range,
                                   struct timespec (&times)[2]) {
    const auto clamped = [&range](const struct timespec& time) {
        const FileTime kept = range.Clamp(
            FileTime{static_cast<int64_t>(time.tv_sec), static_cast<int32_t>(time.tv_nsec)});
        struct timespec out {};
        out.tv_sec = static_cast<time_t>(kept.seconds);
        out.tv_nsec = kept.nanoseconds;
        return out;
    };
    times[0] = clamped(st.st_atim);
    times[1] = clamped(st.st_mtim);
    return times;
}

namespace {

bool ChangeMode(int dir, mode_t mode) {
    // The folder may be open for its path only; it is reached through the
    // descriptor, never through a path.
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", dir);
    return chmod(self, mode) == 0;
}

}  // namespace

WritableFolders::~WritableFolders() {
    for (auto& [folder, mode] : m_granted) (void)ChangeMode(folder.Get(), mode);
}

bool WritableFolders::Grant(int dir) {
    const int error = errno;
    struct stat st;
    bool granted = false;
    if (fstat(dir, &st) == 0 && S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR)) {
        Fd own(openat(dir, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        granted = own && ChangeMode(own.Get(), (st.st_mode & 07777) | S_IWUSR);
        if (granted) m_granted.emplace_back(std::move(own), st.st_mode & 07777);
    }
    errno = error;
    return granted;
}

template <class Op>
bool FileCopier::Writing(int dir, Op op) {
    if (op()) return true;
    if (errno != EACCES || !m_options.mayMakeWritable || !m_writable.Grant(dir)) return false;
    return op();
}

std::optional<uint64_t> RoomOn(int fd) {
    struct statvfs room;
    // A disk that counts no blocks at all (FAT through fusefat) says nothing
    // of its room.
    if (fstatvfs(fd, &room) != 0 || room.f_blocks == 0) return std::nullopt;
    // What an ordinary user may still write; the blocks kept for root are
    // not the backup's.
    return static_cast<uint64_t>(room.f_bavail) * room.f_frsize;
}

namespace {

char* ThreadBuffer() {
    thread_local std::unique_ptr<char[]> buffer;
    if (!buffer) buffer = std::make_unique<char[]>(kBufferSize);
    return buffer.get();
}

// The names pushed while an entry is copied, popped on every way out.
class NameScope {
  public:
    NameScope(std::vector<std::string>& names, const std::string& name) : m_names(names) {
        m_names.push_back(name);
    }
    ~NameScope() { m_names.pop_back(); }
    NameScope(const NameScope&) = delete;
    NameScope& operator=(const NameScope&) = delete;

  private:
    std::vector<std::string>& m_names;
};

// A claim on the names of a file with several, for one copy of one of them:
// either an earlier name's copy to link to, or this name is the one copied
// (and the claim tells the others how that went).
class NameClaim {
  public:
    NameClaim(HardLinks* links, const struct stat& source) : m_links(links), m_source(source) {
        if (m_links) m_earlier = m_links->Claim(source, m_first);
    }
    ~NameClaim() {
        if (m_first) m_links->NotCopied(m_source);
    }
    NameClaim(const NameClaim&) = delete;
    NameClaim& operator=(const NameClaim&) = delete;

    const std::optional<HardLinks::Copy>& Earlier() const { return m_earlier; }

    // Gives the earlier name's copy this name in dir too; false when it
    // cannot (the name is taken, the copy is no longer there, the disk holds
    // no hard links).
    bool LinkEarlier(int dir, const std::string& name) const {
        const HardLinks::Copy& copy = *m_earlier;
        struct stat now;
        if (fstatat(copy.folder->Get(), copy.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(now.st_mode) || now.st_ino != copy.inode)
            return false;
        if (linkat(copy.folder->Get(), copy.name.c_str(), dir, name.c_str(), 0) == 0) return true;
        if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS || errno == EMLINK)
            m_links->Refused();
        return false;
    }

    // This name's copy landed as name in dir.
    void Landed(int dir, const std::string& name, int file) {
        if (!m_first) return;
        struct stat st;
        if (fstat(file, &st) == 0) {
            m_links->Copied(m_source, dir, name, st.st_ino);
            m_first = false;
        }
    }

  private:
    HardLinks* m_links;
    const struct stat& m_source;
    std::optional<HardLinks::Copy> m_earlier;
    bool m_first = false;
};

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

std::string FileCopier::FailedPath() const { return m_failedPath; }

std::string FileCopier::NamesSoFar() const {
    std::string path;
    for (const std::string& name : m_names) path += (path.empty() ? "" : "/") + name;
    return path;
}

bool FileCopier::Continue() {
    if (m_stopped || (m_keepGoing && !m_keepGoing())) m_stopped = true;
    return !m_stopped;
}

// Notes the first failure with the names that lead to it; a stop asked for
// from outside is no failure.
bool FileCopier::Fail() {
    if (!m_stopped && !m_failedError) {
        m_failedError = errno;
        m_failedPath = NamesSoFar();
    }
    return false;
}

void FileCopier::PassOver(Refusal refusal, int error) {
    m_stats.refused.push_back(RefusedEntry{NamesSoFar(), refusal, std::strerror(error)});
}

bool FileCopier::PassOverOrFail(CopyStep step, int dstDir) {
    const int error = errno;
    auto refusal = m_stopped ? std::nullopt : RefusalFor(step, error);
    // A name refused as missing while the folder it goes to is gone is the
    // folder's failure.
    if (refusal && error == ENOENT && dstDir >= 0 && !FolderStillThere(dstDir)) refusal.reset();
    if (!refusal) {
        errno = error;
        return Fail();
    }
    PassOver(*refusal, error);
    return true;
}

FileCopier::Placed FileCopier::PlacedOrFailed(CopyStep step, int dstDir) {
    return PassOverOrFail(step, dstDir) ? Placed::PassedOver : Placed::Failed;
}

bool FileCopier::CopyEntry(int srcDir, const std::string& name, int dstDir) {
    NameScope scope(m_names, name);
    struct stat st;
    if (fstatat(srcDir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return PassOverOrFail(CopyStep::ReadSource);
    if (S_ISREG(st.st_mode)) return CopyRegular(srcDir, name, dstDir);
    if (S_ISLNK(st.st_mode)) return CopyLink(srcDir, name, st, dstDir);
    if (S_ISDIR(st.st_mode)) {
        if (st.st_dev == m_options.passOverDev && st.st_ino == m_options.passOverIno) return true;
        return CopyFolder(srcDir, name, st, dstDir);
    }
    return true;  // sockets, fifos and device nodes are not backed up
}

bool FileCopier::CopyRegular(int srcDir, const std::string& name, int dstDir) {
    Fd in(openat(srcDir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!in || fstat(in.Get(), &st) != 0) return PassOverOrFail(CopyStep::ReadSource);
    if (!S_ISREG(st.st_mode)) return true;  // swapped for a special file meanwhile
    if (m_options.largestFile && static_cast<uint64_t>(st.st_size) > *m_options.largestFile) {
        PassOver(Refusal::TooLarge, EFBIG);
        m_stats.refused.back().largest = *m_options.largestFile;
        return true;
    }

    // A further name of a file copied under an earlier one becomes a name of
    // that copy; a name that replaces a file decided on is copied.
    const bool linkable = m_options.hardLinks && st.st_nlink > 1 &&
                          !(TopLevel() && m_options.replaced && m_options.replaced->has_value());
    NameClaim claim(linkable ? m_options.hardLinks : nullptr, st);
    if (claim.Earlier() && claim.LinkEarlier(dstDir, name)) {
        ++m_stats.files;
        return true;
    }

    std::string named;
    // An unnamed file can be made with its mode at once; nobody sees it
    // before it is complete.
    const mode_t mode = ModeOfCopy(st, dstDir, name);
    Fd out;
    if (!m_options.namedTemporaries)
        (void)Writing(dstDir, [&] { return static_cast<bool>(out = CreateUnnamed(dstDir, mode)); });
    int tempDir = -1;
    if (!out && (m_options.namedTemporaries || NoUnnamedFiles(errno))) {
        tempDir = TemporariesFolder();
        if (tempDir >= 0) out = CreateNamedLocked(tempDir, named);
    }
    if (!out) return Fail();
    struct stat where;
    const bool sameDisk = m_options.destDev
                              ? *m_options.destDev == st.st_dev
                              : fstat(dstDir, &where) == 0 && where.st_dev == st.st_dev;

    uint64_t copied = 0;
    const auto size = static_cast<uint64_t>(st.st_size);
    const bool holes = static_cast<uint64_t>(st.st_blocks) * 512 < size;
    const Data data = holes ? CopyDataAroundHoles(in.Get(), out.Get(), size, copied)
                            : CopyData(in.Get(), out.Get(), size, sameDisk, copied);
    if (data != Data::Done) {
        if (!named.empty()) unlinkat(tempDir, named.c_str(), 0);
        return data == Data::PassedOver;
    }
    // Filesystems without Unix modes (FAT) refuse some modes; the data and
    // the times matter, the mode is kept where it can be.
    if (!named.empty() || !CreatedWithExactly(mode)) (void)fchmod(out.Get(), mode);
    // Without its own last-write time the copy would look newer than its
    // original, and a later Synchronize would copy it back over it.
    struct timespec times[2];
    const bool timed = futimens(out.Get(), TimesFor(st, times)) == 0 || Fail();
    Placed placed = timed ? PutInPlace(dstDir, name, out.Get(), named) : Placed::Failed;
    if (placed == Placed::Yes) claim.Landed(dstDir, name, out.Get());
    if (!out.Close() && placed == Placed::Yes) placed = Placed::Failed;  // a late write error
    if (placed != Placed::Yes && !named.empty()) unlinkat(tempDir, named.c_str(), 0);
    if (placed != Placed::Yes) return placed != Placed::Failed;
    if (m_options.timesAfterPlacing)
        (void)utimensat(dstDir, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
    ++m_stats.files;
    m_stats.bytes += copied;
    return true;
}

// Puts the complete file under its name: an unnamed file is linked in (under
// a temporary name first when it replaces another), a named one renamed.
FileCopier::Placed FileCopier::PutInPlace(int dstDir, const std::string& name, int file,
                                          const std::string& named) {
    const bool checked = TopLevel() && m_options.replaced;
    const bool expectMissing = checked && !m_options.replaced->has_value();
    if (named.empty()) {
        if (!checked || expectMissing) {
            if (Writing(dstDir, [&] { return LinkIn(file, dstDir, name); })) return Placed::Yes;
            if (errno != EEXIST) return PlacedOrFailed(CopyStep::MakeName, dstDir);
            if (expectMissing) return Placed::Kept;  // it was made meanwhile
        }
        // Named for a moment before it replaces the old file: locked, and
        // named after its own number, so that another run's listing leaves it
        // alone and a leftover of a crash right here is still recognised.
        struct stat st;
        if (fstat(file, &st) != 0 || flock(file, LOCK_EX | LOCK_NB) != 0)
            return Fail(), Placed::Failed;
        const std::string temporary = TemporaryNameFor(st.st_ino);
        if (!Writing(dstDir, [&] { return LinkIn(file, dstDir, temporary); }))
            return Fail(), Placed::Failed;
        const Placed placed = SwapIn(dstDir, temporary, dstDir, name);
        if (placed != Placed::Yes) unlinkat(dstDir, temporary.c_str(), 0);
        return placed;
    }
    const int tempDir = TemporariesFolder();
    if (expectMissing) {
        if (Writing(dstDir, [&] {
                return renameat2(tempDir, named.c_str(), dstDir, name.c_str(), RENAME_NOREPLACE) ==
                       0;
            }))
            return Placed::Yes;
        if (errno == EEXIST) return Placed::Kept;
        if (errno != EINVAL) return PlacedOrFailed(CopyStep::MakeName, dstDir);
    }
    return SwapIn(tempDir, named, dstDir, name);
}

FileCopier::Placed FileCopier::SwapIn(int tempDir, const std::string& temporary, int dstDir,
                                      const std::string& name) {
    if (TopLevel() && m_options.replaced && !StillAsDecided(dstDir, name)) return Placed::Kept;
    if (!Writing(dstDir,
                 [&] { return renameat(tempDir, temporary.c_str(), dstDir, name.c_str()) == 0; }))
        return PlacedOrFailed(CopyStep::MakeName, dstDir);
    return Placed::Yes;
}

mode_t FileCopier::ModeOfCopy(const struct stat& st, int dstDir, const std::string& name) const {
    if (!m_options.defaultModes) return st.st_mode & kKeptModeBits;
    // The mode the disk shows says nothing: a file already there keeps its
    // own, a new one gets what a new file gets.
    struct stat there;
    if (fstatat(dstDir, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(there.st_mode))
        return there.st_mode & kKeptModeBits;
    return DefaultMode(false);
}

int FileCopier::TemporariesFolder() {
    if (m_temporariesFolder == -2)
        m_temporariesFolder = m_options.workFolder ? m_options.workFolder() : -1;
    return m_temporariesFolder;
}

// The file about to be replaced is still the one the caller decided on: a
// file saved meanwhile is newer than its backup and must stay.
bool FileCopier::StillAsDecided(int dstDir, const std::string& name) const {
    struct stat now;
    const bool there = fstatat(dstDir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    const std::optional<FileEntry>& decided = *m_options.replaced;
    if (!decided) return !there;
    if (!there) return false;
    if (static_cast<uint64_t>(now.st_size) != decided->size || TimeOf(now) != decided->mtime)
        return false;
    return decided->inode == 0 || (static_cast<uint64_t>(now.st_ino) == decided->inode &&
                                   static_cast<uint64_t>(now.st_dev) == decided->device);
}

FileCopier::Data FileCopier::CopyData(int in, int out, uint64_t size, bool sameDisk,
                                      uint64_t& copied) {
    if (size == 0) return CopyDataByReading(in, out, size, copied);
    if (!sameDisk) return CopyDataBySending(in, out, size, copied);
    uint64_t nextCheck = kCheckEvery;
    while (copied < size) {
        const ssize_t n = copy_file_range(in, nullptr, out, nullptr, kRangeChunk, 0);
        if (n > 0) {
            copied += static_cast<uint64_t>(n);
            if (copied >= nextCheck) {
                if (!Continue()) return Data::Failed;
                nextCheck = copied + kCheckEvery;
            }
            continue;
        }
        // Some filesystems answer 0 at once for files they generate; read
        // those the ordinary way. A file that shrank ends here.
        if (n == 0) return copied == 0 ? CopyDataByReading(in, out, size, copied) : Data::Done;
        if (errno == EINTR) continue;
        if (RangeCopyUnsupported(errno)) return CopyDataBySending(in, out, size, copied);
        if (errno == EFBIG || DiskFull(errno)) return WriteFailed(size, copied);
        // Reading and writing apart tells which side failed.
        return CopyDataByReading(in, out, size, copied);
    }
    return Data::Done;
}

// Between two filesystems (the normal case for a backup disk) the kernel
// still moves the data without a copy through this process.
FileCopier::Data FileCopier::CopyDataBySending(int in, int out, uint64_t size, uint64_t& copied) {
    uint64_t nextCheck = copied + kCheckEvery;
    while (copied < size) {
        const ssize_t n = sendfile(out, in, nullptr, kRangeChunk);
        if (n == 0) return Data::Done;  // the file shrank
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EFBIG || DiskFull(errno)) return WriteFailed(size, copied);
            // Not sendable, or failed on one side: reading and writing apart
            // goes on from here and tells which side it was.
            return CopyDataByReading(in, out, size, copied);
        }
        copied += static_cast<uint64_t>(n);
        if (copied >= nextCheck) {
            if (!Continue()) return Data::Failed;
            nextCheck = copied + kCheckEvery;
        }
    }
    return Data::Done;
}

FileCopier::Data FileCopier::CopyDataByReading(int in, int out, uint64_t size, uint64_t& copied) {
    char* buffer = ThreadBuffer();
    uint64_t nextCheck = copied + kCheckEvery;
    for (;;) {
        const ssize_t n = read(in, buffer, kBufferSize);
        if (n == 0) return Data::Done;
        if (n < 0) {
            if (errno == EINTR) continue;
            return PassOverOrFail(CopyStep::ReadSource) ? Data::PassedOver : Data::Failed;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return WriteFailed(size, copied + static_cast<uint64_t>(done));
            }
            done += w;
        }
        copied += static_cast<uint64_t>(n);
        if (copied >= nextCheck) {
            if (!Continue()) return Data::Failed;
            nextCheck = copied + kCheckEvery;
        }
    }
}

// A file with holes (a disk image, a database) is copied by its data alone,
// so that its holes stay holes where the disk it goes to keeps them; a disk
// that keeps none fills them in as the file grows past them.
FileCopier::Data FileCopier::CopyDataAroundHoles(int in, int out, uint64_t size, uint64_t& copied) {
    char* buffer = ThreadBuffer();
    uint64_t nextCheck = kCheckEvery;
    const auto end = static_cast<off_t>(size);
    for (off_t at = 0; at < end;) {
        const off_t data = lseek(in, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;  // only a hole from here
        if (data < 0) return PassOverOrFail(CopyStep::ReadSource) ? Data::PassedOver : Data::Failed;
        off_t hole = lseek(in, data, SEEK_HOLE);
        if (hole < 0 || hole > end) hole = end;
        for (off_t pos = data; pos < hole;) {
            const auto want = static_cast<size_t>(std::min<off_t>(hole - pos, kBufferSize));
            const ssize_t n = pread(in, buffer, want, pos);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0)
                return PassOverOrFail(CopyStep::ReadSource) ? Data::PassedOver : Data::Failed;
            if (n == 0) return Data::Done;  // the file shrank
            for (ssize_t done = 0; done < n;) {
                const ssize_t w =
                    pwrite(out, buffer + done, static_cast<size_t>(n - done), pos + done);
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) return WriteFailed(size, static_cast<uint64_t>(pos + done));
                done += w;
            }
            pos += n;
            copied += static_cast<uint64_t>(n);
            if (copied >= nextCheck) {
                if (!Continue()) return Data::Failed;
                nextCheck = copied + kCheckEvery;
            }
        }
        at = hole;
    }
    // The last hole, if any, and the file's whole size; a disk that will
    // not grow a file that far holds no file that large.
    if (ftruncate(out, end) == 0) return Data::Done;
    if (errno == EFBIG || errno == EPERM) {
        PassOver(Refusal::TooLarge, errno);
        return Data::PassedOver;
    }
    return WriteFailed(size, 0);
}

// A file larger than the disk holds, or one that on its own needs more room
// than the disk has left, is passed over; a disk that is simply full (the
// file would fit in what was free before the run filled it) ends the copy.
FileCopier::Data FileCopier::WriteFailed(uint64_t size, uint64_t written) {
    const int error = errno;
    if (DiskFull(error)) {
        if (m_options.roomAtStart && *m_options.roomAtStart < size) {
            PassOver(Refusal::NoRoom, error);
            return Data::PassedOver;
        }
        errno = error;
        return Fail(), Data::Failed;
    }
    if (RefusalFor(CopyStep::WriteData, error, written) == Refusal::TooLarge) {
        PassOver(Refusal::TooLarge, error);
        m_stats.refused.back().largest = written;
        return Data::PassedOver;
    }
    errno = error;
    return Fail(), Data::Failed;
}

bool FileCopier::CopyLink(int srcDir, const std::string& name, const struct stat& st, int dstDir) {
    std::string target;
    if (!ReadLink(srcDir, name, static_cast<size_t>(st.st_size), target))
        return PassOverOrFail(CopyStep::ReadSource);
    struct timespec times[2];
    // A link is whole the moment it exists: a new name is made directly.
    if (Writing(dstDir, [&] { return symlinkat(target.c_str(), dstDir, name.c_str()) == 0; })) {
        (void)utimensat(dstDir, name.c_str(), TimesFor(st, times), AT_SYMLINK_NOFOLLOW);
        ++m_stats.files;
        return true;
    }
    // A disk that cannot hold links (FAT, exFAT) still takes everything
    // else; the link is named among the entries passed over.
    if (errno != EEXIST) return PassOverOrFail(CopyStep::MakeLink, dstDir);
    if (TopLevel() && m_options.replaced && !m_options.replaced->has_value()) return true;

    std::string temporary;
    int result = -1;
    for (int attempt = 0; attempt < kNameAttempts && result != 0; ++attempt) {
        temporary = MakeTemporaryName();
        result = symlinkat(target.c_str(), dstDir, temporary.c_str());
        if (result != 0 && errno != EEXIST) break;
    }
    if (result != 0) return Fail();
    (void)utimensat(dstDir, temporary.c_str(), TimesFor(st, times), AT_SYMLINK_NOFOLLOW);
    const Placed placed = SwapIn(dstDir, temporary, dstDir, name);
    if (placed != Placed::Yes) unlinkat(dstDir, temporary.c_str(), 0);
    if (placed == Placed::Failed) return false;
    if (placed == Placed::Yes) ++m_stats.files;
    return true;
}

bool FileCopier::CopyFolder(int srcDir, const std::string& name, const struct stat& st,
                            int dstDir) {
    // A folder that cannot be read is passed over before anything is made
    // for it: an empty copy would pass for a backup of it.
    Fd src(openat(srcDir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!src) return PassOverOrFail(CopyStep::ReadSource);
    // A new folder stays private until its contents are in; an existing one
    // is merged into and keeps its own mode and times.
    const bool created = Writing(dstDir, [&] { return mkdirat(dstDir, name.c_str(), 0700) == 0; });
    if (!created && errno != EEXIST) return PassOverOrFail(CopyStep::MakeName, dstDir);
    // Opening without following refuses a file or a link where the folder
    // would go: writing through a link would put files outside the backup.
    Fd dst(openat(dstDir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dst) return Fail();
    if (!CopyContents(src.Get(), dst.Get(), created)) return false;
    if (created) {
        (void)fchmod(dst.Get(),
                     m_options.defaultModes ? DefaultMode(true) : st.st_mode & kKeptModeBits);
        // After the contents: writing them changed the folder's times.
        struct stat now;
        struct timespec times[2];
        if (fstat(src.Get(), &now) == 0) (void)futimens(dst.Get(), TimesFor(now, times));
    }
    return true;
}

bool FileCopier::CopyContents(int srcFolder, int dstFolder, bool madeHere) {
    const int listing = dup(srcFolder);
    if (listing < 0) return Fail();
    std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(listing), &closedir);
    if (!dir) {
        close(listing);
        return Fail();
    }
    // The names are read before any is copied: a listing that runs while
    // entries appear in the folder it reads (a destination inside the
    // source) may or may not see them.
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
        errno = 0;
    }
    if (errno != 0) return PassOverOrFail(CopyStep::ReadSource);
    const bool twinsPossible = madeHere && m_options.foldsCase;
    // Twins are met in byte order, so that the one held is the one the
    // engine holds.
    if (twinsPossible) std::sort(names.begin(), names.end());
    std::unordered_map<std::string, std::string> copiedByKey;
    for (const std::string& name : names) {
        if (!Continue()) return false;
        if (twinsPossible && IsTwinOfCopied(dirfd(dir.get()), name, dstFolder, copiedByKey))
            continue;
        if (!CopyEntry(dirfd(dir.get()), name, dstFolder)) return false;
        if (twinsPossible) copiedByKey.emplace(CaseKeyOf(name), name);
    }
    return true;
}

bool FileCopier::IsTwinOfCopied(int srcFolder, const std::string& name, int dstFolder,
                                const std::unordered_map<std::string, std::string>& copiedByKey) {
    struct stat there;
    if (fstatat(dstFolder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) return false;
    struct stat st;
    if (S_ISDIR(there.st_mode) && fstatat(srcFolder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode))
        return false;  // folders of twin names merge
    const auto held = copiedByKey.find(CaseKeyOf(name));
    NameScope scope(m_names, name);
    m_stats.refused.push_back(RefusedEntry{NamesSoFar(), Refusal::CaseTwin,
                                           held == copiedByKey.end() ? "" : held->second});
    return true;
}

}  // namespace pv::linux_platform::copy
