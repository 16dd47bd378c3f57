#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "platform/linux/LinuxFileSystem.h"
#include "support/CarriedDisk.h"
#include "support/TempFolder.h"

// The copy layer on the disks people carry, exFAT, NTFS and FAT32, as their
// FUSE drivers show them: what each disk refuses is passed over and named,
// and everything else lands.
namespace pv::test {
namespace {

struct RefusalCase {
    CarriedDiskKind kind;
    // What each entry of the source folder comes to: copied, or the refusal.
    std::map<std::string, std::optional<Refusal>> expected;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.kind.name; }

class CarriedDiskCopy : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CarriedDiskCopy, PassesOverWhatTheDiskCannotHoldAndCopiesTheRest) {
    TempFolder temp;
    CarriedDisk disk(temp, GetParam().kind);
    if (!disk.Skipped().empty()) GTEST_SKIP() << disk.Skipped();
    const std::string docs = temp / "src/Docs";
    WriteFile(docs + "/plain.txt", "p");
    WriteFile(docs + "/a:b.txt", "colon");
    WriteFile(docs + "/caf\xe9.txt", "not UTF-8");
    WriteFile(docs + "/after/z.txt", "z");
    ASSERT_EQ(symlink("plain.txt", (docs + "/link").c_str()), 0);

    linux_platform::LinuxFileSystem files;
    CopyStats stats;
    ASSERT_TRUE(files.CopyInto(docs, disk.Root(), {}, stats));

    std::map<std::string, std::optional<Refusal>> seen;
    for (const auto& [name, refusal] : GetParam().expected) seen[name] = std::nullopt;
    for (const RefusedEntry& entry : stats.refused) {
        ASSERT_TRUE(entry.path.starts_with(docs + "/")) << entry.path;
        seen[entry.path.substr(docs.size() + 1)] = entry.refusal;
    }
    EXPECT_EQ(seen, GetParam().expected);
    EXPECT_EQ(ReadFile(disk / "Docs/plain.txt"), "p");
    EXPECT_EQ(ReadFile(disk / "Docs/after/z.txt"), "z");
    EXPECT_TRUE(TemporariesIn(disk.Root()).empty());
}

// Seen on the real disks: exfat-fuse answers ENOENT for a colon and ENOSYS
// for a link, fusefat EPERM and ENOSYS, ntfs-3g with windows_names EINVAL;
// all of them EILSEQ for a name that is not UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Disks, CarriedDiskCopy,
    ::testing::Values(RefusalCase{kExfat,
                                  {{"plain.txt", std::nullopt},
                                   {"a:b.txt", Refusal::Name},
                                   {"caf\xe9.txt", Refusal::Name},
                                   {"link", Refusal::Link},
                                   {"after", std::nullopt}}},
                      RefusalCase{kNtfs,
                                  {{"plain.txt", std::nullopt},
                                   {"a:b.txt", std::nullopt},
                                   {"caf\xe9.txt", Refusal::Name},
                                   {"link", std::nullopt},
                                   {"after", std::nullopt}}},
                      RefusalCase{kNtfsWindowsNames,
                                  {{"plain.txt", std::nullopt},
                                   {"a:b.txt", Refusal::Name},
                                   {"caf\xe9.txt", Refusal::Name},
                                   {"link", std::nullopt},
                                   {"after", std::nullopt}}},
                      RefusalCase{kFat32,
                                  {{"plain.txt", std::nullopt},
                                   {"a:b.txt", Refusal::Name},
                                   {"caf\xe9.txt", Refusal::Name},
                                   {"link", Refusal::Link},
                                   {"after", std::nullopt}}}),
    [](const auto& info) { return std::string(info.param.kind.name); });

}  // namespace
}  // namespace pv::test

namespace pv::test {
namespace {

struct TraitsCase {
    CarriedDiskKind kind;
    DiskTraits traits;
};

void PrintTo(const TraitsCase& c, std::ostream* os) { *os << c.kind.name; }

class CarriedDiskProbe : public ::testing::TestWithParam<TraitsCase> {};

// What each disk can hold, learnt from what it does in a folder made for it.
TEST_P(CarriedDiskProbe, FindsWhatTheDiskHolds) {
    TempFolder temp;
    CarriedDisk disk(temp, GetParam().kind);
    if (!disk.Skipped().empty()) GTEST_SKIP() << disk.Skipped();
    MakeFolder(disk / "probe");
    linux_platform::LinuxFileSystem files;
    const DiskTraits found = files.ProbeDisk(disk / "probe");
    const DiskTraits& expected = GetParam().traits;
    EXPECT_EQ(found.typeName, expected.typeName);
    EXPECT_EQ(found.foldsCase, expected.foldsCase);
    EXPECT_EQ(found.holdsLinks, expected.holdsLinks);
    EXPECT_EQ(found.keepsModes, expected.keepsModes);
    EXPECT_EQ(found.unnamedFiles, expected.unnamedFiles);
    EXPECT_EQ(found.timesSurviveRename, expected.timesSurviveRename);
    EXPECT_TRUE(TreeOf(disk / "probe").empty());
}

DiskTraits Traits(const char* type, bool folds, bool links, bool modes, bool unnamed,
                  bool timesSurviveRename) {
    DiskTraits t;
    t.typeName = type;
    t.foldsCase = folds;
    t.holdsLinks = links;
    t.keepsModes = modes;
    t.unnamedFiles = unnamed;
    t.timesSurviveRename = timesSurviveRename;
    return t;
}

INSTANTIATE_TEST_SUITE_P(
    Disks, CarriedDiskProbe,
    ::testing::Values(TraitsCase{kExfat, Traits("exFAT", true, false, false, false, true)},
                      TraitsCase{kNtfs, Traits("NTFS", false, true, false, false, true)},
                      // fusefat names no device in the mount table, only itself.
                      TraitsCase{kFat32, Traits("FAT", true, false, false, false, false)}),
    [](const auto& info) { return std::string(info.param.kind.name); });

}  // namespace
}  // namespace pv::test

namespace pv::test {
namespace {

struct TimesCase {
    CarriedDiskKind kind;
    int64_t stepNs;
};

void PrintTo(const TimesCase& c, std::ostream* os) { *os << c.kind.name; }

class CarriedDiskTimes : public ::testing::TestWithParam<TimesCase> {};

// A copy keeps its original's time to the disk's step, read back from the
// disk after it was mounted again. fusefat sets the time of a rename on the
// renamed file, so the time is set again once the copy has its name.
TEST_P(CarriedDiskTimes, CopiesKeepTheirTimesOnTheDisk) {
    TempFolder temp;
    CarriedDisk disk(temp, GetParam().kind);
    if (!disk.Skipped().empty()) GTEST_SKIP() << disk.Skipped();
    constexpr FileTime kTime{1'600'000'001, 987'654'321};
    WriteFile(temp / "src/a.txt", std::string(5000, 'a'));
    SetMtime(temp / "src/a.txt", kTime);

    {
        // Probed before the destination is opened, as on a key drive.
        linux_platform::LinuxFileSystem files;
        MakeFolder(disk / "FB/probe");
        (void)files.ProbeDisk(disk / "FB/probe");
        rmdir((disk / "FB/probe").c_str());
        ASSERT_EQ(files.OpenTarget(disk / "FB", disk.Root() + "/"), TargetStatus::Ready);
        CopyStats stats;
        ASSERT_TRUE(files.CopyInto(temp / "src/a.txt", disk / "FB", {}, stats));
        files.CloseFolders();
    }
    ASSERT_TRUE(disk.Remount());
    EXPECT_LT(NanosecondsApart(MtimeOf(disk / "FB/a.txt"), kTime),
              static_cast<uint64_t>(GetParam().stepNs));
}

INSTANTIATE_TEST_SUITE_P(Disks, CarriedDiskTimes,
                         ::testing::Values(TimesCase{kExfat, 1'000'000'000},
                                           TimesCase{kNtfs, 100},
                                           TimesCase{kFat32, 2'000'000'000}),
                         [](const auto& info) { return std::string(info.param.kind.name); });

}  // namespace
}  // namespace pv::test

namespace pv::test {
namespace {

struct TwinsCase {
    CarriedDiskKind kind;
    bool folds;
};

void PrintTo(const TwinsCase& c, std::ostream* os) { *os << c.kind.name; }

class CarriedDiskTwins : public ::testing::TestWithParam<TwinsCase> {};

// A new folder copied whole (Synchronize's first copy of an item): on a disk
// that takes two names for one, the first of two twin files in byte order
// is copied and the other passed over and named; twin folders merge. A
// disk that keeps case apart holds all.
TEST_P(CarriedDiskTwins, WholeFolderCopyHoldsOneOfTwinFiles) {
    TempFolder temp;
    CarriedDisk disk(temp, GetParam().kind);
    if (!disk.Skipped().empty()) GTEST_SKIP() << disk.Skipped();
    const std::string docs = temp / "src/Docs";
    WriteFile(docs + "/xt_CONNMARK.h", "upper");
    WriteFile(docs + "/xt_connmark.h", "lower");
    WriteFile(docs + "/Photos/a.jpg", "a");
    WriteFile(docs + "/photos/b.jpg", "b");

    linux_platform::LinuxFileSystem files;
    ASSERT_EQ(files.OpenTarget(disk / "FB", disk.Root() + "/"), TargetStatus::Ready);
    MakeFolder(disk / "FB/probe");
    EXPECT_EQ(files.ProbeDisk(disk / "FB/probe").foldsCase, GetParam().folds);
    rmdir((disk / "FB/probe").c_str());
    CopyStats stats;
    ASSERT_TRUE(files.CopyInto(docs, disk / "FB", {}, stats));
    files.CloseFolders();

    EXPECT_EQ(ReadFile(disk / "FB/Docs/xt_CONNMARK.h"), "upper");
    if (GetParam().folds) {
        ASSERT_EQ(stats.refused.size(), 1u);
        EXPECT_EQ(stats.refused[0].path, docs + "/xt_connmark.h");
        EXPECT_EQ(stats.refused[0].refusal, Refusal::CaseTwin);
        EXPECT_EQ(stats.refused[0].reason, "xt_CONNMARK.h");
        EXPECT_EQ(TreeOf(disk / "FB/Docs"),
                  (std::set<std::string>{"xt_CONNMARK.h", "Photos", "Photos/a.jpg",
                                         "Photos/b.jpg"}));
    } else {
        EXPECT_TRUE(stats.refused.empty());
        EXPECT_EQ(ReadFile(disk / "FB/Docs/xt_connmark.h"), "lower");
        EXPECT_EQ(ReadFile(disk / "FB/Docs/photos/b.jpg"), "b");
    }
}

INSTANTIATE_TEST_SUITE_P(Disks, CarriedDiskTwins,
                         ::testing::Values(TwinsCase{kExfat, true}, TwinsCase{kNtfs, false},
                                           TwinsCase{kFat32, true}),
                         [](const auto& info) { return std::string(info.param.kind.name); });

}  // namespace
}  // namespace pv::test

namespace pv::test {
namespace {

// A disk that keeps no holes (exFAT) fills a sparse file in: one larger
// than its room is passed over and named, and the rest lands.
TEST(CarriedDiskHoles, SparseFileLargerThanADiskWithoutHolesIsPassedOver) {
    TempFolder temp;
    CarriedDisk disk(temp, kExfat);
    if (!disk.Skipped().empty()) GTEST_SKIP() << disk.Skipped();
    const std::string image = temp / "src/Docs/disk.img";
    WriteFile(image, "");
    ASSERT_EQ(truncate(image.c_str(), off_t{1} << 30), 0);
    WriteFile(temp / "src/Docs/small.txt", "s");

    linux_platform::LinuxFileSystem files;
    ASSERT_EQ(files.OpenTarget(disk / "FB", disk.Root() + "/"), TargetStatus::Ready);
    CopyStats stats;
    ASSERT_TRUE(files.CopyInto(temp / "src/Docs", disk / "FB", {}, stats));
    files.CloseFolders();

    EXPECT_EQ(ReadFile(disk / "FB/Docs/small.txt"), "s");
    EXPECT_FALSE(Exists(disk / "FB/Docs/disk.img"));
    ASSERT_EQ(stats.refused.size(), 1u);
    EXPECT_EQ(stats.refused[0].path, image);
    EXPECT_EQ(stats.refused[0].refusal, Refusal::NoRoom);
    EXPECT_TRUE(TemporariesIn(disk.Root()).empty());
}

}  // namespace
}  // namespace pv::test
