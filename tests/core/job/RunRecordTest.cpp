/*
 * Checks how a run is stored as one line of text: eleven fields parted by tabs and closed by a
 * line feed. FormatRunRecord escapes the free text so that no field can hold a tab or line break
 * of its own, and ParseRunRecord must give back an equal record or none at all. Local times,
 * escaping and the stored words for each case are tested separately, before the round trip.
 */
#include <gtest/gtest.h>

#include "core/job/RunRecord.h"

namespace pv::test {
namespace {

// The seconds count from 1970 in UTC, and the offset is in seconds east of it, negative to the
// west.
struct TimeCase {
    const char* name;
    int64_t seconds;
    int offset;
    const char* text;
};

class LocalTimes : public ::testing::TestWithParam<TimeCase> {};

TEST_P(LocalTimes, AreIsoWithTheirOffset) {
    EXPECT_EQ(FormatLocalTime({GetParam().seconds, GetParam().offset}), GetParam().text);
}

// The offset is added before the date is split up, so 22:00 UTC at +02:00 already falls on the
// next day. For -9000 the sign stands apart from the digits: two and a half hours west is written
// -02:30, and 17:02:05 becomes 14:32:05.
INSTANTIATE_TEST_SUITE_P(
    Record, LocalTimes,
    ::testing::Values(TimeCase{"Epoch", 0, 0, "1970-01-01T00:00:00+00:00"},
                      // 2026-12-18 17:02:05 UTC
                      TimeCase{"EastOfGreenwich", 1797613325, 3600, "2026-12-18T18:02:05+01:00"},
                      TimeCase{"HalfHourWest", 1797613325, -9000, "2026-12-18T14:32:05-02:30"},
                      TimeCase{"OffsetCrossesMidnight", 1797631200, 7200,
                               "2026-12-19T00:00:00+02:00"},
                      TimeCase{"LeapDay", 1709164800, 0, "2024-02-29T00:00:00+00:00"}),
    [](const auto& info) { return std::string(info.param.name); });

struct EscapeCase {
    const char* name;
    std::string text;
    std::string field;
};

class Escapes : public ::testing::TestWithParam<EscapeCase> {};

// Tests both directions, since an escape that cannot be undone would change the text on reading.
TEST_P(Escapes, KeepARecordOnOneLineAndComeBack) {
    EXPECT_EQ(EscapeField(GetParam().text), GetParam().field);
    EXPECT_EQ(UnescapeField(GetParam().field), GetParam().text);
}

// A backslash is itself doubled. Otherwise the path C:\new would read back with a line feed in
// place of its \n.
INSTANTIATE_TEST_SUITE_P(
    Record, Escapes,
    ::testing::Values(EscapeCase{"Plain", "Copy Fail", "Copy Fail"},
                      EscapeCase{"Tab", "a\tb", "a\\tb"},
                      EscapeCase{"LineFeed", "first\nsecond\n", "first\\nsecond\\n"},
                      EscapeCase{"CarriageReturn", "a\r\nb", "a\\r\\nb"},
                      // A backslash of the text itself must not read back as an escape.
                      EscapeCase{"BackslashBeforeN", "C:\\new", "C:\\\\new"},
                      EscapeCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The tab in the target and the line feed in the text would break the line apart if they were not
// escaped.
RunRecord Sample() {
    RunRecord r;
    r.started = "2026-12-18T18:02:05+01:00";
    r.ended = "2026-12-18T18:04:10+01:00";
    r.how = RunHow::Watch;
    r.style = BackupStyle::Sync;
    r.target = "/media/u/E/Files\tBackup";
    r.outcome = RunOutcome::Failed;
    r.caption = "Copy Fail";
    r.text = "/home/u/a.txt\ncannot be read";
    r.files = 1240;
    // Larger than 32 bits can hold, so a narrower byte count would show.
    r.bytes = 5000000000ull;
    r.seconds = 125;
    return r;
}

TEST(RunRecord, LineHasTheFieldsInTheirOrder) {
    EXPECT_EQ(FormatRunRecord(Sample()),
              "2026-12-18T18:02:05+01:00\t2026-12-18T18:04:10+01:00\twatch\tsync\t"
              "/media/u/E/Files\\tBackup\tfailed\tCopy Fail\t/home/u/a.txt\\ncannot be read\t"
              "1240\t5000000000\t125\n");
}

// These words are what the file holds, so changing one would keep lines already written from being
// read.
TEST(RunRecord, NamesOfTheCases) {
    EXPECT_EQ(HowName(RunHow::Button), "button");
    EXPECT_EQ(HowName(RunHow::Watch), "watch");
    EXPECT_EQ(HowName(RunHow::Cli), "cli");
    EXPECT_EQ(OutcomeName(RunOutcome::Complete), "complete");
    EXPECT_EQ(OutcomeName(RunOutcome::Failed), "failed");
    EXPECT_EQ(OutcomeName(RunOutcome::Refused), "refused");
    EXPECT_EQ(OutcomeName(RunOutcome::Incomplete), "incomplete");
    EXPECT_EQ(StyleName(BackupStyle::Copy), "copy");
    // No style is stored as an empty field, which still keeps its place between the tabs.
    EXPECT_EQ(StyleName(std::nullopt), "");
}

TEST(RunRecord, ReadsBackWhatItWrote) {
    // Three empty fields, two of them side by side: the reader must not merge neighbouring tabs,
    // or the later fields would shift.
    RunRecord noStyle = Sample();
    noStyle.style.reset();
    noStyle.caption.clear();
    noStyle.text.clear();
    noStyle.outcome = RunOutcome::Refused;
    RunRecord incomplete = Sample();
    incomplete.outcome = RunOutcome::Incomplete;
    for (const RunRecord& r : {Sample(), noStyle, incomplete}) {
        const auto back = ParseRunRecord(FormatRunRecord(r));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, r);
    }
}

class BrokenLines : public ::testing::TestWithParam<std::string> {};

TEST_P(BrokenLines, AreNoRecords) { EXPECT_FALSE(ParseRunRecord(GetParam())); }

// Lines are refused for too few or too many fields, an unknown word for how, outcome or style, a
// count that is no number or is negative, and an empty start time.
INSTANTIATE_TEST_SUITE_P(Record, BrokenLines,
                         ::testing::Values("", "just some text",
                                           // ten fields: cut short
                                           "s\te\tcli\tcopy\t/t\tcomplete\tc\tt\t1\t2",
                                           "s\te\tcli\tcopy\t/t\tcomplete\tc\tt\t1\t2\t3\textra",
                                           "s\te\tmouse\tcopy\t/t\tcomplete\tc\tt\t1\t2\t3",
                                           "s\te\tcli\tcopy\t/t\tfine\tc\tt\t1\t2\t3",
                                           "s\te\tcli\tboth\t/t\tcomplete\tc\tt\t1\t2\t3",
                                           "s\te\tcli\tcopy\t/t\tcomplete\tc\tt\tmany\t2\t3",
                                           "s\te\tcli\tcopy\t/t\tcomplete\tc\tt\t1\t-2\t3",
                                           "\te\tcli\tcopy\t/t\tcomplete\tc\tt\t1\t2\t3"));

}  // namespace
}  // namespace pv::test
