#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/IFileSystem.h"

namespace pv {

// The listings of a source folder and of its backup folder.
struct FolderPairListing {
    bool sourceListed = false;
    bool backupListed = false;
    int sourceError = 0;  // errno of a source folder that could not be listed
    std::vector<FileEntry> source;
    std::vector<FileEntry> backup;
};

// Lists each source folder and its backup folder for one run. On a repeat
// run looking at every entry of both sides is nearly all the work, and the
// two disks (or the one disk's cache) serve both at once, so the backup is
// listed by one helper thread while the run's thread lists the source. The
// helper is started once, for the whole run. A backup listing the helper has
// not begun by the time the source is listed (on a busy machine, where the
// helper waits for a processor) is taken back and made here, and after a few
// of those the helper is left idle for a while: waiting for it would cost
// more than listing both in turn. The copy layer lets two listings run at
// once.
class FolderPairLister {
  public:
    explicit FolderPairLister(IFileSystem& files) : m_files(files) {}
    FolderPairLister(const FolderPairLister&) = delete;
    FolderPairLister& operator=(const FolderPairLister&) = delete;
    ~FolderPairLister();

    [[nodiscard]] FolderPairListing Of(const std::string& src, const std::string& dst);

  private:
    enum class Job { None, Posted, Working, Done };

    bool HelperReady();
    void ListSource(const std::string& src, FolderPairListing& listing);
    void ListBoth(const std::string& src, const std::string& dst, FolderPairListing& listing);
    void Serve();

    IFileSystem& m_files;
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::condition_variable m_done;
    Job m_job = Job::None;
    bool m_stop = false;
    const std::string* m_dst = nullptr;
    FolderPairListing* m_out = nullptr;
    std::thread m_helper;
    bool m_helperFailed = false;
    int m_takenBack = 0;  // in a row
    int m_idleFor = 0;    // folders listed without the helper from now on
};

}  // namespace pv
