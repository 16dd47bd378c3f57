#include <gtest/gtest.h>

#include "core/job/JobChoice.h"
#include "core/job/SharedBackupFolders.h"

namespace pv {
namespace {

struct ChoiceCase {
    const char* name;
    std::string target;
    std::vector<std::string> sources;
    std::optional<JobChoiceFault> fault;
    std::size_t source = 0;
    const char* text = nullptr;  // nullptr: not compared
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class JobChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(JobChoiceTest, RefusesWhatARunCouldNotBackUpRight) {
    const ChoiceCase& c = GetParam();
    const auto problem = CheckJobChoice(c.target, c.sources);
    ASSERT_EQ(problem.has_value(), c.fault.has_value());
    if (!problem) return;
    EXPECT_EQ(problem->fault, *c.fault);
    EXPECT_EQ(problem->source, c.source);
    if (c.text) {
        EXPECT_EQ(problem->text, c.text);
    }
}

using F = JobChoiceFault;

INSTANTIATE_TEST_SUITE_P(
    Job, JobChoiceTest,
    ::testing::Values(
        ChoiceCase{"fullPaths", "/media/e/FB", {"/home/u/Docs", "/srv/Photos"}, std::nullopt},
        ChoiceCase{"namesThatOnlyBeginAlike",
                   "/media/e/FB",
                   {"/c/Docs", "/c/Docs2", "/c/Docs/Sub", "/d/Doc"},
                   std::nullopt},
        ChoiceCase{"emptyTarget",
                   "",
                   {"/home/u/Docs"},
                   F::EmptyTarget,
                   0,
                   "The target is empty. A job needs the full path of the folder to back up "
                   "into."},
        ChoiceCase{"relativeTarget",
                   "FilesBackup",
                   {"/home/u/Docs"},
                   F::RelativeTarget,
                   0,
                   "The target \"FilesBackup\" is not a full path. A job needs the full path of "
                   "the folder to back up into, beginning with \"/\"."},
        ChoiceCase{"dotTarget", "./FB", {"/home/u/Docs"}, F::RelativeTarget},
        ChoiceCase{"relativeSource",
                   "/media/e/FB",
                   {"/home/u/Docs", "Photos"},
                   F::RelativeSource,
                   1,
                   "The source \"Photos\" is not a full path. Sources are given by their full "
                   "paths, beginning with \"/\"."},
        ChoiceCase{"emptySource", "/media/e/FB", {"", "/a"}, F::RelativeSource, 0},
        ChoiceCase{"sameLastName",
                   "/media/e/FB",
                   {"/c/P1/Docs", "/c/P2/Docs"},
                   F::SharedBackupFolder,
                   0,
                   "\"/c/P1/Docs\" and \"/c/P2/Docs\" would be backed up into one folder of the "
                   "target, \"Docs\". Keep only one of them in the job."},
        ChoiceCase{"namesThatDifferInCase",
                   "/media/e/FB",
                   {"/a", "/c/P1/Docs", "/d/dOCS"},
                   F::SharedBackupFolder,
                   1},
        ChoiceCase{"trailingSeparator",
                   "/media/e/FB",
                   {"/c/P1/Docs/", "/c/P2/Docs"},
                   F::SharedBackupFolder},
        ChoiceCase{"aFileAndAFolder",
                   "/media/e/FB",
                   {"/c/notes.txt", "/d/Notes.TXT/"},
                   F::SharedBackupFolder},
        ChoiceCase{"sameItemTwice", "/media/e/FB", {"/c/Docs", "/c/Docs"}, F::SharedBackupFolder},
        ChoiceCase{"targetBeforeSources", "", {"Docs", "/c/Docs", "/d/Docs"}, F::EmptyTarget}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SharedBackupFolders, GroupsEveryItemOfOneNameInJobOrder) {
    const std::vector<std::string> sources = {"/a/X", "/b/Y", "/c/x", "/d/y/", "/e/Z", "/f/X"};
    const SharedFolderGroups groups = FindSharedBackupFolders(sources);
    EXPECT_EQ(groups, (SharedFolderGroups{{0, 2, 5}, {1, 3}}));
    EXPECT_EQ(ItemsInSharedFolders(groups, sources.size()),
              (std::vector<bool>{true, true, true, true, false, true}));
    EXPECT_EQ(NameItems(sources, groups[0]), "\"/a/X\", \"/c/x\" and \"/f/X\"");
    EXPECT_EQ(SharedFolderName(sources, groups[1]), "Y");
    // A drive root has no last name and shares nothing.
    EXPECT_TRUE(FindSharedBackupFolders({"/", "/"}).empty());
}

}  // namespace
}  // namespace pv
