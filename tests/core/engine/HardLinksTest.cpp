// Names of one file inside a job item stay names of one file on a backup
// disk that holds hard links, and are copied each onto one that does not.
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "support/CarriedDisk.h"
#include "support/EngineFixture.h"

namespace pv::test {
namespace {

struct Names {
    std::set<ino_t> inodes;
    nlink_t mostLinks = 0;
};

Names NamesOf(const std::vector<std::string>& paths) {
    Names names;
    for (const std::string& path : paths) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        names.inodes.insert(st.st_ino);
        if (st.st_nlink > names.mostLinks) names.mostLinks = st.st_nlink;
    }
    return names;
}

constexpr int kFiles = 40;

class HardLinked : public EngineFixture {
  protected:
    // Files with three names each: two in one folder, one in another (the
    // writers take names of one file at the same time), and a file of one.
    void PlantLinks() {
        WriteFile(At("c/Docs/single.txt"), "one name");
        MakeFolder(At("c/Docs/other"));
        for (int i = 0; i < kFiles; ++i) {
            const std::string n = std::to_string(i);
            WriteFile(At("c/Docs/a" + n), "contents of " + n);
            ASSERT_EQ(link(At("c/Docs/a" + n).c_str(), At("c/Docs/b" + n).c_str()), 0);
            ASSERT_EQ(link(At("c/Docs/a" + n).c_str(), At("c/Docs/other/c" + n).c_str()), 0);
        }
    }
    std::vector<std::string> NamesOfFile(const std::string& root, int i) const {
        const std::string n = std::to_string(i);
        return {root + "/a" + n, root + "/b" + n, root + "/other/c" + n};
    }
};

TEST_F(HardLinked, NamesOfOneFileStayNamesOfOneCopy) {
    PlantLinks();
    ASSERT_EQ(Engine().CopyItem(At("c/Docs"), At("e/FB")), 1);
    for (int i = 0; i < kFiles; ++i) {
        const Names names = NamesOf(NamesOfFile(At("e/FB/Docs"), i));
        EXPECT_EQ(names.inodes.size(), 1u) << i;
        EXPECT_EQ(names.mostLinks, 3u) << i;
        EXPECT_EQ(ReadFile(At("e/FB/Docs/other/c") + std::to_string(i)),
                  "contents of " + std::to_string(i));
    }
    EXPECT_EQ(NamesOf({At("e/FB/Docs/single.txt")}).mostLinks, 1u);
    EXPECT_EQ(MtimeNs(At("e/FB/Docs/b0")), MtimeNs(At("c/Docs/a0")));
    EXPECT_TRUE(TemporariesIn(At("e")).empty());

    session.run.filesCopied = 0;
    ASSERT_EQ(Engine().CopyItem(At("c/Docs"), At("e/FB")), 1);
    EXPECT_EQ(session.run.filesCopied, 0u);
}

// Synchronize copies a new folder whole, links kept too.
TEST_F(HardLinked, SynchronizeKeepsThemInANewFolder) {
    PlantLinks();
    MakeFolder(At("e/FB"));
    ASSERT_EQ(Engine().SyncItem(At("c/Docs"), At("e/FB")), 1);
    for (int i = 0; i < kFiles; ++i)
        EXPECT_EQ(NamesOf(NamesOfFile(At("e/FB/Docs"), i)).inodes.size(), 1u) << i;
}

// Two job items are two trees: each has its own copy of a file both hold.
TEST_F(HardLinked, TwoItemsGetACopyEach) {
    WriteFile(At("c/One/a"), "shared");
    MakeFolder(At("c/Two"));
    ASSERT_EQ(link(At("c/One/a").c_str(), At("c/Two/a").c_str()), 0);
    ASSERT_EQ(Engine().CopyItem(At("c/One"), At("e/FB")), 1);
    ASSERT_EQ(Engine().CopyItem(At("c/Two"), At("e/FB")), 1);
    EXPECT_EQ(NamesOf({At("e/FB/One/a"), At("e/FB/Two/a")}).inodes.size(), 2u);
}

// exFAT holds no hard links: every name gets a copy of its own.
TEST(HardLinksOnExfat, EachNameIsCopied) {
    TempFolder temp;
    CarriedDisk disk(temp.Path() + "/e", kExfat);
    if (!disk.Skipped().empty()) GTEST_SKIP() << disk.Skipped();
    TestMachine machine;
    FakeRunHost host;
    BackupSession session(machine, host);
    MakeFolder(temp / "c");
    machine.drives.Add(2, temp / "c", 0x11112222);
    machine.drives.Add(4, temp / "e", 0x1A2B3C4D);
    session.run.devicePresent.store(1);
    WriteFile(temp / "c/Docs/a", "shared");
    ASSERT_EQ(link((temp / "c/Docs/a").c_str(), (temp / "c/Docs/b").c_str()), 0);

    CopyEngine engine(session);
    ASSERT_EQ(engine.CopyItem(temp / "c/Docs", temp / "e/FB"), 1);
    EXPECT_EQ(ReadFile(temp / "e/FB/Docs/a"), "shared");
    EXPECT_EQ(ReadFile(temp / "e/FB/Docs/b"), "shared");
    EXPECT_EQ(session.run.filesCopied, 2u);
}

}  // namespace
}  // namespace pv::test
