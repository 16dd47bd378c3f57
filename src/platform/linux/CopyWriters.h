#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/IFileSystem.h"
#include "platform/linux/FileCopier.h"

namespace pv::linux_platform {

// Copies single files on a few threads at once. Writing a small file is a
// row of waits on the disks (opening it, creating the copy, its data, its
// times, linking it in), and the disks serve several writers at once, as
// several cp at once show. Each file goes through a FileCopier as on the
// run's own thread, with every guarantee it gives: written unseen, put under
// its name only when complete. Once a copy has failed, no further one
// begins; the others end as they would.
class CopyWriters {
  public:
    static constexpr int kWriters = 4;
    static constexpr size_t kQueued = 64;

    // One file: its folder and name, the folder it goes into (descriptors
    // shared by the files of one folder), and how it is copied.
    struct Job {
        std::shared_ptr<copy::Fd> srcDir;
        std::string name;
        std::shared_ptr<copy::Fd> dstDir;
        copy::CopyOptions options;
        KeepGoing keepGoing;
        // The path of the file's folder, for the names of failures and
        // entries passed over.
        std::string folder;
    };

    // What the copies begun since the last Finish did.
    struct Outcome {
        CopyStats stats;
        std::optional<CopyFailure> failure;
    };

    CopyWriters() = default;
    CopyWriters(const CopyWriters&) = delete;
    CopyWriters& operator=(const CopyWriters&) = delete;
    ~CopyWriters();

    // Hands the file to a writer, waiting while many are queued; false when
    // an earlier copy failed or no writer could be started (nothing begun).
    [[nodiscard]] bool Start(Job job);

    // Waits for every copy begun and tells how they went.
    [[nodiscard]] Outcome Finish();

    // Finish, then lets the writers go.
    void Stop();

  private:
    void Write();
    bool StartWriters();

    std::mutex m_mutex;
    std::condition_variable m_queuedOrStop;  // writers
    std::condition_variable m_progress;      // Start and Finish
    std::deque<Job> m_queue;
    size_t m_writing = 0;
    Outcome m_outcome;
    bool m_failed = false;
    bool m_stop = false;
    std::vector<std::thread> m_writers;
};

}  // namespace pv::linux_platform
