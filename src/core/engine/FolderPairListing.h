#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/IFileSystem.h"

namespace pv {

// Whether a folder's listings may be made ahead of the walk. Not for
// folders whose backup folder the walk writes into before it reaches them:
// twin folders on a disk that folds case share one backup folder.
enum class ListAhead { Yes, No };

// The listings of a source folder and of its backup folder.
struct FolderPairListing {
    bool sourceListed = false;
    bool backupListed = false;
    int sourceError = 0;  // errno of a source folder that could not be listed
    std::vector<FileEntry> source;
    std::vector<FileEntry> backup;
};

// Lists each source folder and its backup folder for the engine's walk of
// one job item, ahead of it. On a repeat run looking at every entry of both
// sides is nearly all the work, and the disks (or their cache) serve several
// listings at once. So a few helper threads, started once for the whole run,
// list the folders the walk will reach next, in the order it reaches them
// (each folder's subfolders in its listing's order, depth first), while the
// walk works on the folder before; a small window of listings is held ahead.
//
// The walk never waits for a listing no helper has begun: it makes that one
// itself. So on a busy machine, where the helpers wait for a processor, the
// walk goes on as without them, and the helpers, always at work while
// there is work, get their share of the processors as well (resting them
// when they fall behind made a loaded machine's runs slower still). The copy
// layer lets listings run beside its other calls.
class FolderPairLister {
  public:
    explicit FolderPairLister(IFileSystem& files);
    FolderPairLister(const FolderPairLister&) = delete;
    FolderPairLister& operator=(const FolderPairLister&) = delete;
    ~FolderPairLister();

    // One walk from a job item's folder: nothing listed ahead outlives it,
    // and the walk passes over the subfolders that are skip (the backup
    // folder met inside a source), so they are not listed ahead either.
    class Walk {
      public:
        Walk(FolderPairLister& lister, const std::optional<FileEntry>& skip);
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;
        ~Walk();

      private:
        FolderPairLister& m_lister;
    };

    // The listings of src and of its backup folder dst; with ListAhead::No
    // made now, and nothing below src is listed ahead either.
    [[nodiscard]] FolderPairListing Of(const std::string& src, const std::string& dst,
                                       ListAhead ahead = ListAhead::Yes);

  private:
    // Where a folder comes in the walk: the places of the subfolders from the
    // item's folder down; the walk meets folders in the order of these.
    using Place = std::vector<uint32_t>;
    enum class State { Working, Done };
    // A folder a helper has begun.
    struct Job {
        std::string dst;
        State state = State::Working;
        FolderPairListing listing;
    };
    // The subfolders of a listed folder that nobody has begun yet, in order.
    struct Family {
        std::string src;
        std::string dst;
        Place place;
        std::vector<std::pair<uint32_t, std::string>> children;  // place and name
        size_t next = 0;
    };
    struct Child {
        std::string src;
        std::string dst;
        Place place;
    };

    void Drop();
    void StartHelpers();
    void Serve();
    bool HelperMayWork() const;
    // Makes the subfolders of a listed folder known to the helpers.
    void Announce(const std::string& src, const std::string& dst, const Place& place,
                  const FolderPairListing& listing);
    // The next folder of the walk nobody has begun, taken from its family.
    Child NextChild();
    FolderPairListing Take(Job& job, const std::string& src);

    IFileSystem& m_files;
    std::mutex m_mutex;
    std::condition_variable m_wake;               // helpers: work to do, or stop
    std::condition_variable m_changed;            // the walk: a job done, a helper finished
    std::unordered_map<std::string, Job> m_jobs;  // by source folder
    std::map<Place, Family> m_waiting;            // by the place of their next child
    std::optional<FileEntry> m_skip;
    size_t m_doneJobs = 0;     // listed ahead, not yet taken
    size_t m_doneEntries = 0;  // the entries they hold
    int m_working = 0;
    uint32_t m_nextTop = 0;
    uint64_t m_generation = 0;
    bool m_stop = false;
    bool m_helpersStarted = false;
    std::vector<std::thread> m_helpers;
};

}  // namespace pv
