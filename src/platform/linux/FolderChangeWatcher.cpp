/*
 * Turns inotify events on a changing set of folders into calls of one callback on a worker thread.
 * Start opens the change queue and the stop signal, watches the root and launches Run, which
 * sleeps in poll, empties the queue and reports once per batch. Callers on other threads may edit
 * the watched set meanwhile; two maps, path to watch and watch to path, mirror it under one mutex
 * and must change together.
 */
#include "platform/linux/FolderChangeWatcher.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <set>

namespace pv::linux_platform {
namespace {

constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

void LowerToIdlePriority() {
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);  // best effort
}

}  // namespace

FolderChangeWatcher::FolderChangeWatcher(bool countFiles, Report report, Ended ended)
    : countFiles_(countFiles), report_(std::move(report)), ended_(std::move(ended)) {}

// The thread polls both descriptors, so they are closed only after it has been joined.
FolderChangeWatcher::~FolderChangeWatcher() {
    Stop();
    Wait();
    if (notifyFd_ >= 0) close(notifyFd_);
    if (stopFd_ >= 0) close(stopFd_);
}

bool FolderChangeWatcher::Start(const std::string& root) {
    // The queue descriptor stays open after a failure or an ended run, so an object whose queue
    // was once opened does not start again.
    if (thread_.joinable() || notifyFd_ >= 0) return false;
    notifyFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    stopFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (notifyFd_ < 0 || stopFd_ < 0) return false;
    rootWatch_ = inotify_add_watch(notifyFd_, root.c_str(), kNameEvents | IN_ONLYDIR);
    if (rootWatch_ < 0) return false;
    {
        std::lock_guard lock(mutex_);
        byPath_[root] = rootWatch_;
        byWatch_[rootWatch_] = root;
    }
    // Set before the thread exists; set afterwards, it could overwrite the false of a thread that
    // ended at once.
    running_.store(true, std::memory_order_release);
    thread_ = std::thread([this] { Run(); });
    return true;
}

bool FolderChangeWatcher::Watch(const std::string& folder) {
    if (notifyFd_ < 0) return false;
    // Held across the kernel call and the map update, so that the thread cannot handle an event
    // that drops this watch before the maps know it.
    std::lock_guard lock(mutex_);
    if (byPath_.count(folder)) return true;
    const int watch = inotify_add_watch(notifyFd_, folder.c_str(), kNameEvents | IN_ONLYDIR);
    if (watch < 0) return false;
    // A folder renamed since it was watched keeps its watch under the new
    // name; the old name must no longer own it, or dropping the old name
    // would drop the new one.
    if (auto it = byWatch_.find(watch); it != byWatch_.end()) byPath_.erase(it->second);
    byPath_[folder] = watch;
    byWatch_[watch] = folder;
    return true;
}

void FolderChangeWatcher::Forget(int watch) {
    auto it = byWatch_.find(watch);
    if (it == byWatch_.end()) return;
    byPath_.erase(it->second);
    byWatch_.erase(it);
}

void FolderChangeWatcher::Unwatch(const std::string& folder) {
    std::lock_guard lock(mutex_);
    auto it = byPath_.find(folder);
    if (it == byPath_.end() || it->second == rootWatch_) return;
    const int watch = it->second;
    // Removing the watch makes the kernel queue IN_IGNORED for it; the thread's Forget then finds
    // no entry and does nothing.
    Forget(watch);
    inotify_rm_watch(notifyFd_, watch);
}

void FolderChangeWatcher::WatchExactly(const std::vector<std::string>& folders) {
    const std::set<std::string> wanted(folders.begin(), folders.end());
    // Collected first because Unwatch takes the mutex itself and erases from the map walked here.
    std::vector<std::string> stale;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [path, watch] : byPath_)
            if (watch != rootWatch_ && !wanted.count(path)) stale.push_back(path);
    }
    // Dropping first frees watches for the folders that are new.
    for (const std::string& path : stale) Unwatch(path);
    for (const std::string& path : wanted) Watch(path);
}

size_t FolderChangeWatcher::WatchCount() const {
    std::lock_guard lock(mutex_);
    return byPath_.size();
}

void FolderChangeWatcher::Stop() {
    if (stopFd_ < 0) return;
    const uint64_t one = 1;
    // Nothing reads the counter back, so the signal stays set, and a Stop before the thread's
    // first poll still ends it.
    [[maybe_unused]] ssize_t n = write(stopFd_, &one, sizeof one);
}

void FolderChangeWatcher::Wait() {
    if (thread_.joinable()) thread_.join();
}

FolderChangeWatcher::Drained FolderChangeWatcher::DrainChanges() {
    bool counts = false;
    bool rootGone = false;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = read(notifyFd_, buffer, sizeof buffer);
        if (n <= 0) break;  // EAGAIN: the queue is empty
        for (ssize_t pos = 0; pos < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + pos);
            // Events were lost, so a change is assumed.
            if (event->mask & IN_Q_OVERFLOW) counts = true;
            if (event->mask & IN_IGNORED) {
                if (event->wd == rootWatch_) rootGone = true;
                // The kernel has dropped the watch of a deleted folder.
                std::lock_guard lock(mutex_);
                Forget(event->wd);
            }
            if ((event->mask & kNameEvents) && (countFiles_ || (event->mask & IN_ISDIR)))
                counts = true;
            // Events vary in size: a 16-byte header with a padded name of 16 bytes moves pos by
            // 32.
            pos += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (rootGone) return Drained::RootGone;
    return counts ? Drained::Change : Drained::Nothing;
}

void FolderChangeWatcher::Run() {
    LowerToIdlePriority();
    pollfd fds[2] = {{notifyFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
        fds[0].revents = fds[1].revents = 0;
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) break;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) break;
        if (!(fds[0].revents & POLLIN)) continue;
        const Drained drained = DrainChanges();
        if (drained == Drained::RootGone) break;
        // Called without the mutex, so the callback may call Watch or Unwatch; its returning false
        // ends the thread.
        if (drained == Drained::Change && !report_()) break;
    }
    running_.store(false, std::memory_order_release);
    if (ended_) ended_();
}

}  // namespace pv::linux_platform
