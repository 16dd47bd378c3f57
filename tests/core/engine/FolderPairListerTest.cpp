#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <string>

#include "core/engine/FolderPairListing.h"
#include "platform/linux/LinuxFileSystem.h"
#include "support/FailingFileSystem.h"
#include "support/TempFolder.h"

namespace pv::test {
namespace {

// Notes which threads list folders.
class ThreadNotingFileSystem : public FailingFileSystem {
  public:
    using FailingFileSystem::FailingFileSystem;
    bool List(const std::string& folder, std::vector<FileEntry>& out) override {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_threads.insert(gettid());
        }
        return FailingFileSystem::List(folder, out);
    }
    size_t Threads() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads.size();
    }

  private:
    std::mutex m_mutex;
    std::set<pid_t> m_threads;
};

std::set<std::string> Names(const std::vector<FileEntry>& entries) {
    std::set<std::string> names;
    for (const FileEntry& entry : entries) names.insert(entry.name);
    return names;
}

// Every pair is listed in full, and a whole run's folders take at most one
// thread beside the run's own, however many folders there are.
TEST(FolderPairLister, ListsEveryPairOnOneHelperForTheWholeRun) {
    TempFolder temp;
    constexpr int kFolders = 60;
    for (int i = 0; i < kFolders; ++i) {
        const std::string n = std::to_string(i);
        WriteFile(temp / ("src/" + n + "/s" + n), "s");
        WriteFile(temp / ("dst/" + n + "/d" + n), "d");
    }
    linux_platform::LinuxFileSystem real;
    ThreadNotingFileSystem files(real, 0);
    {
        FolderPairLister lister(files);
        for (int i = 0; i < kFolders; ++i) {
            const std::string n = std::to_string(i);
            const FolderPairListing listing =
                lister.Of(temp / ("src/" + n), temp / ("dst/" + n));
            ASSERT_TRUE(listing.sourceListed);
            ASSERT_TRUE(listing.backupListed);
            EXPECT_EQ(Names(listing.source), std::set<std::string>{"s" + n});
            EXPECT_EQ(Names(listing.backup), std::set<std::string>{"d" + n});
        }
        const FolderPairListing missing = lister.Of(temp / "src/0", temp / "dst/none");
        EXPECT_TRUE(missing.sourceListed);
        EXPECT_FALSE(missing.backupListed);
    }
    EXPECT_LE(files.Threads(), 2u);
}

}  // namespace
}  // namespace pv::test
