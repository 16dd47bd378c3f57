#include <gtest/gtest.h>

#include "core/job/RunHistory.h"
#include "support/MemoryRunRecordFile.h"

namespace pv::test {
namespace {

RunRecord Numbered(uint64_t n, RunOutcome outcome = RunOutcome::Complete) {
    RunRecord r;
    r.started = "start " + std::to_string(n);
    r.ended = "end";
    r.how = RunHow::Button;
    r.style = BackupStyle::Copy;
    r.target = "/t";
    r.outcome = outcome;
    r.files = n;
    return r;
}

class RunHistoryTest : public ::testing::Test {
  protected:
    MemoryRunRecordFile file;
    RunHistory history{file};
};

TEST_F(RunHistoryTest, KeepsEveryRunUpTo1200) {
    for (uint64_t n = 1; n <= RunHistory::kTrimAbove; ++n)
        ASSERT_FALSE(history.Append(Numbered(n)));
    EXPECT_EQ(file.rewrites, 0);
    const auto records = history.Records();
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1200u);
    EXPECT_EQ(records->front().files, 1u);
}

TEST_F(RunHistoryTest, PastThe1200thRunCutsBackToTheLast1000) {
    for (uint64_t n = 1; n <= RunHistory::kTrimAbove + 1; ++n)
        ASSERT_FALSE(history.Append(Numbered(n)));
    EXPECT_EQ(file.rewrites, 1);
    auto records = history.Records();
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), RunHistory::kKeptRuns);
    EXPECT_EQ(records->front().files, 202u);
    EXPECT_EQ(records->back().files, 1201u);

    // And grows again to 1200 before the next cut.
    for (uint64_t n = 1202; n <= 1401; ++n) ASSERT_FALSE(history.Append(Numbered(n)));
    EXPECT_EQ(file.rewrites, 1);
    ASSERT_FALSE(history.Append(Numbered(1402)));
    EXPECT_EQ(file.rewrites, 2);
    records = history.Records();
    ASSERT_EQ(records->size(), RunHistory::kKeptRuns);
    EXPECT_EQ(records->front().files, 403u);
}

TEST(TrimmedRecords, KeepsTheLastLinesWhole) {
    EXPECT_FALSE(TrimmedRecords("a\nb\nc\n", 2, 3));
    EXPECT_EQ(TrimmedRecords("a\nb\nc\nd\n", 2, 3), "c\nd\n");
    // A last line cut short is no record and goes.
    EXPECT_EQ(TrimmedRecords("a\nb\nc\nd\nhalf", 2, 3), "c\nd\n");
    EXPECT_EQ(TrimmedRecords("a\nb\n", 5, 1), "a\nb\n");
}

TEST_F(RunHistoryTest, PassesOverLinesThatAreNoRecords) {
    file.SetContent(FormatRunRecord(Numbered(1)) + "edited by hand\n" +
                    FormatRunRecord(Numbered(2, RunOutcome::Failed)) + "2026-12-18\tcut sh");
    const auto records = history.Records();
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ(LastRecord(*records)->files, 2u);
    EXPECT_EQ(LastCompleteRecord(*records)->files, 1u);
}

TEST_F(RunHistoryTest, LastLinesAreAsTheyStand) {
    file.SetContent("one\ntwo\nthree\n");
    EXPECT_EQ(history.LastLines(2), (std::vector<std::string>{"two", "three"}));
    EXPECT_EQ(history.LastLines(10), (std::vector<std::string>{"one", "two", "three"}));
}

TEST(LastRecords, NoneWithoutRuns) {
    EXPECT_FALSE(LastRecord({}));
    EXPECT_FALSE(LastCompleteRecord({Numbered(1, RunOutcome::Failed)}));
    EXPECT_EQ(LastCompleteRecord({Numbered(1), Numbered(2, RunOutcome::Refused)})->files, 1u);
}

TEST(RecordsOfTarget, KeepsTheRunsIntoTheJobsTarget) {
    RunRecord other = Numbered(2);
    other.target = "/elsewhere";
    RunRecord below = Numbered(3);
    below.target = "/t/sub";
    const auto ours = RecordsOfTarget({Numbered(1), other, below, Numbered(4)}, "/t");
    ASSERT_EQ(ours.size(), 2u);
    EXPECT_EQ(ours[0].files, 1u);
    EXPECT_EQ(ours[1].files, 4u);
}

TEST_F(RunHistoryTest, AFailedAppendIsReported) {
    file.refuseAppends = true;
    const auto failed = history.Append(Numbered(1));
    ASSERT_TRUE(failed);
    EXPECT_EQ(*failed, "refused for the test");
}

}  // namespace
}  // namespace pv::test
