#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/job/RunOutcome.h"

namespace pv {

// How the press that starts a run came: an ordinary press, or a press that
// the enclosure reported with the key's value (the run refuses a target on a
// key drive then). The values are those the enclosures report.
enum class TriggerKind { Press = 1, KeyPress = 2 };

// The flags and counters one backup run shares between the window's thread,
// the run thread and the progress thread. Cross-thread flags are atomics,
// written with release and read with acquire ordering.
struct RunState {
    std::atomic<int> runInProgress{0};
    std::atomic<int> copyDone{0};
    std::atomic<int> stopProgress{0};
    std::atomic<int> devicePresent{0};
    std::atomic<int> stepDelayMs{20};
    std::atomic<int> notifyPending{0};
    std::atomic<int> notifyDrive{0};
    std::atomic<int> destOnKeyDrive{0};
    std::atomic<int> destKeyDrive{0};
    std::atomic<int> pollWarmupTicks{2};
    std::atomic<TriggerKind> triggerKind{TriggerKind::Press};
    std::atomic<int> verifyVolume{1};
    // "Key Lost" was shown during the current run: a key taken out while the
    // bar holds is said once, not at every step's key check.
    std::atomic<int> keyLostShown{0};
    // The signal that asked the run to stop at the next file (SIGINT,
    // SIGTERM, SIGHUP; SIGTERM for the end of the desktop session); 0 while
    // none did. Set from signal handlers, so only ever stored to. It stays
    // set: a program asked to stop starts no new run.
    std::atomic<int> interruptSignal{0};
    // The run's outcome is settled, and the message it shows now is its
    // last: the window tells the desktop before the message box waits for
    // an answer. Cleared when the run thread starts.
    std::atomic<int> runEnding{0};

    // Written and read on the run thread only.
    int entryCount = 0;
    uint64_t totalBytes = 0;
    // Of those, what the files hold without their holes: the room a backup
    // needs on a disk that keeps holes.
    uint64_t dataBytes = 0;
    uint64_t copiedBytes = 0;

    // What the copies of the current run wrote, in both directions; written
    // on the run thread, read by the window while the run works.
    std::atomic<uint64_t> filesCopied{0};
    std::atomic<uint64_t> bytesCopied{0};

    // What the run's record needs besides: how it ended, the job's target
    // and how long the copy took. Written on the run thread, read once the
    // run's workers are done.
    RunOutcome outcome = RunOutcome::Failed;
    std::string target;
    double copySeconds = 0;

    // The message that ends a run which passed over entries, in place of
    // "Copy complete!"; empty for the usual end. Written on the run thread
    // before copyDone is set, read by the progress thread after it.
    std::string endCaption;
    std::string endText;

    // Worker threads started and not yet at their very end. A new run starts
    // only when it is 0, so that starting never waits for an old thread.
    std::atomic<int> liveWorkers{0};

    // Wakes the progress thread's hold as soon as copyDone or stopProgress
    // changes; use the setters below for those two flags.
    void SetCopyDone(int v) { Set(copyDone, v); }
    void SetStopProgress(int v) { Set(stopProgress, v); }

    // Waits until copyDone or stopProgress is set, or devicePresent is
    // cleared, or timeoutMs passes.
    template <class Rep, class Period>
    void WaitForChange(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, timeout, [this] {
            return copyDone.load(std::memory_order_acquire) != 0 ||
                   stopProgress.load(std::memory_order_acquire) != 0 ||
                   devicePresent.load(std::memory_order_acquire) == 0;
        });
    }

    // The job item being backed up, for the window's status line; empty
    // before the first item. Set on the run thread.
    void SetCurrentItem(std::string path) {
        std::lock_guard lock(m_itemMutex);
        m_currentItem = std::move(path);
    }
    std::string CurrentItem() const {
        std::lock_guard lock(m_itemMutex);
        return m_currentItem;
    }

    // Call after clearing devicePresent so a waiting hold wakes at once.
    void NotifyChange() {
        std::lock_guard lock(m_mutex);
        m_changed.notify_all();
    }

  private:
    void Set(std::atomic<int>& flag, int v) {
        {
            std::lock_guard lock(m_mutex);
            flag.store(v, std::memory_order_release);
        }
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    mutable std::mutex m_itemMutex;
    std::string m_currentItem;
};

}  // namespace pv
