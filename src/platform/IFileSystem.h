#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DiskTraits.h"
#include "platform/FileTime.h"

namespace pv {

enum class EntryKind { File, Folder, Symlink, Other };

struct FileEntry {
    std::string name;
    EntryKind kind = EntryKind::Other;
    uint64_t size = 0;  // full 64-bit size
    FileTime mtime;     // last-write time
    // Which file it is: two names of one file have the same pair; 0 and 0
    // when the copy layer cannot tell.
    uint64_t device = 0;
    uint64_t inode = 0;
    // The mode bits a copy keeps (no set-id bits); 0 when the copy layer
    // cannot tell.
    uint32_t mode = 0;
};

// Two entries name one file; false when the copy layer could not tell.
inline bool SameFile(const FileEntry& a, const FileEntry& b) {
    return a.inode != 0 && a.device == b.device && a.inode == b.inode;
}

// What a folder's tree holds: its entries at every depth, and the bytes of
// those that are not folders.
struct TreeSize {
    uint64_t entries = 0;
    uint64_t bytes = 0;
    // What those files hold without their holes (a sparse file's data only):
    // what they take on a disk that keeps holes.
    uint64_t dataBytes = 0;
};

// Asked between files of a long copy; false stops it (the enclosure went away).
using KeepGoing = std::function<bool()>;

// Why one entry could not be copied because of the entry itself, not of the
// disk as a whole: the copy passes over it and goes on with the rest.
enum class Refusal {
    Name,        // the disk it goes to cannot hold its name
    Link,        // the disk it goes to cannot hold links
    TooLarge,    // it is larger than the largest file that disk holds
    NoRoom,      // on its own it is larger than the room left on that disk
    Unreadable,  // it cannot be read (no permission, a bad place on its disk)
    Vanished,    // it went away, or was replaced, between its listing and its copy
    CaseTwin,    // the disk it goes to takes its name for another's (reason: that name)
};

// An entry a copy passed over: its path where it was copied from, why, and
// the system's own words for it.
struct RefusedEntry {
    std::string path;
    Refusal refusal = Refusal::Unreadable;
    std::string reason;
    // Too large: the size at which the disk took no more of it.
    uint64_t largest = 0;
};

// What one copy wrote: files and links landed under their final names, and
// their bytes; and the entries it passed over.
struct CopyStats {
    uint64_t files = 0;
    uint64_t bytes = 0;
    std::vector<RefusedEntry> refused;
};

// The modes of what is copied from the backup back to the source side.
enum class RestoredModes {
    AsOnTheBackup,   // the backup disk keeps modes: the copies take them
    SourceDefaults,  // it keeps none (it shows one mode for all): new files
                     // and folders get the defaults (0666 and 0777 less the
                     // umask), a replaced file keeps its own mode
};

// What creating one folder came to.
enum class FolderMade {
    Made,
    AlreadyThere,
    NameRefused,  // the disk cannot hold its name
    Failed,
};

// How the run's destination folder turned out when it was opened.
enum class TargetStatus {
    Ready,
    // A link on its way, or a folder of another filesystem than the drive's
    // (a disk mounted there, or none where one was expected).
    OffTheDrive,
    NotAFolder,  // a file is in the way, or the folder cannot be created
};

// Why the last copy failed: the file it was copying and the system's reason
// ("No space left on device"). Empty when it was stopped or did not fail.
struct CopyFailure {
    std::string path;
    std::string reason;
};

// The copy layer and the few filesystem calls the engine makes. Files are
// written unseen (a temporary) and put in place only when complete, so no
// file is ever visible under its final name before it is complete, and an
// interrupted copy leaves nothing behind that a user could take for a file.
//
// A run opens its destination folder once (OpenTarget) and each job item's
// folder once (OpenSource); every later path below one of them is reached
// from that open folder, one name at a time, never following a link, so that
// a link swapped in during the run, a name longer than a path may be, or a
// disk unmounted under the run cannot send the copy elsewhere.
class IFileSystem {
  public:
    virtual ~IFileSystem() = default;

    // The entry itself (links are not followed); nothing when it is missing.
    virtual std::optional<FileEntry> Lookup(const std::string& path) = 0;

    // The folder's entries, without "." and "..", without special files
    // (sockets, fifos, device nodes); in the destination folder's tree also
    // without the copy layer's temporaries, of which those an interrupted
    // copy left are removed here. False when the folder cannot be listed,
    // with errno saying why. A folder path that is itself a symbolic link is
    // not listed.
    virtual bool List(const std::string& folder, std::vector<FileEntry>& out) = 0;

    // Adds to size what List shows folder by folder below folder, leaving out
    // the folder that skip is (same device and inode) with its contents.
    // False, adding nothing, when folder itself cannot be listed.
    virtual bool MeasureTree(const std::string& folder, const std::optional<FileEntry>& skip,
                             TreeSize& size);

    // Creates one folder; false when it exists or cannot be created.
    virtual bool CreateDirectory(const std::string& path) = 0;

    // The same, saying what came of it. Copy layers that cannot tell a name
    // the disk refuses from another failure say Failed.
    [[nodiscard]] virtual FolderMade CreateFolder(const std::string& path) {
        if (CreateDirectory(path)) return FolderMade::Made;
        return Lookup(path) ? FolderMade::AlreadyThere : FolderMade::Failed;
    }
    virtual bool RemoveDirectory(const std::string& path) = 0;

    // Copies a file, link or folder into destFolder under its own name,
    // replacing same-named files and merging into an existing folder; a
    // missing destFolder is created; last-write times and modes are kept.
    // Links are copied as links, special files are passed over. An entry
    // that cannot be copied because of the entry itself (its name, its kind,
    // its size, unreadable, gone) is passed over and named in the stats; the
    // copy goes on and still succeeds. On failure whatever was there before
    // stays and no temporary is left.
    virtual bool CopyInto(const std::string& source, const std::string& destFolder,
                          const KeepGoing& keepGoing) = 0;

    // The same, adding what was written to stats. Copy layers that keep no
    // figures leave them as they are.
    virtual bool CopyInto(const std::string& source, const std::string& destFolder,
                          const KeepGoing& keepGoing, CopyStats& stats) {
        (void)stats;
        return CopyInto(source, destFolder, keepGoing);
    }

    // CopyInto of a single file or link that may return before the file is
    // in place: the copy layer writes several files at once. What it wrote,
    // and whether it failed, comes with FinishCopies, which must be called
    // before anything that relies on the file being in place (its folder's
    // times) and before keepGoing goes away. False when it failed at once or
    // an earlier one failed (LastFailure says which; nothing more begins
    // then). Copy layers that write one file at a time copy it here.
    virtual bool StartCopy(const std::string& source, const std::string& destFolder,
                           const KeepGoing& keepGoing, CopyStats& stats) {
        return CopyInto(source, destFolder, keepGoing, stats);
    }

    // The same for CopyOver: the file of its name is replaced only while it
    // is still the one the caller looked at, as the copy lands.
    virtual bool StartCopyOver(const std::string& source, const std::string& destFolder,
                               const std::optional<FileEntry>& replaced, const KeepGoing& keepGoing,
                               CopyStats& stats) {
        return CopyOver(source, destFolder, replaced, keepGoing, stats);
    }

    // Waits for the copies StartCopy began and adds what they wrote and
    // passed over to stats; false when one of them failed (LastFailure says
    // which, nothing when they were stopped).
    virtual bool FinishCopies(CopyStats& stats) {
        (void)stats;
        return true;
    }

    // As CopyInto for a single file or link, but the file of its name in
    // destFolder is replaced only while it is still the one the caller
    // looked at (same size, time and file; missing when replaced is empty).
    // A file changed in between is kept, nothing is copied, and the result
    // is still true: the next run decides again.
    virtual bool CopyOver(const std::string& source, const std::string& destFolder,
                          const std::optional<FileEntry>& replaced, const KeepGoing& keepGoing,
                          CopyStats& stats) {
        (void)replaced;
        return CopyInto(source, destFolder, keepGoing, stats);
    }

    // What the symbolic link at path points to, as written in it; nothing
    // when path is no link or cannot be read. Copy layers that cannot tell
    // say nothing, and links are then always copied again.
    virtual std::optional<std::string> LinkTarget(const std::string& path) {
        (void)path;
        return std::nullopt;
    }

    // Gives the folder dest the mode (without set-id bits) and the times of
    // the folder source, once dest's contents are in; what dest already has
    // is not written again.
    virtual bool KeepFolderAttributes(const std::string& source, const std::string& dest) {
        (void)source;
        (void)dest;
        return true;
    }

    // Opens the run's destination folder, creating it and its missing parents
    // below driveRoot; it must lie on the filesystem mounted at driveRoot
    // with no link on the way. An empty driveRoot checks nothing.
    virtual TargetStatus OpenTarget(const std::string& target, const std::string& driveRoot) {
        (void)driveRoot;
        if (!Lookup(target)) CreateDirectory(target);
        return TargetStatus::Ready;
    }

    // Opens the folder that holds a job item (the links on the user's own
    // path to it are followed, once).
    virtual void OpenSource(const std::string& folder) { (void)folder; }

    // Closes the folders OpenTarget and OpenSource opened, so that the disk
    // can be unmounted after the run; later paths are taken as they are.
    virtual void CloseFolders() {}

    // Whether the destination folder's path still leads to the folder
    // OpenTarget opened, on the same filesystem.
    [[nodiscard]] virtual bool TargetStillThere() { return true; }

    // Why the last failed copy failed; after OpenTarget said NotAFolder, the
    // folder on the way that could not be made and why.
    [[nodiscard]] virtual std::optional<CopyFailure> LastFailure() const { return std::nullopt; }

    // Where the link at path leads when it leads to a folder: that folder's
    // full path, links on the way resolved. Nothing for a path that is no
    // link or whose link leads elsewhere.
    [[nodiscard]] virtual std::optional<std::string> FolderBehindLink(const std::string& path) {
        (void)path;
        return std::nullopt;
    }

    // Flushes the filesystem that holds path to its disk; false when a write
    // to it failed since the run opened its destination there (LastFailure
    // says why).
    virtual bool Flush(const std::string& path) = 0;

    // The bytes that files written now may still take on the filesystem that
    // holds path (the destination folder's own while it is open); nothing
    // when the copy layer cannot tell.
    [[nodiscard]] virtual std::optional<uint64_t> FreeSpace(const std::string& path) {
        (void)path;
        return std::nullopt;
    }

    // What the disk of folder can hold, found by trying in folder, which
    // the run made for the purpose and removes afterwards; when folder lies
    // in the destination folder, the copy layer goes by the answer there for
    // the rest of the run. Copy layers that cannot tell give the defaults.
    [[nodiscard]] virtual DiskTraits ProbeDisk(const std::string& folder) {
        (void)folder;
        return {};
    }

    // The times the destination's disk can hold: times set in the
    // destination folder from now on are clamped to them.
    virtual void KeepTimesWithin(const TimeRange& range) { (void)range; }

    // The modes given to what is copied from the destination folder to
    // elsewhere (restored), from now on.
    virtual void SetRestoredModes(RestoredModes modes) { (void)modes; }

    // The key under which a disk that ignores case may keep name: two names
    // of one key are candidates for one entry there (the disk says whether
    // they are). Copy layers without a Unicode case folding fold ASCII.
    [[nodiscard]] virtual std::string CaseKey(std::string_view name) const {
        std::string key(name);
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return key;
    }

    // Gives an entry of a folder another name in the same folder, the other
    // spelling of its name on a disk that ignores case; false when it
    // cannot.
    virtual bool Rename(const std::string& from, const std::string& to) {
        (void)from;
        (void)to;
        return false;
    }

    // Sets the last-write time of a file or folder (of a link itself, never
    // of what it points to), and its access time with it; false when it
    // cannot be set. Copy layers that set no times say false.
    virtual bool SetLastWriteTime(const std::string& path, FileTime mtime) {
        (void)path;
        (void)mtime;
        return false;
    }
};

}  // namespace pv
