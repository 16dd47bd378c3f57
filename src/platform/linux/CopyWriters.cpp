/*
 * Runs copy jobs on a small pool of threads. Start queues a job and blocks while the queue is
 * full, each writer copies outside the lock and then adds its result to the shared outcome, and
 * Finish waits until all jobs are done and hands that outcome over. One mutex guards the queue and
 * the outcome. After a failure Start refuses jobs until Finish has run.
 */
#include "platform/linux/CopyWriters.h"

#include <cstring>
#include <system_error>

#include "platform/Paths.h"

namespace pv::linux_platform {

CopyWriters::~CopyWriters() { Stop(); }

bool CopyWriters::StartWriters() {
    for (int i = static_cast<int>(m_writers.size()); i < kWriters; ++i) {
        try {
            m_writers.emplace_back([this] { Write(); });
        } catch (const std::system_error&) {
            break;  // fewer writers
        }
    }
    return !m_writers.empty();
}

bool CopyWriters::Start(Job job) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_failed || (m_writers.empty() && !StartWriters())) return false;
    m_progress.wait(lock, [this] { return m_queue.size() < kQueued || m_failed; });
    if (m_failed) return false;
    m_queue.push_back(std::move(job));
    m_queuedOrStop.notify_one();
    return true;
}

void CopyWriters::Write() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_queuedOrStop.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // A stop also ends the wait, but jobs still queued are taken first.
        if (m_queue.empty()) return;  // stopped
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        if (m_failed) {  // the run ends: what is queued is not begun
            // A dropped job still leaves the queue, because Finish waits for it to be empty.
            m_progress.notify_all();
            continue;
        }
        // Counted under the same lock as the removal from the queue, so Finish cannot see an empty
        // queue and no busy writer while this job is in hand.
        ++m_writing;
        lock.unlock();

        CopyStats stats;
        copy::FileCopier copier(job.keepGoing, stats, job.options);
        const bool copied = copier.CopyEntry(job.srcDir->Get(), job.name, job.dstDir->Get());
        std::optional<CopyFailure> failure;
        if (!copied && copier.FailedError())
            failure = CopyFailure{paths::Join(job.folder, copier.FailedPath()),
                                  std::strerror(*copier.FailedError())};
        for (RefusedEntry& entry : stats.refused) entry.path = paths::Join(job.folder, entry.path);

        lock.lock();
        --m_writing;
        m_outcome.stats.files += stats.files;
        m_outcome.stats.bytes += stats.bytes;
        for (RefusedEntry& entry : stats.refused)
            m_outcome.stats.refused.push_back(std::move(entry));
        if (!copied) {
            m_failed = true;
            // Of several failing writers, the first to report a reason keeps its place.
            if (!m_outcome.failure) m_outcome.failure = std::move(failure);
        }
        m_progress.notify_all();
    }
}

CopyWriters::Outcome CopyWriters::Finish() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_progress.wait(lock, [this] { return m_queue.empty() && m_writing == 0; });
    Outcome outcome = std::move(m_outcome);
    m_outcome = Outcome();
    if (!m_failed) return outcome;
    m_failed = false;
    // A copy that failed without a reason of its own was stopped.
    if (!outcome.failure) outcome.failure = CopyFailure{};
    return outcome;
}

void CopyWriters::Stop() {
    (void)Finish();
    {
        // Without the lock, a writer that has just checked the flag could miss the wake-up, and
        // join would wait forever.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_queuedOrStop.notify_all();
    for (std::thread& writer : m_writers) writer.join();
    m_writers.clear();
    // Lets a later Start make new writers that do not end at once.
    m_stop = false;
}

}  // namespace pv::linux_platform
