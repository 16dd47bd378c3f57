/*
 * Checks how a path is cut into names, how a name that has no place in a clean path is found, and
 * how the trailing separator of a root is tested and added. These calls work on the text alone and
 * take no drive list.
 */
#include <gtest/gtest.h>

#include "platform/Paths.h"

namespace pv {
namespace {

struct NamesCase {
    const char* relative;
    std::vector<std::string_view> names;
};

class SplitNamesTest : public ::testing::TestWithParam<NamesCase> {};

TEST_P(SplitNamesTest, SplitsOnTheSeparator) {
    EXPECT_EQ(paths::SplitNames(GetParam().relative), GetParam().names);
}

// One separator at the end adds no name, but one at the start or a doubled one gives an empty
// name: Docs//2024 has three.
INSTANTIATE_TEST_SUITE_P(Paths, SplitNamesTest,
                         ::testing::Values(NamesCase{"", {}}, NamesCase{"Docs", {"Docs"}},
                                           NamesCase{"Docs/2024", {"Docs", "2024"}},
                                           NamesCase{"Docs/", {"Docs"}},
                                           NamesCase{"Docs//2024", {"Docs", "", "2024"}},
                                           NamesCase{"/Docs", {"", "Docs"}}));

// No value means the path is clean, while an empty string is a find: the empty name between two
// separators.
struct CleanCase {
    const char* path;
    std::optional<std::string> unclean;
};

class UncleanNameTest : public ::testing::TestWithParam<CleanCase> {};

TEST_P(UncleanNameTest, FindsTheFirstNameACleanPathHasNot) {
    EXPECT_EQ(paths::UncleanName(GetParam().path), GetParam().unclean);
}

// Only a whole name of one or two dots counts, so .hidden, ..b and c. pass.
INSTANTIATE_TEST_SUITE_P(
    Paths, UncleanNameTest,
    ::testing::Values(CleanCase{"/", std::nullopt}, CleanCase{"/media/e/", std::nullopt},
                      CleanCase{"/home/u/Docs", std::nullopt},
                      CleanCase{"/a/.hidden/..b/c.", std::nullopt}, CleanCase{"/a/.", "."},
                      CleanCase{"/a/./b", "."}, CleanCase{"/a/b/..", ".."},
                      CleanCase{"/../a", ".."}, CleanCase{"//a", ""}, CleanCase{"/a//b", ""},
                      CleanCase{"/a//", ""}, CleanCase{"//", ""}));

TEST(Paths, RootFormAndTrailingSeparator) {
    EXPECT_TRUE(paths::HasRootForm("/"));
    EXPECT_TRUE(paths::HasRootForm("/media/e/"));
    EXPECT_FALSE(paths::HasRootForm("/media/e"));
    EXPECT_FALSE(paths::HasRootForm(""));
    EXPECT_EQ(paths::WithTrailingSeparator("/media/e"), "/media/e/");
    EXPECT_EQ(paths::WithTrailingSeparator("/media/e//"), "/media/e/");
    EXPECT_EQ(paths::WithTrailingSeparator("/"), "/");
    // Empty stays empty; adding a separator would turn it into the root folder.
    EXPECT_EQ(paths::WithTrailingSeparator(""), "");
}

}  // namespace
}  // namespace pv
