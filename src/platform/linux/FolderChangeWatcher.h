#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/IFolderBrowser.h"

namespace pv::linux_platform {

// Watches a set of folders for names that are created, deleted or moved and
// reports each wake-up once, on its own thread. Each folder is watched on its
// own (no recursion), so the caller decides how many watches it spends; the
// set can change while the watcher runs. Stopping is prompt because the
// thread only ever waits on the change queue and the stop signal together.
class FolderChangeWatcher final : public IFolderWatcher {
  public:
    using Report = IFolderBrowser::Report;
    using Ended = IFolderBrowser::Ended;

    // countFiles: file names count as well as folder names.
    FolderChangeWatcher(bool countFiles, Report report, Ended ended = {});
    ~FolderChangeWatcher() override;  // stops and waits

    FolderChangeWatcher(const FolderChangeWatcher&) = delete;
    FolderChangeWatcher& operator=(const FolderChangeWatcher&) = delete;

    // Watches root and starts the thread (at idle priority). False, and no
    // thread, when root cannot be watched. The thread ends by itself when
    // root goes away (deleted, unmounted).
    bool Start(const std::string& root) override;

    // Adds a folder to the watched set; false when it cannot be watched (for
    // one, when the user's watch limit is reached). Safe to call from any
    // thread while the watcher runs.
    bool Watch(const std::string& folder) override;

    // Drops a folder from the watched set; the root stays watched.
    void Unwatch(const std::string& folder) override;

    // Makes the watched set the root and the given folders: watches the new
    // ones, drops the others.
    void WatchExactly(const std::vector<std::string>& folders) override;

    // The number of folders watched, the root included.
    [[nodiscard]] size_t WatchCount() const override;

    // Signals the thread to end; returns at once.
    void Stop() override;

    // Waits until the thread has ended (at once when it never started).
    void Wait() override;

    // The thread has started and not yet ended.
    bool Running() const override { return running_.load(std::memory_order_acquire); }

  private:
    enum class Drained { Nothing, Change, RootGone };
    void Run();
    Drained DrainChanges();
    void Forget(int watch);  // under mutex_

    bool countFiles_;
    Report report_;
    Ended ended_;
    int notifyFd_ = -1;
    int rootWatch_ = -1;
    int stopFd_ = -1;
    mutable std::mutex mutex_;  // guards the two maps
    std::map<std::string, int> byPath_;
    std::unordered_map<int, std::string> byWatch_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};

}  // namespace pv::linux_platform
