/*
 * Checks how the owner and mode of a file and of its folder decide whether the file may be used,
 * and how a refusal is worded. TrustProblem gives no value for an acceptable file and otherwise
 * the reason, which NotTrustedText sets into a full message. Ownership is passed in as plain
 * numbers, so no files of other users are needed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/FileTrust.h"

namespace pv {
namespace {

constexpr uint32_t kUser = 1000;
constexpr uint32_t kOther = 1001;
constexpr uint32_t kRoot = 0;

// An empty problem means the file is accepted; otherwise the whole text has to match.
struct TrustCase {
    const char* name;
    FileOwnership file;
    FileOwnership folder;
    std::optional<std::string> problem;
};

// GoogleTest finds this by its name and prints the case name in failures instead of raw bytes.
void PrintTo(const TrustCase& c, std::ostream* os) { *os << c.name; }

class FileTrustTest : public ::testing::TestWithParam<TrustCase> {};

TEST_P(FileTrustTest, OnlyTheUserAndRootMayHaveWrittenIt) {
    EXPECT_EQ(TrustProblem(GetParam().file, GetParam().folder, "/inst", kUser), GetParam().problem);
}

// The type bits are joined with the permission bits, as in the mode that stat reports.
constexpr uint32_t kFile = S_IFREG;
constexpr uint32_t kFolder = S_IFDIR;

// Mode 0666 lets the group write as well, yet the reason names everybody; the group is named only
// for 0664 and 0775.
INSTANTIATE_TEST_SUITE_P(
    Platform, FileTrustTest,
    ::testing::Values(
        TrustCase{"theUsersOwn", {kUser, kFile | 0644}, {kUser, kFolder | 0755}, std::nullopt},
        TrustCase{"rootsInRootsFolder", {kRoot, kFile | 0644}, {kRoot, kFolder | 0755},
                  std::nullopt},
        TrustCase{"anotherUsersFile", {kOther, kFile | 0644}, {kUser, kFolder | 0755},
                  "it belongs to another user (uid 1001)"},
        TrustCase{"writableByEverybody", {kUser, kFile | 0666}, {kUser, kFolder | 0755},
                  "everybody may write to it"},
        TrustCase{"writableByItsGroup", {kUser, kFile | 0664}, {kUser, kFolder | 0755},
                  "its group may write to it"},
        // /tmp: the sticky bit keeps others from replacing a file, not from
        // planting one before it is there.
        TrustCase{"inAStickyFolderForEverybody", {kUser, kFile | 0644},
                  {kRoot, kFolder | 01777}, "everybody may write to its folder /inst"},
        TrustCase{"inAFolderOfItsGroup", {kUser, kFile | 0644}, {kUser, kFolder | 0775},
                  "its group may write to its folder /inst"},
        TrustCase{"inAnotherUsersFolder", {kUser, kFile | 0644}, {kOther, kFolder | 0755},
                  "its folder /inst belongs to another user (uid 1001)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Root is no exception: a file of another user does not steer a run as root.
TEST(FileTrust, RootTrustsOnlyItsOwnFiles) {
    EXPECT_EQ(TrustProblem({kUser, kFile | 0644}, {kRoot, kFolder | 0755}, "/inst", kRoot),
              "it belongs to another user (uid 1000)");
    // The file is root's own, but whoever owns the folder can replace it, so the folder alone is
    // enough to refuse.
    EXPECT_EQ(TrustProblem({kRoot, kFile | 0644}, {kUser, kFolder | 0755}, "/inst", kRoot),
              "its folder /inst belongs to another user (uid 1000)");
}

TEST(FileTrust, TheMessageNamesTheFileAndWhy) {
    EXPECT_EQ(NotTrustedText("job file", "/tmp/path.txt", "everybody may write to its folder /tmp"),
              "The job file /tmp/path.txt is not used: everybody may write to its folder /tmp, so "
              "another user could have put it there or changed it. Keep it in a folder of your "
              "own.");
}

}  // namespace
}  // namespace pv
