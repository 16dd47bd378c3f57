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

// A run's start, as the run writes it once it knows its target.
RunRecord Start(uint64_t n, RunHow how = RunHow::Button) {
    RunRecord r = Numbered(n, RunOutcome::Started);
    r.ended.clear();
    r.how = how;
    r.files = 0;
    return r;
}

class RunHistoryTest : public ::testing::Test {
  protected:
    // Every record the file holds, oldest first.
    std::vector<RunRecord> Records() {
        std::vector<RunRecord> records;
        for (const std::string& line : CompleteLines(file.Content()))
            if (auto record = ParseRunRecord(line)) records.push_back(std::move(*record));
        return records;
    }
    uint64_t Files(const std::optional<RunRecord>& record) { return record ? record->files : 0; }

    MemoryRunRecordFile file;
    RunHistory history{file};
};

TEST_F(RunHistoryTest, KeepsEveryRunUpTo1200) {
    for (uint64_t n = 1; n <= RunHistory::kTrimAbove; ++n)
        ASSERT_FALSE(history.Append(Numbered(n)));
    EXPECT_EQ(file.rewrites, 0);
    const auto records = Records();
    ASSERT_EQ(records.size(), 1200u);
    EXPECT_EQ(records.front().files, 1u);
}

TEST_F(RunHistoryTest, PastThe1200thRunCutsBackToTheLast1000) {
    for (uint64_t n = 1; n <= RunHistory::kTrimAbove + 1; ++n)
        ASSERT_FALSE(history.Append(Numbered(n)));
    EXPECT_EQ(file.rewrites, 1);
    auto records = Records();
    ASSERT_EQ(records.size(), RunHistory::kKeptRuns);
    EXPECT_EQ(records.front().files, 202u);
    EXPECT_EQ(records.back().files, 1201u);

    // And grows again to 1200 before the next cut.
    for (uint64_t n = 1202; n <= 1401; ++n) ASSERT_FALSE(history.Append(Numbered(n)));
    EXPECT_EQ(file.rewrites, 1);
    ASSERT_FALSE(history.Append(Numbered(1402)));
    EXPECT_EQ(file.rewrites, 2);
    records = Records();
    ASSERT_EQ(records.size(), RunHistory::kKeptRuns);
    EXPECT_EQ(records.front().files, 403u);
}

// Each run writes its start and its end: the cut drops the starts of runs
// that ended rather than the oldest runs, so no run of the last 1000 goes.
TEST_F(RunHistoryTest, TheCutDropsTheStartsOfEndedRunsFirst) {
    for (uint64_t n = 1; n <= 700; ++n) {
        ASSERT_FALSE(history.AppendStart(Start(n)));
        ASSERT_FALSE(history.Append(Numbered(n)));
    }
    ASSERT_FALSE(history.AppendStart(Start(701)));  // killed: no end
    EXPECT_EQ(file.rewrites, 1);
    std::vector<uint64_t> ended, started;
    for (const RunRecord& r : Records())
        (r.outcome == RunOutcome::Started ? started : ended).push_back(r.files ? r.files : 0);
    ASSERT_EQ(ended.size(), 700u);
    EXPECT_EQ(ended.front(), 1u);
    // The start of the run working at the cut stays, and the killed one's.
    EXPECT_EQ(Records().back().outcome, RunOutcome::Started);
    EXPECT_LE(started.size(), 101u);
    EXPECT_EQ(history.Latest()->last->outcome, RunOutcome::Started);
}

TEST(TrimmedRecords, KeepsTheLastLinesWhole) {
    EXPECT_FALSE(TrimmedRecords("a\nb\nc\n", 2, 3));
    EXPECT_EQ(TrimmedRecords("a\nb\nc\nd\n", 2, 3), "c\nd\n");
    // A last line cut short is no record and goes.
    EXPECT_EQ(TrimmedRecords("a\nb\nc\nd\nhalf", 2, 3), "c\nd\n");
    EXPECT_EQ(TrimmedRecords("a\nb\n", 5, 1), "a\nb\n");
    const std::string started = FormatRunRecord(Start(7));
    const std::string ended = FormatRunRecord(Numbered(7));
    EXPECT_EQ(TrimmedRecords("a\n" + started + "b\n" + ended, 3, 3), "a\nb\n" + ended);
}

TEST_F(RunHistoryTest, PassesOverLinesThatAreNoRecords) {
    file.SetContent(FormatRunRecord(Numbered(1)) + "edited by hand\n" +
                    FormatRunRecord(Numbered(2, RunOutcome::Failed)) + "2026-12-18\tcut sh");
    const auto latest = history.Latest();
    ASSERT_TRUE(latest);
    EXPECT_EQ(Files(latest->last), 2u);
    EXPECT_EQ(Files(latest->lastComplete), 1u);
}

TEST_F(RunHistoryTest, LastLinesAreAsTheyStand) {
    file.SetContent("one\ntwo\nthree\ncut sh");
    EXPECT_EQ(history.LastLines(2), (std::vector<std::string>{"two", "three"}));
    EXPECT_EQ(history.LastLines(10), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(RunHistoryTest, NoneWithoutRunsOrWithoutACompleteOne) {
    EXPECT_FALSE(history.Latest()->last);
    file.SetContent(FormatRunRecord(Numbered(1, RunOutcome::Failed)) +
                    FormatRunRecord(Numbered(2, RunOutcome::Refused)));
    EXPECT_EQ(Files(history.Latest()->last), 2u);
    EXPECT_FALSE(history.Latest()->lastComplete);
}

TEST_F(RunHistoryTest, LatestOfATargetKeepsToTheRunsIntoIt) {
    RunRecord other = Numbered(2);
    other.target = "/elsewhere";
    RunRecord below = Numbered(3, RunOutcome::Failed);
    below.target = "/t/sub";
    file.SetContent(FormatRunRecord(Numbered(1)) + FormatRunRecord(other) + FormatRunRecord(below));
    const auto ours = history.Latest(std::string("/t"));
    EXPECT_EQ(Files(ours->last), 1u);
    EXPECT_EQ(Files(ours->lastComplete), 1u);
    EXPECT_EQ(Files(history.Latest()->last), 3u);
}

// A run killed outright leaves its start and no end: it is the last run,
// not the one before it.
struct StartCase {
    const char* name;
    std::vector<RunRecord> lines;
    RunOutcome lastOutcome;
    std::string lastStarted;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class RunStarts : public RunHistoryTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(RunStarts, TellARunThatNeverEnded) {
    std::string content;
    for (const RunRecord& line : GetParam().lines) content += FormatRunRecord(line);
    file.SetContent(content);
    const auto latest = history.Latest();
    ASSERT_TRUE(latest && latest->last);
    EXPECT_EQ(latest->last->outcome, GetParam().lastOutcome);
    EXPECT_EQ(latest->last->started, GetParam().lastStarted);
    EXPECT_EQ(Files(latest->lastComplete), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    History, RunStarts,
    ::testing::Values(
        StartCase{"EndedRun", {Start(1), Numbered(1)}, RunOutcome::Complete, "start 1"},
        StartCase{"KilledAfterACompleteOne",
                  {Start(1), Numbered(1), Start(2)},
                  RunOutcome::Started,
                  "start 2"},
        // Another program's run ended while this one was working, then this
        // one was killed.
        StartCase{"KilledWhileAnotherEnded",
                  {Start(1), Numbered(1), Start(2), Start(3, RunHow::Watch),
                   [] {
                       RunRecord r = Numbered(3, RunOutcome::Failed);
                       r.how = RunHow::Watch;
                       return r;
                   }()},
                  RunOutcome::Failed,
                  "start 3"},
        StartCase{"OfTwoLikeStartsOneEnded",
                  {Start(1), Numbered(1), Start(2), Start(2), Numbered(2, RunOutcome::Failed)},
                  RunOutcome::Failed,
                  "start 2"},
        // Records written before runs wrote their starts.
        StartCase{"OlderRecordsWithoutStarts",
                  {Numbered(1), Numbered(2, RunOutcome::Failed), Start(3)},
                  RunOutcome::Started,
                  "start 3"}),
    [](const auto& info) { return std::string(info.param.name); });

// The last runs are read from the end of the file: a long history is not read
// beyond the last complete run.
TEST_F(RunHistoryTest, LatestReadsFromTheEndOnlyAsFarAsItNeeds) {
    std::string content;
    for (uint64_t n = 1; n <= 5000; ++n) content += FormatRunRecord(Numbered(n));
    content += FormatRunRecord(Numbered(5001, RunOutcome::Failed));
    file.SetContent(content);
    file.linesRead = 0;
    const auto latest = history.Latest();
    EXPECT_EQ(Files(latest->last), 5001u);
    EXPECT_EQ(Files(latest->lastComplete), 5000u);
    EXPECT_EQ(file.linesRead, 2);
    file.linesRead = 0;
    EXPECT_EQ(history.LastLines(3)->size(), 3u);
    EXPECT_LE(file.linesRead, 4);
}

TEST_F(RunHistoryTest, AFailedAppendIsReported) {
    file.refuseAppends = true;
    const auto failed = history.Append(Numbered(1));
    ASSERT_TRUE(failed);
    EXPECT_EQ(*failed, "refused for the test");
}

}  // namespace
}  // namespace pv::test
