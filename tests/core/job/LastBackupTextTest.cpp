/*
 * Checks the one-line texts that tell a user about backups: how the last run ended, which job is
 * saved or replaced, and what a working run is doing. The last-run texts come from a table in
 * which each row pairs the newest run with the newest complete one and is read against the fixed
 * time kNow. The other tests build their input in place and compare whole strings, so a change to
 * a blank, a comma or a plural fails here.
 */
#include <gtest/gtest.h>

#include "core/job/LastBackupText.h"
#include "core/job/RunStatusText.h"

namespace pv::test {
namespace {

// 2026-12-18 18:16:40 at +01:00.
constexpr WallTime kNow{1797614200, 3600};

// Sets only the fields named in the parameters. The rest of the record, such as its byte count,
// keeps its default.
RunRecord Run(const char* started, RunOutcome outcome, const char* caption, uint64_t files) {
    RunRecord r;
    r.started = started;
    r.outcome = outcome;
    r.caption = caption;
    r.files = files;
    return r;
}

// Both records are the same run when the newest run is complete. Without lastComplete the text
// says so first, and without either it is just "No backup yet".
struct TextCase {
    const char* name;
    std::optional<RunRecord> last;
    std::optional<RunRecord> lastComplete;
    const char* text;
};

class LastBackupTexts : public ::testing::TestWithParam<TextCase> {};

// The time is passed in, so "today" and the left-out year do not depend on the day the test runs.
TEST_P(LastBackupTexts, SayWhenAndHowTheLastRunEnded) {
    EXPECT_EQ(LastBackupText(GetParam().last, GetParam().lastComplete, kNow), GetParam().text);
}

// Lies 14 min 35 s before kNow on the same calendar day, so it reads "today 18:02", with the
// seconds dropped.
const RunRecord kCompleteToday =
    Run("2026-12-18T18:02:05+01:00", RunOutcome::Complete, "Information", 1240);
// Two days before kNow but in the same year, so it reads "16 Dec 09:00" without a year.
const RunRecord kCompleteBefore =
    Run("2026-12-16T09:00:00+01:00", RunOutcome::Complete, "Information", 1240);

// The "last run" part appears only when the newest run is not the complete one. A caption follows
// the outcome after a colon, an empty one leaves no colon behind, and a complete run's
// "Information" is not shown. A time that cannot be read as a date is shown as it stands.
INSTANTIATE_TEST_SUITE_P(
    Window, LastBackupTexts,
    ::testing::Values(
        TextCase{"None", std::nullopt, std::nullopt, "No backup yet"},
        TextCase{"CompleteToday", kCompleteToday, kCompleteToday,
                 "Last backup: today 18:02, complete, 1 240 files"},
        TextCase{"OneFile", Run("2026-12-18T08:00:00+01:00", RunOutcome::Complete, "", 1),
                 Run("2026-12-18T08:00:00+01:00", RunOutcome::Complete, "", 1),
                 "Last backup: today 08:00, complete, 1 file"},
        // A later refusal or failure leaves the last good backup's time in view.
        TextCase{"FailedAfterAComplete",
                 Run("2026-12-17T21:40:00+01:00", RunOutcome::Failed, "Copy Fail", 3),
                 kCompleteBefore,
                 "Last backup: 16 Dec 09:00, complete, 1 240 files; last run 17 Dec 21:40, "
                 "failed: Copy Fail"},
        TextCase{"RefusedAfterAComplete",
                 Run("2026-12-18T18:10:00+01:00", RunOutcome::Refused, "Different Volume", 0),
                 kCompleteToday,
                 "Last backup: today 18:02, complete, 1 240 files; last run today 18:10, "
                 "refused: Different Volume"},
        // Killed outright: the run's start is its last word.
        TextCase{"StartedAndNeverEnded",
                 Run("2026-12-18T18:10:00+01:00", RunOutcome::Started, "", 0), kCompleteToday,
                 "Last backup: today 18:02, complete, 1 240 files; last run today 18:10, "
                 "started, no end recorded"},
        TextCase{"InterruptedAfterAComplete",
                 Run("2026-12-18T18:10:00+01:00", RunOutcome::Interrupted, "Backup Interrupted",
                     7),
                 kCompleteToday,
                 "Last backup: today 18:02, complete, 1 240 files; last run today 18:10, "
                 "interrupted: Backup Interrupted"},
        TextCase{"FailedSilentlyNeverComplete",
                 Run("2026-03-05T09:15:00+01:00", RunOutcome::Failed, "", 0), std::nullopt,
                 "No complete backup yet; last run 5 Mar 09:15, failed"},
        TextCase{"RefusedLastYear",
                 Run("2025-12-17T21:40:00+01:00", RunOutcome::Refused, "Different Volume", 0),
                 std::nullopt,
                 "No complete backup yet; last run 17 Dec 2025 21:40, refused: Different Volume"},
        TextCase{"TimeOfAnotherShape", Run("yesterday", RunOutcome::Failed, "", 0), std::nullopt,
                 "No complete backup yet; last run yesterday, failed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SavedJobText, NamesTheFoldersTargetAndStyle) {
    EXPECT_EQ(SavedJobText(3, "/media/u/E/FilesBackup", BackupStyle::Copy),
              "Saved: 3 folders to /media/u/E/FilesBackup (Copy)");
    EXPECT_EQ(SavedJobText(1, "/media/u/E/B", BackupStyle::Sync),
              "Saved: 1 folder to /media/u/E/B (Synchronize)");
}

TEST(SavedJobTip, ListsTheJobFileTargetEachFolderAndTheStyle) {
    const SavedJob job{"/media/u/E/FB", {"/home/u/Docs", "/home/u/Photos"}};
    EXPECT_EQ(SavedJobTip(job, BackupStyle::Sync, "/inst/path.txt"),
              "The saved job, /inst/path.txt\nBacks up into /media/u/E/FB:\n  /home/u/Docs\n"
              "  /home/u/Photos\nStyle: Synchronize");
}

TEST(ReplacedJobText, SaysWhatTheNewJobReplaces) {
    // Five folders: the first three are named and the other two become "and 2 more".
    const SavedJob before{"/e/Old", {"/c/a", "/c/b", "/c/c", "/c/d", "/c/e"}};
    const SavedJob now{"/e/New", {"/c/a"}};
    EXPECT_EQ(ReplacedJobText(before, now),
              "The job saved before is replaced. It backed up 5 folders into /e/Old (/c/a, /c/b, "
              "/c/c and 2 more); the job now saved backs up 1 folder into /e/New (/c/a).");
}

TEST(RunStatusText, SaysWhatTheRunIsDoingFromItsCounts) {
    // One progress object is changed step by step, so each expectation rests on the fields set
    // before it.
    RunProgress p;
    EXPECT_EQ(RunStatusText(p), "Getting ready to back up");
    p.style = BackupStyle::Copy;
    p.item = "/home/u/Docs";
    p.files = 1240;
    // Units are decimal: 35 212 345 / 1 000 000 gives 35.2 MB, where 1024-based units would give
    // 33.6.
    p.bytes = 35'212'345;
    EXPECT_EQ(RunStatusText(p), "Copying /home/u/Docs: 1 240 files, 35.2 MB so far");
    p.style = BackupStyle::Sync;
    p.files = 1;
    EXPECT_EQ(RunStatusText(p), "Synchronizing /home/u/Docs: 1 file, 35.2 MB so far");
    // Once copied is set, the text no longer names the style or the folder.
    p.copied = true;
    EXPECT_EQ(RunStatusText(p), "Copied 1 file, 35.2 MB; the progress bar finishes");
    // A refused close puts a sentence in front and leaves the status after it unchanged.
    p.closeRefused = true;
    EXPECT_EQ(RunStatusText(p),
              "The window stays until the backup ends. Copied 1 file, 35.2 MB; the progress bar "
              "finishes");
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
