#include "platform/linux/LinuxRunRecordFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace pv::linux_platform {
namespace {

// A rewrite that replaces the file between our open and our lock sends us
// round once more; more than a few in a row means something else is wrong.
constexpr int kOpenAttempts = 8;

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The file does not end in a line feed: its last line was cut short.
bool EndsTorn(int fd) {
    struct stat st {};
    char last = '\n';
    return ::fstat(fd, &st) == 0 && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 &&
           last != '\n';
}

// Hands the complete lines to visit from the last to the first, reading the
// file backwards a piece at a time.
bool ReadLinesFromTheEnd(int fd, const IRunRecordFile::LineVisitor& visit) {
    constexpr off_t kPiece = 64 * 1024;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    std::string piece;
    std::string line;  // the end of the line being read, found so far
    bool tooLong = false;
    // What follows the last line feed is a line cut short, or nothing.
    bool pastTheTornEnd = false;
    for (off_t end = st.st_size; end > 0;) {
        const off_t start = end > kPiece ? end - kPiece : 0;
        piece.resize(static_cast<std::size_t>(end - start));
        if (::pread(fd, piece.data(), piece.size(), start) != static_cast<ssize_t>(piece.size()))
            return false;
        end = start;
        std::size_t lineEnd = piece.size();
        for (std::size_t i = piece.size(); i-- > 0;) {
            if (piece[i] != '\n') continue;
            if (!tooLong && line.size() + (lineEnd - i - 1) <= IRunRecordFile::kLongestLine) {
                line.insert(0, piece, i + 1, lineEnd - i - 1);
                if (pastTheTornEnd && !visit(line)) return true;
            }
            pastTheTornEnd = true;
            line.clear();
            tooLong = false;
            lineEnd = i;
        }
        if (line.size() + lineEnd > IRunRecordFile::kLongestLine) {
            tooLong = true;
            line.clear();
        } else if (!tooLong) {
            line.insert(0, piece, 0, lineEnd);
        }
    }
    // The first line, which no line feed comes before.
    if (pastTheTornEnd && !tooLong) visit(line);
    return true;
}

std::optional<std::string> ReadFd(int fd) {
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return content;
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

int LinuxRunRecordFile::OpenLocked(int flags, Lock lock) {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        // Without blocking: a pipe put in the file's place would otherwise
        // hold the program until somebody writes to it.
        const int fd = ::open(m_path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd < 0) return -1;
        struct stat opened {
        }, named{};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            errno = EINVAL;
            return -1;
        }
        int locked;
        do {
            locked = ::flock(fd, lock == Lock::Shared ? LOCK_SH : LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        if (::lstat(m_path.c_str(), &named) == 0 && SameFile(opened, named)) return fd;
        ::close(fd);  // replaced by a rewrite meanwhile
    }
    errno = EAGAIN;
    return -1;
}

std::optional<std::string> LinuxRunRecordFile::MakeFolder() {
    const std::string folder = FolderOf(m_path);
    // Every missing folder on the way is private to the user, as the state
    // folders of the desktop are meant to be.
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return Reason("cannot make " + part);
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return Reason("cannot reach " + folder);
    if (!S_ISDIR(info.st_mode)) return folder + " is not a folder";
    return std::nullopt;
}

std::optional<std::string> LinuxRunRecordFile::Append(const std::string& line) {
    if (auto failed = MakeFolder()) return failed;
    // Alone with the file: a line another appender is writing must not be
    // taken for one cut short.
    const int fd = OpenLocked(O_RDWR | O_APPEND | O_CREAT, Lock::Exclusive);
    if (fd < 0) return Reason("cannot open " + m_path);
    // A line cut short by a killed writer is ended, so that this one does not
    // run on from it.
    const std::string whole = EndsTorn(fd) ? "\n" + line : line;
    // One write of the whole line: O_APPEND puts it at the end in one piece.
    ssize_t n;
    do {
        n = ::write(fd, whole.data(), whole.size());
    } while (n < 0 && errno == EINTR);
    std::optional<std::string> failed;
    if (n < 0)
        failed = Reason("cannot write " + m_path);
    else if (static_cast<std::size_t>(n) != whole.size())
        failed = "only part of a line went into " + m_path;
    ::close(fd);
    return failed;
}

bool LinuxRunRecordFile::ReadLinesBackwards(const LineVisitor& visit) {
    const int fd = OpenLocked(O_RDONLY, Lock::Shared);
    if (fd < 0) return errno == ENOENT;
    const bool read = ReadLinesFromTheEnd(fd, visit);
    ::close(fd);
    return read;
}

std::optional<std::string> LinuxRunRecordFile::ReadAll() {
    const int fd = OpenLocked(O_RDONLY, Lock::Shared);
    if (fd < 0) {
        if (errno == ENOENT) return std::string();
        return std::nullopt;
    }
    auto content = ReadFd(fd);
    ::close(fd);
    return content;
}

std::optional<std::string> LinuxRunRecordFile::Rewrite(const Edit& edit) {
    const int fd = OpenLocked(O_RDONLY, Lock::Exclusive);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        return Reason("cannot open " + m_path);
    }
    std::optional<std::string> failed;
    if (const auto current = ReadFd(fd); !current) {
        failed = Reason("cannot read " + m_path);
    } else if (const auto replacement = edit(*current)) {
        failed = ReplaceWith(*replacement);
    }
    // Closing gives up the lock only now that the new file is in place.
    ::close(fd);
    return failed;
}

std::optional<std::string> LinuxRunRecordFile::ReplaceWith(const std::string& content) {
    std::string temporary = FolderOf(m_path) + "/.runs.XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return Reason("cannot make a temporary file beside " + m_path);
    std::optional<std::string> failed;
    if (!WriteAll(fd, content) || ::fsync(fd) != 0) failed = Reason("cannot write " + temporary);
    ::close(fd);
    if (!failed && ::rename(temporary.c_str(), m_path.c_str()) != 0)
        failed = Reason("cannot replace " + m_path);
    if (failed) ::unlink(temporary.c_str());
    return failed;
}

WallTime LinuxWallClock::Now() {
    WallTime now;
    now.secondsSinceEpoch = static_cast<int64_t>(std::time(nullptr));
    const std::time_t t = static_cast<std::time_t>(now.secondsSinceEpoch);
    struct tm local {};
    if (::localtime_r(&t, &local)) now.utcOffsetSeconds = static_cast<int>(local.tm_gmtoff);
    return now;
}

}  // namespace pv::linux_platform
