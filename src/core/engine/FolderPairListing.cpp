#include "core/engine/FolderPairListing.h"

#include <cerrno>
#include <system_error>

namespace pv {
namespace {

// Backup listings taken back in a row before the helper is left idle, and
// for how many folders it then is.
constexpr int kTakenBackBeforeIdle = 3;
constexpr int kIdleFolders = 64;

}  // namespace

FolderPairLister::~FolderPairLister() {
    if (!m_helper.joinable()) return;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_posted.notify_one();
    m_helper.join();
}

bool FolderPairLister::HelperReady() {
    if (m_helper.joinable()) return true;
    if (m_helperFailed) return false;
    try {
        m_helper = std::thread([this] { Serve(); });
    } catch (const std::system_error&) {
        m_helperFailed = true;  // no thread to be had: both are listed here
    }
    return !m_helperFailed;
}

void FolderPairLister::ListSource(const std::string& src, FolderPairListing& listing) {
    listing.sourceListed = m_files.List(src, listing.source);
    if (!listing.sourceListed) listing.sourceError = errno;
}

void FolderPairLister::ListBoth(const std::string& src, const std::string& dst,
                                FolderPairListing& listing) {
    ListSource(src, listing);
    listing.backupListed = m_files.List(dst, listing.backup);
}

FolderPairListing FolderPairLister::Of(const std::string& src, const std::string& dst) {
    FolderPairListing listing;
    if (m_idleFor > 0 || !HelperReady()) {
        if (m_idleFor > 0) --m_idleFor;
        ListBoth(src, dst, listing);
        return listing;
    }
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_dst = &dst;
        m_out = &listing;
        m_job = Job::Posted;
    }
    m_posted.notify_one();
    ListSource(src, listing);

    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_job == Job::Posted) {
        m_job = Job::None;
        lock.unlock();
        listing.backupListed = m_files.List(dst, listing.backup);
        if (++m_takenBack >= kTakenBackBeforeIdle) {
            m_takenBack = 0;
            m_idleFor = kIdleFolders;
        }
        return listing;
    }
    m_done.wait(lock, [this] { return m_job == Job::Done; });
    m_job = Job::None;
    m_takenBack = 0;
    return listing;
}

void FolderPairLister::Serve() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_posted.wait(lock, [this] { return m_stop || m_job == Job::Posted; });
        if (m_stop) return;
        m_job = Job::Working;
        const std::string& dst = *m_dst;
        FolderPairListing& out = *m_out;
        lock.unlock();
        out.backupListed = m_files.List(dst, out.backup);
        lock.lock();
        m_job = Job::Done;
        m_done.notify_one();
    }
}

}  // namespace pv
