/*
 * Lists pairs of folders on helper threads ahead of a walk that asks for them one at a time. Of
 * hands over a helper's listing or makes one itself; Announce queues subfolders from listings of
 * either kind in m_waiting, from where NextChild gives them out to helpers and walk alike. One
 * mutex guards the queue, the jobs and the counters, and is released while a folder is listed.
 */
#include "core/engine/FolderPairListing.h"

#include <cerrno>
#include <system_error>

#include "platform/Paths.h"

namespace pv {
namespace {

constexpr int kHelpers = 3;
// How far ahead the helpers list: folders and the entries they hold.
constexpr size_t kAheadFolders = 8;
constexpr size_t kAheadEntries = 2048;

void ListBoth(IFileSystem& files, const std::string& src, const std::string& dst,
              FolderPairListing& listing) {
    listing.sourceListed = files.List(src, listing.source);
    // errno is read before the backup folder is listed, as that call may overwrite it.
    if (!listing.sourceListed) listing.sourceError = errno;
    listing.backupListed = files.List(dst, listing.backup);
}

}  // namespace

FolderPairLister::FolderPairLister(IFileSystem& files) : m_files(files) {}

FolderPairLister::~FolderPairLister() {
    {
        // Set under the lock, so a helper that has just found no work cannot fall asleep past the
        // notice.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& helper : m_helpers) helper.join();
}

FolderPairLister::Walk::Walk(FolderPairLister& lister, const std::optional<FileEntry>& skip)
    : m_lister(lister) {
    m_lister.Drop();
    const std::lock_guard<std::mutex> lock(m_lister.m_mutex);
    m_lister.m_skip = skip;
}

FolderPairLister::Walk::~Walk() { m_lister.Drop(); }

// Forgets what was listed ahead, once no helper is still at work on it.
void FolderPairLister::Drop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Raised before the wait, so helpers still listing throw their result away when they finish.
    ++m_generation;
    m_changed.wait(lock, [this] { return m_working == 0; });
    m_jobs.clear();
    m_waiting.clear();
    m_doneJobs = 0;
    m_doneEntries = 0;
}

void FolderPairLister::StartHelpers() {
    // Set even if no thread starts, so later calls do not try again.
    m_helpersStarted = true;
    for (int i = 0; i < kHelpers; ++i) {
        try {
            m_helpers.emplace_back([this] { Serve(); });
        } catch (const std::system_error&) {
            break;  // fewer helpers, or none: the walk lists what they do not
        }
    }
}

// Only finished listings count, so more than the window can be held: with 7 done, three helpers
// may each begin one and 10 end up finished.
bool FolderPairLister::HelperMayWork() const {
    return !m_waiting.empty() && m_doneJobs < kAheadFolders && m_doneEntries < kAheadEntries;
}

// Needs the lock and a non-empty m_waiting. A family is keyed by the place of its next child: with
// place {5} and children 2 and 7 it waits at {5,2}, then goes back at {5,7}. Subfolders of {5,2}
// sort between the two, which gives the depth-first order.
FolderPairLister::Child FolderPairLister::NextChild() {
    auto first = m_waiting.extract(m_waiting.begin());
    Family& family = first.mapped();
    const auto& [index, name] = family.children[family.next++];
    Child child{paths::Join(family.src, name), paths::Join(family.dst, name), family.place};
    child.place.push_back(index);
    if (family.next < family.children.size()) {
        first.key() = family.place;
        first.key().push_back(family.children[family.next].first);
        m_waiting.insert(std::move(first));
    }
    return child;
}

void FolderPairLister::Serve() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || HelperMayWork(); });
        if (m_stop) return;
        const Child child = NextChild();
        // Entered before the lock is released, so Of finds the folder begun and waits for it
        // instead of listing it twice.
        m_jobs[child.src] = Job{child.dst, State::Working, {}};
        const uint64_t generation = m_generation;
        ++m_working;
        lock.unlock();

        FolderPairListing listing;
        ListBoth(m_files, child.src, child.dst, listing);

        lock.lock();
        --m_working;
        if (generation == m_generation) {
            // Announce and the count need the entries, so both come before the listing is moved
            // away.
            Announce(child.src, child.dst, child.place, listing);
            Job& done = m_jobs.at(child.src);
            m_doneEntries += listing.source.size() + listing.backup.size();
            ++m_doneJobs;
            done.listing = std::move(listing);
            done.state = State::Done;
        }
        m_changed.notify_all();
    }
}

void FolderPairLister::Announce(const std::string& src, const std::string& dst, const Place& place,
                                const FolderPairListing& listing) {
    if (m_helpers.empty()) return;
    Family family;
    for (size_t i = 0; i < listing.source.size(); ++i) {
        const FileEntry& entry = listing.source[i];
        if (entry.kind != EntryKind::Folder || (m_skip && SameFile(entry, *m_skip))) continue;
        family.children.emplace_back(static_cast<uint32_t>(i), entry.name);
    }
    if (family.children.empty()) return;
    family.src = src;
    family.dst = dst;
    family.place = place;
    Place key = place;
    key.push_back(family.children.front().first);
    m_waiting.emplace(std::move(key), std::move(family));
    m_wake.notify_all();
}

FolderPairListing FolderPairLister::Take(Job& job, const std::string& src) {
    // Moved out first, as job lives in m_jobs and the erase ends it.
    FolderPairListing listing = std::move(job.listing);
    m_doneEntries -= listing.source.size() + listing.backup.size();
    --m_doneJobs;
    m_jobs.erase(src);
    m_wake.notify_all();  // room ahead again
    return listing;
}

FolderPairListing FolderPairLister::Of(const std::string& src, const std::string& dst,
                                       ListAhead ahead) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_helpersStarted) StartHelpers();
    const auto found = m_jobs.find(src);
    if (found != m_jobs.end() && found->second.dst == dst) {
        Job& job = found->second;
        // The reference outlasts the wait: helpers may add jobs meanwhile, but an unordered_map
        // does not move its elements.
        m_changed.wait(lock, [&job] { return job.state == State::Done; });
        FolderPairListing listing = Take(job, src);
        if (ahead == ListAhead::Yes) return listing;
        // Listed too early: the walk has written into its backup since.
        lock.unlock();
        listing.backupListed = m_files.List(dst, listing.backup);
        return listing;
    }
    // The walk meets folders in the order the helpers take them: one nobody
    // has begun is the first that waits.
    Place place{m_nextTop++};
    if (!m_waiting.empty()) {
        const Family& first = m_waiting.begin()->second;
        if (paths::Join(first.src, first.children[first.next].second) == src) {
            // Taken off the queue, so no helper lists it as well; its place keeps its subfolders
            // in order.
            place = NextChild().place;
        }
    }
    lock.unlock();
    FolderPairListing listing;
    ListBoth(m_files, src, dst, listing);
    lock.lock();
    if (ahead == ListAhead::Yes) Announce(src, dst, place, listing);
    return listing;
}

}  // namespace pv
