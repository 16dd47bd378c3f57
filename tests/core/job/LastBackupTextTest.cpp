#include <gtest/gtest.h>

#include "core/job/LastBackupText.h"

namespace pv::test {
namespace {

// 2026-12-18 18:16:40 at +01:00.
constexpr WallTime kNow{1797614200, 3600};

RunRecord Run(const char* started, RunOutcome outcome, const char* caption, uint64_t files) {
    RunRecord r;
    r.started = started;
    r.outcome = outcome;
    r.caption = caption;
    r.files = files;
    return r;
}

struct TextCase {
    const char* name;
    std::optional<RunRecord> last;
    const char* text;
};

class LastBackupTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(LastBackupTexts, SayWhenAndHowTheLastRunEnded) {
    EXPECT_EQ(LastBackupText(GetParam().last, kNow), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Window, LastBackupTexts,
    ::testing::Values(
        TextCase{"None", std::nullopt, "No backup yet"},
        TextCase{"CompleteToday",
                 Run("2026-12-18T18:02:05+01:00", RunOutcome::Complete, "Information", 1240),
                 "Last backup: today 18:02, complete, 1 240 files"},
        TextCase{"OneFile", Run("2026-12-18T08:00:00+01:00", RunOutcome::Complete, "", 1),
                 "Last backup: today 08:00, complete, 1 file"},
        TextCase{"FailedYesterday",
                 Run("2026-12-17T21:40:00+01:00", RunOutcome::Failed, "Copy Fail", 3),
                 "Last backup: 17 Dec 21:40, failed: Copy Fail"},
        TextCase{"FailedSilently", Run("2026-03-05T09:15:00+01:00", RunOutcome::Failed, "", 0),
                 "Last backup: 5 Mar 09:15, failed"},
        TextCase{"RefusedLastYear",
                 Run("2025-12-17T21:40:00+01:00", RunOutcome::Refused, "Different Volume", 0),
                 "Last backup: 17 Dec 2025 21:40, refused: Different Volume"},
        TextCase{"TimeOfAnotherShape", Run("yesterday", RunOutcome::Failed, "", 0),
                 "Last backup: yesterday, failed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SavedJobText, NamesTheFoldersTargetAndStyle) {
    EXPECT_EQ(SavedJobText(3, "/media/u/E/FilesBackup", BackupStyle::Copy),
              "Saved: 3 folders to /media/u/E/FilesBackup (Copy)");
    EXPECT_EQ(SavedJobText(1, "/media/u/E/B", BackupStyle::Sync),
              "Saved: 1 folder to /media/u/E/B (Synchronize)");
}

TEST(GroupedCount, PutsABlankBetweenThousands) {
    EXPECT_EQ(GroupedCount(0), "0");
    EXPECT_EQ(GroupedCount(999), "999");
    EXPECT_EQ(GroupedCount(1000), "1 000");
    EXPECT_EQ(GroupedCount(1240), "1 240");
    EXPECT_EQ(GroupedCount(12345678), "12 345 678");
}

}  // namespace
}  // namespace pv::test
