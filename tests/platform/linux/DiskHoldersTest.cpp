/*
 * Starts a helper process that holds a file or a working folder below a temporary folder, then
 * checks whether FindDiskHolders reports that process for the folder "disk". Each HolderCase names
 * what is held and whether it lies below "disk". A last test asks about "/" and about no folders
 * at all, and expects an empty answer for both.
 */
#include "platform/linux/DiskHolders.h"

#include <gtest/gtest.h>

#include "support/OpenFileHolder.h"
#include "support/TempFolder.h"

namespace pv::test {
namespace {

struct HolderCase {
    const char* name;
    const char* held;  // below the temporary folder
    OpenFileHolder::How how;
    bool found;  // below the disk's folder "disk"
};

void PrintTo(const HolderCase& c, std::ostream* os) { *os << c.name; }

class DiskHoldersTest : public ::testing::TestWithParam<HolderCase> {};

TEST_P(DiskHoldersTest, NameTheProgramAndWhatItHolds) {
    TempFolder temp;
    WriteFile(temp / "disk/Docs/notes.txt", "n");
    WriteFile(temp / "disk2/other.txt", "o");
    const OpenFileHolder holder(temp / GetParam().held, GetParam().how);
    ASSERT_GT(holder.Pid(), 0);

    // The second folder is never created and ends in a slash, so the search has to cope with both
    // beside a folder that exists.
    const auto holders = linux_platform::FindDiskHolders({temp / "disk", temp / "elsewhere/"});

    bool seen = false;
    for (const DiskHolder& h : holders) {
        // The answer is judged only by the helper's pid, so an entry for some other process can't
        // change the result.
        if (h.pid != holder.Pid()) continue;
        seen = true;
        EXPECT_EQ(h.program, "sleep");
        EXPECT_EQ(h.path, temp / GetParam().held);
    }
    EXPECT_EQ(seen, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Linux, DiskHoldersTest,
    ::testing::Values(
        HolderCase{"OpenFile", "disk/Docs/notes.txt", OpenFileHolder::How::OpenFile, true},
        HolderCase{"WorkingFolder", "disk/Docs", OpenFileHolder::How::WorkingFolder, true},
        HolderCase{"TheMountPointItself", "disk", OpenFileHolder::How::WorkingFolder, true},
        // A folder whose name only begins like the disk's is another folder.
        HolderCase{"FolderNamedAlike", "disk2/other.txt", OpenFileHolder::How::OpenFile, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiskHoldersRoot, TheRootFolderHoldsNothing) {
    // Every process works below "/"; a disk is never mounted there.
    EXPECT_TRUE(linux_platform::FindDiskHolders({"/"}).empty());
    EXPECT_TRUE(linux_platform::FindDiskHolders({}).empty());
}

}  // namespace
}  // namespace pv::test
