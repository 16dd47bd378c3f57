#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/DiskTraits.h"
#include "platform/IFileSystem.h"
#include "platform/linux/EntryRefusal.h"

namespace pv::linux_platform::copy {

// A copy never carries set-user-id or set-group-id bits: a file restored from
// a backup disk (which anyone may have written) must not become a program
// that runs with its owner's rights. Copies belong to whoever runs the
// backup, as root too, for the same reason.
inline constexpr mode_t kKeptModeBits = 01777;

// The last-write time of what st describes.
inline FileTime TimeOf(const struct stat& st) {
    return FileTime{static_cast<int64_t>(st.st_mtim.tv_sec),
                    static_cast<int32_t>(st.st_mtim.tv_nsec)};
}

// The access and last-write times of st clamped to range, in times.
const struct timespec* TimesWithin(const struct stat& st, const TimeRange& range,
                                   struct timespec (&times)[2]);

// A file descriptor closed when it goes out of scope.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd&& other) noexcept : m_fd(other.Release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();

    int Get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    int Release();
    // Closes now and reports whether the close succeeded (a late write error).
    bool Close();

  private:
    int m_fd = -1;
};

// What the link name in dir points to; sizeHint is the link's size as
// listed. False (errno set) when it cannot be read.
[[nodiscard]] bool ReadLink(int dir, const std::string& name, size_t sizeHint, std::string& target);

// The room left for files on the disk of fd; nothing when it cannot be told.
[[nodiscard]] std::optional<uint64_t> RoomOn(int fd);

class HardLinks;

// How one copy goes about its work.
struct CopyOptions {
    // Where the first names of files with several names were copied to:
    // their other names become names of those copies. Unset: each name is
    // copied.
    HardLinks* hardLinks = nullptr;
    // The disk has no unnamed temporaries (FAT): files are written under a
    // locked temporary name instead, in the work folder workFolder gives
    // (made the first time it is asked for; -1 when none can be had).
    bool namedTemporaries = false;
    std::function<int()> workFolder;
    // The run's destination folder, passed over wherever it turns up inside
    // a source, however it is spelt.
    dev_t passOverDev = 0;
    ino_t passOverIno = 0;
    // The destination's filesystem, when known: within one filesystem the
    // data is copied inside it, between two it is sent.
    std::optional<dev_t> destDev;
    // For a single file: the file it may replace, as the caller saw it
    // (nothing for "missing"); unset to replace whatever is there.
    const std::optional<FileEntry>* replaced = nullptr;
    // The room the destination's disk had when the run opened it: a file
    // larger than that would never fit and is passed over, while a disk that
    // fills up on the way ends the copy. Unset: unknown, every disk full
    // ends the copy.
    std::optional<uint64_t> roomAtStart;
    // The times the destination's disk can hold: times set there are
    // clamped to them, so that the disk stores the ends of its range and not
    // a time it would wrap round (FAT through FUSE keeps years modulo 128).
    TimeRange timeRange;
    // The destination's disk sets the time of a rename on the renamed file
    // (FAT through fusefat): a file's times are set again once it has its
    // name.
    bool timesAfterPlacing = false;
    // The largest file the destination's disk took, once one larger was
    // refused: larger files are passed over without writing them first.
    std::optional<uint64_t> largestFile;
    // Writing into a folder of the backup that is read-only (backed up from
    // a read-only source folder) makes it writable for the copy; its mode is
    // set back when the copy ends, as rsync does.
    bool mayMakeWritable = false;
    // The source's disk keeps no modes (it shows one for all): new files and
    // folders get the defaults less the umask, a replaced file keeps its own.
    bool defaultModes = false;
    // The destination's disk takes names that differ only in case for one:
    // in a folder this copy makes, a file whose name the disk finds there
    // already is another's twin and is passed over (folders merge).
    bool foldsCase = false;
};

// Folders a copy made writable for itself, set back to their modes when it
// ends. Only a folder of one's own can be, and only one without write
// permission for its owner is.
class WritableFolders {
  public:
    WritableFolders() = default;
    WritableFolders(const WritableFolders&) = delete;
    WritableFolders& operator=(const WritableFolders&) = delete;
    ~WritableFolders();

    // Makes dir writable for its owner; false when it was already or cannot be.
    bool Grant(int dir);

  private:
    std::vector<std::pair<Fd, mode_t>> m_granted;
};

// Copies entries between two open folders, never following a link on either
// side. Each file is written unseen, given its mode and times, and put under
// its name only when complete; a failure leaves what was there. An entry that
// cannot be copied because of itself is passed over, named in the stats with
// the names from the copied entry down to it, and the copy goes on.
class FileCopier {
  public:
    FileCopier(const KeepGoing& keepGoing, CopyStats& stats, const CopyOptions& options)
        : m_keepGoing(keepGoing), m_stats(stats), m_options(options) {}

    // Copies entry name of srcDir into dstDir under the same name: a file or
    // link replaces a same-named file or link, a folder merges into an
    // existing folder. Special files are passed over.
    [[nodiscard]] bool CopyEntry(int srcDir, const std::string& name, int dstDir);

    // The names from the copied entry down to the one that failed, and the
    // system's error; nothing when the copy was stopped or did not fail.
    [[nodiscard]] const std::optional<int>& FailedError() const { return m_failedError; }
    [[nodiscard]] std::string FailedPath() const;

  private:
    enum class Placed { Yes, Kept, Failed, PassedOver };

    bool CopyRegular(int srcDir, const std::string& name, int dstDir);
    bool CopyLink(int srcDir, const std::string& name, const struct stat& st, int dstDir);
    bool CopyFolder(int srcDir, const std::string& name, const struct stat& st, int dstDir);
    bool CopyContents(int srcFolder, int dstFolder, bool madeHere);
    // In a folder this copy made, an entry whose name is there already:
    // another's twin on a disk that folds case.
    bool IsTwinOfCopied(int srcFolder, const std::string& name, int dstFolder,
                        const std::unordered_map<std::string, std::string>& copiedByKey);
    // How copying a file's data ended.
    enum class Data { Done, PassedOver, Failed };

    Data CopyData(int in, int out, uint64_t size, bool sameDisk, uint64_t& copied);
    Data CopyDataBySending(int in, int out, uint64_t size, uint64_t& copied);
    Data CopyDataByReading(int in, int out, uint64_t size, uint64_t& copied);
    Data CopyDataAroundHoles(int in, int out, uint64_t size, uint64_t& copied);
    Data WriteFailed(uint64_t size, uint64_t written);
    Placed PutInPlace(int dstDir, const std::string& name, int file, const std::string& named);
    // Renames the complete temporary (in tempDir) to name in dstDir.
    Placed SwapIn(int tempDir, const std::string& temporary, int dstDir, const std::string& name);
    // Runs op, which writes into dir; when the folder refused it (EACCES)
    // and may be made writable, once more after that.
    template <class Op>
    bool Writing(int dir, Op op);
    // Where named temporaries are written; -1 when nowhere.
    int TemporariesFolder();
    // The mode of the copy of st that goes to name in dstDir.
    mode_t ModeOfCopy(const struct stat& st, int dstDir, const std::string& name) const;
    bool StillAsDecided(int dstDir, const std::string& name) const;
    bool Continue();
    bool Fail();
    // The times of st as they are set on its copy.
    const struct timespec* TimesFor(const struct stat& st, struct timespec (&times)[2]) const {
        return TimesWithin(st, m_options.timeRange, times);
    }
    // Passes over the entry being copied when errno at this step is its own
    // fault (true), else fails the copy (false).
    bool PassOverOrFail(CopyStep step, int dstDir = -1);
    Placed PlacedOrFailed(CopyStep step, int dstDir);
    void PassOver(Refusal refusal, int error);
    std::string NamesSoFar() const;
    bool TopLevel() const { return m_names.size() == 1; }

    const KeepGoing& m_keepGoing;
    CopyStats& m_stats;
    const CopyOptions& m_options;
    std::vector<std::string> m_names;
    std::optional<int> m_failedError;
    int m_temporariesFolder = -2;  // -2: not asked for yet
    WritableFolders m_writable;
    std::string m_failedPath;
    bool m_stopped = false;
};

}  // namespace pv::linux_platform::copy
