/*
 * Pins down which choices of target and sources are accepted, and the exact sentence that refuses
 * the others. Two tables drive parameterised tests: the first hands plain strings to
 * CheckJobChoice, the second creates real files in a temporary folder and reaches CheckTypedJob
 * through LinuxFileSystem. Two single tests follow, one for sources that are links and one for
 * grouping items that share a last name. Expected messages are compared in full, so a change of
 * wording in the checks has to be repeated here.
 */
#include <gtest/gtest.h>

#include "core/job/JobChoice.h"
#include "core/job/SharedBackupFolders.h"
#include "platform/linux/LinuxFileSystem.h"
#include "support/TempFolder.h"

namespace pv {
namespace {

struct ChoiceCase {
    // Becomes the last part of the test's name through the lambda that ends the table, so it must
    // be unique there and hold only letters, digits or underscores; GoogleTest rejects other
    // names.
    const char* name;
    std::string target;
    std::vector<std::string> sources;
    // nullopt stands for an accepted job, so one EXPECT_EQ serves both outcomes.
    std::optional<std::string> refusal;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ChoiceCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class JobChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(JobChoiceTest, RefusesWhatARunCouldNotBackUpRight) {
    EXPECT_EQ(CheckJobChoice(GetParam().target, GetParam().sources), GetParam().refusal);
}

const std::string kEmptyTarget =
    "The target is empty. A job needs the full path of the folder to back up into.";

// Covers any target in the table that does not begin with "/". "./FB" gets this sentence too, not
// the one about a "." name, so the test for a full path comes before the test for a clean one.
std::string RelativeTarget(const std::string& target) {
    return "The target \"" + target +
           "\" is not a full path. A job needs the full path of the folder to back up into, "
           "beginning with \"/\".";
}

// An empty source gets this sentence as well, with nothing between the quotes; unlike the target,
// it has no message of its own.
std::string RelativeSource(const std::string& source) {
    return "The source \"" + source +
           "\" is not a full path. Sources are given by their full paths, beginning with \"/\".";
}

// The path is quoted just as it was given, not tidied, and the name describes the first thing
// wrong with it in words, such as "an empty name".
std::string Unclean(const std::string& what, const std::string& path, const std::string& name) {
    return "The " + what + " \"" + path + "\" is not a clean full path: it has " + name +
           ". Give the folder's own path, without \".\", \"..\" or \"//\".";
}

// The items arrive with their quotes and the "and" already in place. The folder is the last name
// as the first of them spells it: "/c/P1/Docs" and "/d/dOCS" are reported under "Docs".
std::string Shared(const std::string& items, const std::string& folder) {
    return items + " would be backed up into one folder of the target, \"" + folder +
           "\". Keep only one of them in the job.";
}

// Last names are compared whole, ignoring case and one trailing "/": "Docs" and "Docs2" do not
// collide, "notes.txt" and "Notes.TXT/" do. One trailing "/" is accepted, two count as an empty
// name. Only the exact names "." and ".." are refused, so ".hidden", "..b" and "b." pass, as does
// "/". The case with an empty target and bad sources fixes the order: the target is reported
// first.
INSTANTIATE_TEST_SUITE_P(
    Job, JobChoiceTest,
    ::testing::Values(
        ChoiceCase{"fullPaths", "/media/e/FB", {"/home/u/Docs", "/srv/Photos"}, std::nullopt},
        ChoiceCase{"namesThatOnlyBeginAlike",
                   "/media/e/FB",
                   {"/c/Docs", "/c/Docs2", "/c/Docs/Sub", "/d/Doc"},
                   std::nullopt},
        ChoiceCase{"emptyTarget", "", {"/home/u/Docs"}, kEmptyTarget},
        ChoiceCase{
            "relativeTarget", "FilesBackup", {"/home/u/Docs"}, RelativeTarget("FilesBackup")},
        ChoiceCase{"dotTarget", "./FB", {"/home/u/Docs"}, RelativeTarget("./FB")},
        ChoiceCase{
            "relativeSource", "/media/e/FB", {"/home/u/Docs", "Photos"}, RelativeSource("Photos")},
        ChoiceCase{"emptySource", "/media/e/FB", {"", "/a"}, RelativeSource("")},
        ChoiceCase{"sameLastName",
                   "/media/e/FB",
                   {"/c/P1/Docs", "/c/P2/Docs"},
                   Shared("\"/c/P1/Docs\" and \"/c/P2/Docs\"", "Docs")},
        ChoiceCase{"namesThatDifferInCase",
                   "/media/e/FB",
                   {"/a", "/c/P1/Docs", "/d/dOCS"},
                   Shared("\"/c/P1/Docs\" and \"/d/dOCS\"", "Docs")},
        ChoiceCase{"trailingSeparator",
                   "/media/e/FB",
                   {"/c/P1/Docs/", "/c/P2/Docs"},
                   Shared("\"/c/P1/Docs/\" and \"/c/P2/Docs\"", "Docs")},
        ChoiceCase{"aFileAndAFolder",
                   "/media/e/FB",
                   {"/c/notes.txt", "/d/Notes.TXT/"},
                   Shared("\"/c/notes.txt\" and \"/d/Notes.TXT/\"", "notes.txt")},
        ChoiceCase{"sameItemTwice",
                   "/media/e/FB",
                   {"/c/Docs", "/c/Docs"},
                   Shared("\"/c/Docs\" and \"/c/Docs\"", "Docs")},
        ChoiceCase{"targetBeforeSources", "", {"Docs", "/c/Docs", "/d/Docs"}, kEmptyTarget},
        // "Docs/." is backed up as the target itself; "Docs/.." is its parent.
        ChoiceCase{"dotSource",
                   "/media/e/FB",
                   {"/home/u/Docs/."},
                   Unclean("source", "/home/u/Docs/.", "a \".\" name")},
        ChoiceCase{"dotDotSource",
                   "/media/e/",
                   {"/home/u/Parent/Docs/.."},
                   Unclean("source", "/home/u/Parent/Docs/..", "a \"..\" name")},
        ChoiceCase{"dotInTheMiddle",
                   "/media/e/FB",
                   {"/a", "/home/./u/Docs"},
                   Unclean("source", "/home/./u/Docs", "a \".\" name")},
        ChoiceCase{"emptyNameInASource",
                   "/media/e/FB",
                   {"/home//u/Docs"},
                   Unclean("source", "/home//u/Docs", "an empty name (\"//\")")},
        ChoiceCase{"twoTrailingSeparators",
                   "/media/e/FB",
                   {"/home/u/Docs//"},
                   Unclean("source", "/home/u/Docs//", "an empty name (\"//\")")},
        ChoiceCase{"dotDotTarget",
                   "/media/e/../FB",
                   {"/home/u/Docs"},
                   Unclean("target", "/media/e/../FB", "a \"..\" name")},
        ChoiceCase{"emptyNameInTheTarget",
                   "/media//e/FB",
                   {"/home/u/Docs"},
                   Unclean("target", "/media//e/FB", "an empty name (\"//\")")},
        ChoiceCase{"namesWithDotsAndDriveRoots",
                   "/media/e/",
                   {"/a/.hidden", "/a/..b", "/a/b.", "/"},
                   std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A job typed on a command line: "@" stands for a temporary folder holding
// Docs, Docs2 (with Sub) and notes.txt.
struct TypedCase {
    const char* name;
    std::string target;
    std::vector<std::string> sources;
    std::string refusal;  // empty: accepted
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

class TypedJobTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedJobTest, RefusesMissingSourcesAndATargetInsideASource) {
    test::TempFolder folder;
    // "Backup" and "Photos" are left out on purpose of the table: a target that does not exist yet
    // is accepted, a source that does not exist is refused.
    for (const char* sub : {"Docs", "Docs2/Sub"})
        std::filesystem::create_directories(folder / sub);
    test::WriteFile(folder / "notes.txt", "n");
    // Applied to the target, the sources and the expected refusal alike, since the temporary path
    // is known only at run time. Each search starts again from the front, so the loop ends only if
    // the folder's own path holds no "@".
    auto at = [&](std::string text) {
        for (auto pos = text.find('@'); pos != std::string::npos; pos = text.find('@'))
            text.replace(pos, 1, folder.Path());
        return text;
    };
    std::vector<std::string> sources;
    for (const std::string& s : GetParam().sources) sources.push_back(at(s));
    linux_platform::LinuxFileSystem files;
    const auto refusal = CheckTypedJob(files, at(GetParam().target), sources);
    if (GetParam().refusal.empty())
        EXPECT_EQ(refusal, std::nullopt);
    else
        EXPECT_EQ(refusal, at(GetParam().refusal));
}

// Lying inside goes by whole names, not by leading characters: "@/Docs2" is beside "@/Docs"
// although its text begins with it, while "@/Docs2/Sub/Backup" is inside "@/Docs2/". A target
// equal to a source counts as inside.
INSTANTIATE_TEST_SUITE_P(
    Job, TypedJobTest,
    ::testing::Values(
        TypedCase{"foldersAndAFile", "@/Backup", {"@/Docs", "@/notes.txt"}, ""},
        TypedCase{"targetBesideASourceOfLikeName", "@/Docs2", {"@/Docs"}, ""},
        TypedCase{"missingSource",
                  "@/Backup",
                  {"@/Docs", "@/Photos"},
                  "The source \"@/Photos\" does not exist. Give the folders to back up."},
        TypedCase{"targetInsideASource",
                  "@/Docs2/Sub/Backup",
                  {"@/Docs", "@/Docs2/"},
                  "The target \"@/Docs2/Sub/Backup\" lies inside the source \"@/Docs2/\". Back "
                  "up into a folder outside the folders to back up."},
        TypedCase{"targetIsASource",
                  "@/Docs",
                  {"@/Docs"},
                  "The target \"@/Docs\" lies inside the source \"@/Docs\". Back up into a "
                  "folder outside the folders to back up."}),
    [](const auto& info) { return std::string(info.param.name); });

// The run never follows a link, so a link given as an item would back up as
// the link alone; the refusal names the folder it leads to.
TEST(LinkedItems, AreRefusedWithTheFolderTheyLeadTo) {
    test::TempFolder folder;
    std::filesystem::create_directories(folder / "Docs");
    test::WriteFile(folder / "notes.txt", "n");
    std::filesystem::create_directory_symlink(folder / "Docs", folder / "Link");
    std::filesystem::create_symlink(folder / "notes.txt", folder / "NoteLink");
    linux_platform::LinuxFileSystem files;

    // The "/" operator binds tighter than "+", so each path is complete before it is joined into
    // the sentence.
    EXPECT_EQ(CheckLinkedItems(files, {folder / "Docs", folder / "Link"}),
              "The source \"" + folder / "Link" + "\" is a link to the folder \"" +
                  folder / "Docs" + "\". Links are not followed; give that folder instead.");
    // Only a link to a folder is refused here. A link to a file passes, and so does a path that
    // does not exist, which CheckTypedJob refuses instead.
    EXPECT_EQ(CheckLinkedItems(files, {folder / "Docs", folder / "NoteLink", folder / "Gone"}),
              std::nullopt);
}

TEST(SharedBackupFolders, GroupsEveryItemOfOneNameInJobOrder) {
    const std::vector<std::string> sources = {"/a/X", "/b/Y", "/c/x", "/d/y/", "/e/Z", "/f/X"};
    const SharedFolderGroups groups = FindSharedBackupFolders(sources);
    // Groups stand in the order of their first members, and members in job order: X, x and X are
    // items 0, 2 and 5, Y and "y/" are items 1 and 3. Z is alone, so item 4 belongs to no group.
    EXPECT_EQ(groups, (SharedFolderGroups{{0, 2, 5}, {1, 3}}));
    // The groups name only the items that share a folder, so the number of items is passed along
    // to give one flag for each of the six, false for item 4.
    EXPECT_EQ(ItemsInSharedFolders(groups, sources.size()),
              (std::vector<bool>{true, true, true, true, false, true}));
    EXPECT_EQ(NameItems(sources, groups[0]), "\"/a/X\", \"/c/x\" and \"/f/X\"");
    EXPECT_EQ(SharedFolderName(sources, groups[1]), "Y");
    // A drive root has no last name and shares nothing.
    EXPECT_TRUE(FindSharedBackupFolders({"/", "/"}).empty());
}

}  // namespace
}  // namespace pv
