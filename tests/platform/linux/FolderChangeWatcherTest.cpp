/*
 * Makes real changes in temporary folders and checks which of them a FolderChangeWatcher reports,
 * and when its thread ends. Reports is the shared counter: the watcher calls its callback, and the
 * test thread blocks in WaitFor until enough calls have arrived. The tests call Start with the
 * root first and add further folders with Watch or WatchExactly afterwards. Cases that expect
 * silence make one more change that does count and then check that the total is exactly one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/linux/FolderChangeWatcher.h"
#include "support/TempFolder.h"

namespace pv::linux_platform {
namespace {

using namespace std::chrono_literals;
using test::TempFolder;
using test::WriteFile;

// Counts reports and lets the test wait for one.
class Reports {
  public:
    // The returned callback keeps a pointer to this object, so a Reports must outlive its watcher.
    // The tests declare it before the watcher, which is therefore destroyed first. The value of
    // keepGoing is fixed here and returned on each call; false asks the watcher to end.
    FolderChangeWatcher::Report Callback(bool keepGoing = true) {
        return [this, keepGoing] {
            std::lock_guard lock(mutex_);
            ++count_;
            changed_.notify_all();
            return keepGoing;
        };
    }
    // The count is the total since construction and is never reset, so a second wait must ask for
    // 2, not for 1 again. Returns false if the total is not reached within 10 seconds.
    bool WaitFor(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return count_ >= count; });
    }
    int Count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// Waits until the watcher's thread has ended by itself.
bool EndsSoon(const FolderChangeWatcher& watcher) {
    // The steady clock is not moved by changes to the system time, so the limit stays 10 seconds.
    // A watcher that is still running then makes the result false instead of hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (watcher.Running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    return !watcher.Running();
}

enum class Action { MakeFolder, MakeFile, RenameFile, RemoveFolder, MakeFolderInUnwatched };

struct ChangeCase {
    const char* name;
    Action action;
    // With false, the cases below expect a new folder to be reported but a new file to be ignored.
    bool countFiles;
    bool reported;
};

class WatcherChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(WatcherChangeTest, ReportsNameChangesInWatchedFolders) {
    const ChangeCase& c = GetParam();
    TempFolder dir;
    std::filesystem::create_directories(dir / "Sub/Deep");
    std::filesystem::create_directories(dir / "Unwatched");
    std::filesystem::create_directories(dir / "Old");
    WriteFile(dir / "Sub/file", "x");
    Reports reports;
    FolderChangeWatcher watcher(c.countFiles, reports.Callback());
    ASSERT_TRUE(watcher.Start(dir.Path()));
    // Only the root and "Sub" are watched. "Unwatched" lies directly in the root, but a folder
    // made inside it changes neither of the two.
    ASSERT_TRUE(watcher.Watch(dir / "Sub"));

    switch (c.action) {
        case Action::MakeFolder:
            std::filesystem::create_directory(dir / "Sub/New");
            break;
        case Action::MakeFile:
            WriteFile(dir / "Sub/new.txt", "x");
            break;
        case Action::RenameFile:
            std::filesystem::rename(dir / "Sub/file", dir / "Sub/moved");
            break;
        case Action::RemoveFolder:
            std::filesystem::remove(dir / "Old");
            break;
        case Action::MakeFolderInUnwatched:
            std::filesystem::create_directory(dir / "Unwatched/New");
            break;
    }
    // Silence can't be waited for without a long delay. The sentinel folder in the watched root
    // gives the test something to wait for, and a count above 1 shows that the earlier change was
    // reported too.
    if (!c.reported) {
        // A change that counts, after the one that must not: only it reports.
        std::filesystem::create_directory(dir / "Sentinel");
        ASSERT_TRUE(reports.WaitFor(1));
        EXPECT_EQ(reports.Count(), 1);
        return;
    }
    EXPECT_TRUE(reports.WaitFor(1));
    EXPECT_TRUE(watcher.Running());
}

INSTANTIATE_TEST_SUITE_P(
    FolderChangeWatcher, WatcherChangeTest,
    ::testing::Values(ChangeCase{"FolderCreated", Action::MakeFolder, true, true},
                      ChangeCase{"FileCreated", Action::MakeFile, true, true},
                      ChangeCase{"FileRenamed", Action::RenameFile, true, true},
                      ChangeCase{"FolderRemovedAtTheRoot", Action::RemoveFolder, true, true},
                      ChangeCase{"FolderCreatedWithoutFiles", Action::MakeFolder, false, true},
                      ChangeCase{"FileIgnoredWithoutFiles", Action::MakeFile, false, false},
                      ChangeCase{"FolderNotWatched", Action::MakeFolderInUnwatched, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FolderChangeWatcher, StopEndsTheThreadPromptly) {
    TempFolder dir;
    Reports reports;
    FolderChangeWatcher watcher(true, reports.Callback());
    ASSERT_TRUE(watcher.Start(dir.Path()));
    EXPECT_TRUE(watcher.Running());
    watcher.Stop();
    // Running() is read only after Wait(), so the check does not race with a thread that has been
    // told to stop but has not ended yet.
    watcher.Wait();
    EXPECT_FALSE(watcher.Running());
    EXPECT_EQ(reports.Count(), 0);
}

TEST(FolderChangeWatcher, FolderThatCannotBeWatchedStartsNoThread) {
    TempFolder dir;
    WriteFile(dir / "file", "x");
    // One path does not exist and the other is a plain file. Start must refuse both, and Wait()
    // must not block although no thread was started.
    for (const std::string& path : {dir / "missing", dir / "file"}) {
        Reports reports;
        FolderChangeWatcher watcher(true, reports.Callback());
        EXPECT_FALSE(watcher.Start(path)) << path;
        EXPECT_FALSE(watcher.Running());
        watcher.Wait();  // returns at once
    }
}

TEST(FolderChangeWatcher, ReportAskingToStopEndsTheWatcher) {
    TempFolder dir;
    Reports reports;
    // The callback returns false, so the first report is also the request to end; the test itself
    // never calls Stop().
    FolderChangeWatcher watcher(true, reports.Callback(false));
    ASSERT_TRUE(watcher.Start(dir.Path()));
    std::filesystem::create_directory(dir / "New");
    ASSERT_TRUE(reports.WaitFor(1));
    EXPECT_TRUE(EndsSoon(watcher));
}

TEST(FolderChangeWatcher, EndsByItselfWhenTheRootGoesAway) {
    TempFolder dir;
    std::filesystem::create_directory(dir / "Root");
    Reports reports;
    FolderChangeWatcher watcher(true, reports.Callback());
    ASSERT_TRUE(watcher.Start(dir / "Root"));
    std::filesystem::remove(dir / "Root");
    EXPECT_TRUE(EndsSoon(watcher));
    // Watch() may return either value once the root is gone. Only success together with a running
    // watcher counts as an error.
    EXPECT_FALSE(watcher.Watch(dir.Path()) && watcher.Running());
}

TEST(FolderChangeWatcher, DestructorStopsARunningWatcher) {
    TempFolder dir;
    Reports reports;
    auto watcher = std::make_unique<FolderChangeWatcher>(true, reports.Callback());
    ASSERT_TRUE(watcher->Start(dir.Path()));
    // Reports outlives the watcher here, so a late call would still be counted. The folder made
    // afterwards must leave the count at 0.
    watcher.reset();  // must return
    std::filesystem::create_directory(dir / "Late");
    EXPECT_EQ(reports.Count(), 0);
}

TEST(FolderChangeWatcher, WatchExactlyDropsTheFoldersNoLongerWanted) {
    TempFolder dir;
    for (const char* name : {"A", "B", "C"}) std::filesystem::create_directory(dir / name);
    Reports reports;
    FolderChangeWatcher watcher(true, reports.Callback());
    ASSERT_TRUE(watcher.Start(dir.Path()));
    watcher.WatchExactly({dir / "A", dir / "B"});
    // The root counts as a watch of its own: root, A and B make 3. The next call keeps B, drops A
    // and adds C, which makes 3 again.
    EXPECT_EQ(watcher.WatchCount(), 3u);
    watcher.WatchExactly({dir / "B", dir / "C"});
    EXPECT_EQ(watcher.WatchCount(), 3u);
    watcher.WatchExactly({});
    EXPECT_EQ(watcher.WatchCount(), 1u);  // the root stays
    std::filesystem::create_directory(dir / "A/New");
    std::filesystem::create_directory(dir / "C/New");
    // A change that counts, after the ones that must not: only it reports.
    std::filesystem::create_directory(dir / "Sentinel");
    ASSERT_TRUE(reports.WaitFor(1));
    EXPECT_EQ(reports.Count(), 1);
}

TEST(FolderChangeWatcher, RenamedFolderStaysWatchedUnderItsNewName) {
    TempFolder dir;
    std::filesystem::create_directory(dir / "Old");
    Reports reports;
    FolderChangeWatcher watcher(true, reports.Callback());
    ASSERT_TRUE(watcher.Start(dir.Path()));
    ASSERT_TRUE(watcher.Watch(dir / "Old"));
    std::filesystem::rename(dir / "Old", dir / "New");
    // The rename takes place in the watched root, so it gives the first report by itself.
    ASSERT_TRUE(reports.WaitFor(1));
    // The tree watches the new name before it lets go of the old one.
    ASSERT_TRUE(watcher.Watch(dir / "New"));
    watcher.WatchExactly({dir / "New"});
    // Root and "New" make 2; an entry left over for "Old" would make 3. Both names stand for the
    // same directory, so letting go of the old name must not end the watch under the new one,
    // which the folder made inside it then tests.
    EXPECT_EQ(watcher.WatchCount(), 2u);
    std::filesystem::create_directory(dir / "New/Inner");
    EXPECT_TRUE(reports.WaitFor(2));
}

TEST(FolderChangeWatcher, TellsItsOwnerWhenItEndsByItself) {
    TempFolder dir;
    std::filesystem::create_directory(dir / "Root");
    Reports reports;
    // Atomic because the callback may set it on another thread while the test owns the variable.
    std::atomic<bool> ended{false};
    FolderChangeWatcher watcher(true, reports.Callback(),
                                [&] { ended.store(true, std::memory_order_release); });
    ASSERT_TRUE(watcher.Start(dir / "Root"));
    std::filesystem::remove(dir / "Root");
    EXPECT_TRUE(EndsSoon(watcher));
    // The flag is read after Wait(), so the test does not depend on whether the callback runs
    // before or after Running() turns false.
    watcher.Wait();
    EXPECT_TRUE(ended.load(std::memory_order_acquire));
}

}  // namespace
}  // namespace pv::linux_platform
