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
