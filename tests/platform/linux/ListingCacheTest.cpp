/*
 * Checks that the folder listings seen while LinuxFileSystem measures a tree are handed to the
 * next List of the same folder, once, and are passed over when the folder has changed. The fixture
 * measures and lists through one shared object and compares the result with a fresh object that
 * has measured nothing. The order of calls matters: Measure fills the listings, and the first List
 * of a folder uses up the one kept for it. The last test drives ListingCache directly through
 * Open, Keep and Take.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/ListingCache.h"
#include "support/TempFolder.h"

namespace pv {
namespace {

using test::MakeFolder;
using test::TempFolder;
using test::WriteFile;

// Two readings of one folder may come in different orders, so both are sorted by name before they
// are compared index by index.
std::vector<FileEntry> Sorted(std::vector<FileEntry> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const FileEntry& a, const FileEntry& b) { return a.name < b.name; });
    return entries;
}

// Both lists must already be sorted. The size check returns early, so the loop cannot index past
// the shorter one.
void ExpectSame(const std::vector<FileEntry>& a, const std::vector<FileEntry>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_EQ(a[i].kind, b[i].kind) << a[i].name;
        EXPECT_EQ(a[i].size, b[i].size) << a[i].name;
        EXPECT_EQ(a[i].mtime, b[i].mtime) << a[i].name;
        EXPECT_EQ(a[i].device, b[i].device) << a[i].name;
        EXPECT_EQ(a[i].inode, b[i].inode) << a[i].name;
        EXPECT_EQ(a[i].mode, b[i].mode) << a[i].name;
    }
}

class CountedListings : public ::testing::Test {
  protected:
    CountedListings() {
        WriteFile(temp / "src/Docs/a.txt", "12345");
        WriteFile(temp / "src/Docs/sub/b.txt", "b");
        MakeFolder(temp / "src/Docs/empty");
        symlink("a.txt", (temp / "src/Docs/link").c_str());
        chmod((temp / "src/Docs/a.txt").c_str(), 0640);
        files.OpenSource(temp / "src");
    }
    void Measure() {
        TreeSize size;
        ASSERT_TRUE(files.MeasureTree(temp / "src/Docs", std::nullopt, size));
    }
    // A new object has measured nothing, so this reads the disk and leaves the listings kept in
    // files unused.
    std::vector<FileEntry> ListNow(const std::string& folder) {
        linux_platform::LinuxFileSystem fresh;
        std::vector<FileEntry> entries;
        EXPECT_TRUE(fresh.List(folder, entries));
        return Sorted(entries);
    }
    std::vector<FileEntry> List(const std::string& folder) {
        std::vector<FileEntry> entries;
        EXPECT_TRUE(files.List(folder, entries));
        return Sorted(entries);
    }

    TempFolder temp;
    linux_platform::LinuxFileSystem files;
};

// The walk after the counting pass is given what the pass saw, as a listing
// of its own would show it, without reading the folder again: a file
// rewritten in between keeps its earlier size, as in rsync's file list.
TEST_F(CountedListings, ServeTheWalkOnceAsTheyWere) {
    Measure();
    const auto before = ListNow(temp / "src/Docs");
    // Rewriting a file adds no name, so the folder's change time stays and its kept listing still
    // counts.
    WriteFile(temp / "src/Docs/a.txt", "longer now");

    const auto served = List(temp / "src/Docs");
    ExpectSame(served, before);
    ExpectSame(List(temp / "src/Docs/sub"), ListNow(temp / "src/Docs/sub"));
    // Once only: the next listing reads the folder.
    ExpectSame(List(temp / "src/Docs"), ListNow(temp / "src/Docs"));
    // a.txt sorts first, and "longer now" is 10 bytes where the kept listing had 5.
    EXPECT_EQ(List(temp / "src/Docs")[0].size, 10u);
}

// A name added, removed or renamed moves the folder's change time: its
// listing is then read again.
TEST_F(CountedListings, AreNotUsedForAFolderChangedSince) {
    Measure();
    WriteFile(temp / "src/Docs/new.txt", "n");
    // This rename changes sub only, and new.txt changes only Docs, so each folder is out of date
    // by a change of its own.
    ASSERT_EQ(rename((temp / "src/Docs/sub/b.txt").c_str(), (temp / "src/Docs/sub/c.txt").c_str()),
              0);

    ExpectSame(List(temp / "src/Docs"), ListNow(temp / "src/Docs"));
    ExpectSame(List(temp / "src/Docs/sub"), ListNow(temp / "src/Docs/sub"));
}

TEST(ListingCache, KeepsNoMoreThanItsBudget) {
    TempFolder temp;
    for (const char* name : {"one", "two"}) WriteFile(temp / (std::string(name) + "/file"), "f");
    linux_platform::ListingCache cache(50);  // room for one entry of a short name
    for (const char* name : {"one", "two"}) {
        const std::string folder = temp / name;
        struct stat st, file;
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        ASSERT_EQ(stat((folder + "/file").c_str(), &file), 0);
        std::vector<linux_platform::ListingCache::Part> parts;
        parts.emplace_back(st.st_dev);
        parts[0].Add("file", file);
        // Still open on the second round, so the first folder fitted in the 50; keeping the second
        // goes over it and closes the cache.
        EXPECT_TRUE(cache.Open());
        cache.Keep(st, std::move(parts));
    }
    EXPECT_FALSE(cache.Open());
    std::vector<FileEntry> entries;
    const int one = open((temp / "one").c_str(), O_RDONLY | O_DIRECTORY);
    const int two = open((temp / "two").c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_TRUE(cache.Take(one, entries));
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_FALSE(cache.Take(two, entries));
    close(one);
    close(two);
}

}  // namespace
}  // namespace pv
