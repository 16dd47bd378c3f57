#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "core/engine/FolderPairListing.h"
#include "platform/Paths.h"
#include "platform/linux/LinuxFileSystem.h"
#include "support/FailingFileSystem.h"
#include "support/TempFolder.h"

namespace pv::test {
namespace {

// Notes which threads list folders, and which folders are listed.
class ListNotingFileSystem : public FailingFileSystem {
  public:
    using FailingFileSystem::FailingFileSystem;
    bool List(const std::string& folder, std::vector<FileEntry>& out) override {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_threads.insert(gettid());
            m_folders.insert(folder);
            ++m_lists;
        }
        return FailingFileSystem::List(folder, out);
    }
    size_t Threads() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads.size();
    }
    bool Listed(const std::string& folder) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_folders.count(folder) > 0;
    }
    int Lists() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_lists;
    }

  private:
    std::mutex m_mutex;
    std::set<pid_t> m_threads;
    std::set<std::string> m_folders;
    int m_lists = 0;
};

std::set<std::string> Names(const std::vector<FileEntry>& entries) {
    std::set<std::string> names;
    for (const FileEntry& entry : entries) names.insert(entry.name);
    return names;
}

std::set<std::string> NamesOnDisk(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.insert(entry.path().filename());
    return names;
}

class FolderPairListerTest : public ::testing::Test {
  protected:
    // A tree of three levels of three folders, each with a file; the backup
    // holds only part of it.
    void PlantTree() {
        for (const char* a : {"a", "b", "c"})
            for (const char* b : {"d", "e", "f"})
                for (const char* c : {"g", "h", "i"}) {
                    const std::string path = std::string(a) + "/" + b + "/" + c;
                    WriteFile(temp / ("src/" + path + "/file"), "f");
                    if (*a != 'c') WriteFile(temp / ("dst/" + path + "/backup"), "b");
                }
    }

    // The engine's walk: each folder's subfolders in its listing's order.
    void WalkFrom(FolderPairLister& lister, const std::string& src, const std::string& dst,
                  const std::function<bool(const FileEntry&)>& enter) {
        const FolderPairListing listing = lister.Of(src, dst);
        ++walked;
        ASSERT_TRUE(listing.sourceListed) << src;
        EXPECT_EQ(Names(listing.source), NamesOnDisk(src)) << src;
        EXPECT_EQ(listing.backupListed, std::filesystem::is_directory(dst)) << dst;
        EXPECT_EQ(Names(listing.backup), NamesOnDisk(dst)) << dst;
        for (const FileEntry& entry : listing.source)
            if (entry.kind == EntryKind::Folder && enter(entry))
                WalkFrom(lister, paths::Join(src, entry.name), paths::Join(dst, entry.name),
                         enter);
    }

    TempFolder temp;
    linux_platform::LinuxFileSystem real;
    ListNotingFileSystem files{real, 0};
    int walked = 0;
};

// Every folder of the walk gets its own listings and its backup's, whichever
// thread made them, and the walk's folders take a few threads for the whole
// run, however many folders there are.
TEST_F(FolderPairListerTest, WalkGetsEveryPairOnAFewThreads) {
    PlantTree();
    {
        FolderPairLister lister(files);
        for (int item = 0; item < 3; ++item) {
            const FolderPairLister::Walk walk(lister, std::nullopt);
            walked = 0;
            WalkFrom(lister, temp / "src", temp / "dst", [](const FileEntry&) { return true; });
            EXPECT_EQ(walked, 1 + 3 + 9 + 27);
        }
    }
    EXPECT_LE(files.Threads(), 4u);
}

// Folders the walk passes over (the backup folder inside a source) are not
// listed ahead, and nothing is listed for a walk once it has ended.
TEST_F(FolderPairListerTest, ListsNothingTheWalkDoesNotReach) {
    PlantTree();
    const auto skipped = files.Lookup(temp / "src/b");
    ASSERT_TRUE(skipped);
    FolderPairLister lister(files);
    {
        const FolderPairLister::Walk walk(lister, skipped);
        WalkFrom(lister, temp / "src", temp / "dst",
                 [&](const FileEntry& entry) { return !SameFile(entry, *skipped); });
        // The walk ends early, in the middle of the tree.
        ASSERT_TRUE(lister.Of(temp / "src/a", temp / "dst/a").sourceListed);
    }
    const int lists = files.Lists();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(files.Lists(), lists);
    EXPECT_FALSE(files.Listed(temp / "src/b"));
    EXPECT_FALSE(files.Listed(temp / "src/b/d"));
}

}  // namespace
}  // namespace pv::test
