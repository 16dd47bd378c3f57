// A first Copy writes several files at once; every file still lands whole,
// with its mode and time, in a folder that gets its own times after them.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "support/EngineFixture.h"
#include "support/ScopedUnprivileged.h"

namespace pv::test {
namespace {

constexpr int kFiles = 300;
constexpr int64_t kFolderTime = 1'600'000'000'000'000'007;

class ParallelCopy : public EngineFixture {
  protected:
    // Folders of many small files, each of its own contents, mode and time.
    void PlantFolders() {
        for (const char* folder : {"Docs/one", "Docs/two"})
            for (int i = 0; i < kFiles; ++i) {
                const std::string path = At("c/") + folder + "/f" + std::to_string(i);
                WriteFile(path, std::string(i % 7 + 1, static_cast<char>('a' + i % 26)));
                chmod(path.c_str(), i % 2 ? 0640 : 0604);
                SetMtimeNs(path, kFolderTime - i);
            }
        for (const char* folder : {"c/Docs/one", "c/Docs/two", "c/Docs"})
            SetMtimeNs(At(folder), kFolderTime);
    }
    void ExpectCopiedWhole() {
        for (const char* folder : {"Docs/one", "Docs/two"})
            for (int i = 0; i < kFiles; ++i) {
                const std::string name = std::string(folder) + "/f" + std::to_string(i);
                const std::string backup = At("e/FB/") + name;
                ASSERT_EQ(ReadFile(backup), ReadFile(At("c/") + name)) << name;
                struct stat st;
                ASSERT_EQ(stat(backup.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, i % 2 ? 0640u : 0604u) << name;
                EXPECT_EQ(MtimeNs(backup), kFolderTime - i) << name;
            }
        EXPECT_TRUE(TemporariesIn(At("e")).empty());
    }
};

TEST_F(ParallelCopy, EveryFileLandsWholeBeforeItsFolderGetsItsTimes) {
    PlantFolders();
    ASSERT_EQ(Engine().CopyItem(At("c/Docs"), At("e/FB")), 1);
    ExpectCopiedWhole();
    EXPECT_EQ(session.run.filesCopied, 2u * kFiles);
    for (const char* folder : {"Docs/one", "Docs/two", "Docs"})
        EXPECT_EQ(MtimeNs(At("e/FB/") + folder), kFolderTime) << folder;
}

// Copy style replaces what the backup holds under a name, all at once too.
TEST_F(ParallelCopy, ReplacesOlderBackupsWhole) {
    PlantFolders();
    for (int i = 0; i < kFiles; i += 3)
        WriteFile(At("e/FB/Docs/one/f") + std::to_string(i), "an older backup, longer");
    ASSERT_EQ(Engine().CopyItem(At("c/Docs"), At("e/FB")), 1);
    ExpectCopiedWhole();
}

// Taking the enclosure away stops the copies in flight: the run fails
// silently, and every file in the backup is whole.
TEST_F(ParallelCopy, StopLeavesOnlyWholeFiles) {
    PlantFolders();
    std::atomic<int> asked{0};
    host.onGetProgressPos = [&] {
        if (++asked == kFiles / 2) session.run.devicePresent.store(0);
    };
    session.run.totalBytes = 1;

    EXPECT_EQ(Engine().CopyItem(At("c/Docs"), At("e/FB")), 0);
    EXPECT_FALSE(Engine().Failure());
    EXPECT_TRUE(TemporariesIn(At("e")).empty());
    for (const std::string& name : TreeOf(At("e/FB/Docs"))) {
        const std::string backup = At("e/FB/Docs/") + name;
        struct stat st;
        ASSERT_EQ(lstat(backup.c_str(), &st), 0);
        if (S_ISREG(st.st_mode)) {
            EXPECT_EQ(ReadFile(backup), ReadFile(At("c/Docs/") + name));
        }
    }
}

// A file that cannot be written ends the run with its name and reason, as
// one copy at a time did; the files before it stay.
TEST_F(ParallelCopy, FailureNamesTheFileAndLeavesNoTemporary) {
    PlantFolders();
    for (int i = 0; i < kFiles; ++i) chmod(At("c/Docs/one/f" + std::to_string(i)).c_str(), 0644);
    MakeFolder(At("e/FB/Docs/two"));
    for (const char* folder : {"e", "e/FB", "e/FB/Docs"}) chmod(At(folder).c_str(), 0777);
    chmod(temp.Path().c_str(), 0755);
    chmod(At("e/FB/Docs/two").c_str(), 0555);
    int result;
    {
        ScopedUnprivileged user;
        result = Engine().CopyItem(At("c/Docs"), At("e/FB"));
    }
    chmod(At("e/FB/Docs/two").c_str(), 0755);

    EXPECT_EQ(result, 0);
    ASSERT_TRUE(Engine().Failure());
    EXPECT_NE(Engine().Failure()->find(At("c/Docs/two/f")), std::string::npos)
        << *Engine().Failure();
    EXPECT_NE(Engine().Failure()->find("Permission denied"), std::string::npos);
    EXPECT_TRUE(TreeOf(At("e/FB/Docs/two")).empty());
    for (const std::string& name : TreeOf(At("e/FB/Docs/one")))
        EXPECT_EQ(ReadFile(At("e/FB/Docs/one/") + name), ReadFile(At("c/Docs/one/") + name));
    EXPECT_TRUE(TemporariesIn(At("e")).empty());
}

}  // namespace
}  // namespace pv::test
