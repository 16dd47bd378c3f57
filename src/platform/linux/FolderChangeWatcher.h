#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace pv::linux_platform {

// Watches a set of folders for names that are created, deleted or moved and
// reports each wake-up once, on its own thread. Folders can be added while
// it runs; stopping is prompt because the thread only ever waits on the
// change queue and the stop signal together.
class FolderChangeWatcher {
  public:
    // Called on the watcher's thread once per wake-up that saw a change;
    // returning false ends the watcher.
    using Report = std::function<bool()>;

    // countFiles: file names count as well as folder names.
    FolderChangeWatcher(bool countFiles, Report report);
    ~FolderChangeWatcher();  // stops and waits

    FolderChangeWatcher(const FolderChangeWatcher&) = delete;
    FolderChangeWatcher& operator=(const FolderChangeWatcher&) = delete;

    // Watches root and starts the thread (at idle priority). False, and no
    // thread, when root cannot be watched. The thread ends by itself when
    // root goes away (deleted, unmounted).
    bool Start(const std::string& root);

    // Adds a folder to the watched set; false when it cannot be watched. Safe
    // to call from any thread while the watcher runs.
    bool Watch(const std::string& folder);

    // Signals the thread to end; returns at once.
    void Stop();

    // Waits until the thread has ended (at once when it never started).
    void Wait();

    // The thread has started and not yet ended.
    bool Running() const { return running_.load(std::memory_order_acquire); }

  private:
    enum class Drained { Nothing, Change, RootGone };
    void Run();
    Drained DrainChanges();

    bool countFiles_;
    Report report_;
    int notifyFd_ = -1;
    int rootWatch_ = -1;
    int stopFd_ = -1;
    std::thread thread_;
    std::atomic<bool> running_{false};
};

}  // namespace pv::linux_platform
