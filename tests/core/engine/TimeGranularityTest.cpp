/*
 * Checks the step and the date range to which a backup disk keeps file times, and how two times
 * compare under them. The first tests are arithmetic on fixed values: a step is worked out from
 * the time written and the time read back, and times closer than that step then count as one.
 * Later tests learn the step, and on some disks the range as well, from a probe folder on a
 * wrapped file system, a loop-mounted ext4 and carried disks. Tests that need a mount skip
 * themselves where the machine cannot provide one.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/engine/TimeGranularity.h"
#include "core/engine/TimeGranularityProbe.h"
#include "support/CarriedDisk.h"
#include "support/CoarseTimesFileSystem.h"
#include "support/LoopVolume.h"
#include "support/TempFolder.h"
#include "support/TestMachine.h"

namespace pv::test {
namespace {

// The second is odd and the fraction has nine different digits, so each coarser step leaves its
// own mark. A 1 s step gives back 1'700'000'001 s, a 2 s step 1'700'000'000 s; with an even second
// the two would look alike.
constexpr int64_t kWritten = 1'700'000'001'123'456'789;
constexpr int64_t kSecond = 1'000'000'000;

constexpr FileTime Ns(int64_t ns) { return FileTime::FromNanoseconds(ns); }
// Ties the cases below to the time the probe really writes: they derive their kept values from
// kWritten, so a change on one side alone must not compile.
static_assert(Ns(kWritten) == TimeGranularity::kProbeTime);
// 2300-01-01 and 2025-01-01, and 1960-01-01, in seconds since the epoch.
constexpr int64_t k2300 = 10'413'792'000;
constexpr int64_t k2025 = 1'735'689'600;
constexpr int64_t k1960 = -315'619'200;
// The ends of the 64-bit seconds, for differences that do not fit in 64 bits themselves.
constexpr int64_t kMaxSeconds = std::numeric_limits<int64_t>::max();
constexpr int64_t kMinSeconds = std::numeric_limits<int64_t>::min();

struct ProbeCase {
    const char* name;
    // The time read back after kWritten was set, in nanoseconds.
    int64_t kept;
    int64_t step;  // 0: no answer
};

// GoogleTest finds PrintTo by its parameter type and prints the case's name in a failure instead
// of its raw bytes.
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class FromProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(FromProbe, FindsTheStepTheDiskKept) {
    const auto granularity = TimeGranularity::FromProbe(Ns(kWritten), Ns(GetParam().kept));
    // An empty answer is not a step of 1: a disk that returns an unrelated time has told nothing
    // about its step.
    if (GetParam().step == 0) {
        EXPECT_FALSE(granularity.has_value());
    } else {
        ASSERT_TRUE(granularity.has_value());
        EXPECT_EQ(granularity->StepNs(), GetParam().step);
    }
}

// The step follows from how far the kept time lies from the written one. Cut to 100 ns it loses 89
// ns, to 10 ms 3'456'789 ns, and to 2 s 1'123'456'789 ns. Rounding up is recognized too:
// 1'700'000'002 s is 876'543'211 ns ahead and still gives 2 s. A time of 0, or one about an hour
// away, fits no step and gives no answer.
INSTANTIATE_TEST_SUITE_P(
    Times, FromProbe,
    ::testing::Values(
        ProbeCase{"Nanoseconds", kWritten, 1},
        ProbeCase{"HundredNanosecondsOfNtfs", kWritten / 100 * 100, 100},
        ProbeCase{"Microseconds", kWritten / 1000 * 1000, 1000},
        ProbeCase{"TenMillisecondsOfExfat", kWritten / 10'000'000 * 10'000'000, 10'000'000},
        ProbeCase{"SecondsOfSmallInodes", kWritten / kSecond* kSecond, kSecond},
        ProbeCase{"TwoSecondsOfFat", kWritten / (2 * kSecond) * (2 * kSecond), 2 * kSecond},
        ProbeCase{"TwoSecondsRoundedUp", (kWritten / (2 * kSecond) + 1) * 2 * kSecond, 2 * kSecond},
        ProbeCase{"TimeNotKeptAtAll", 0, 0},
        ProbeCase{"MovedByAnHour", kWritten / kSecond* kSecond - 3600 * kSecond, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct CompareCase {
    const char* name;
    int64_t step;
    FileTime a;
    FileTime b;
    // Exactly -1, 0 or 1, as Compare(a, b) returns it; the test compares the value, not just its
    // sign.
    int order;
};

void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

class CompareTimes : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareTimes, AgreeToTheStep) {
    const CompareCase& c = GetParam();
    const TimeGranularity granularity(c.step);
    EXPECT_EQ(granularity.Compare(c.a, c.b), c.order);
    // Swapping the arguments must only flip the sign, which catches rounding that favours one
    // side.
    EXPECT_EQ(granularity.Compare(c.b, c.a), -c.order);
    EXPECT_EQ(granularity.SameTime(c.a, c.b), c.order == 0);
}

// Times are equal while their distance is less than the step: with 2 s, 1'999'999'999 ns apart is
// equal and 2'000'000'000 ns is not. Nanoseconds count forward from the second even before 1970,
// so {-1, 600'000'000} is 0.4 s before the epoch and lies 0.9 s from {0, 500'000'000}, within a 1
// s step. The cases at the ends of the range fail if the seconds are subtracted, or turned into
// nanoseconds, without a guard against overflow.
INSTANTIATE_TEST_SUITE_P(
    Times, CompareTimes,
    ::testing::Values(
        CompareCase{"ExactEqual", 1, Ns(kWritten), Ns(kWritten), 0},
        CompareCase{"ExactOneNanosecondApart", 1, Ns(kWritten + 1), Ns(kWritten), 1},
        CompareCase{"SecondCutsTheFraction", kSecond, Ns(kWritten),
                    Ns(kWritten / kSecond * kSecond), 0},
        CompareCase{"SecondApartIsADifference", kSecond, Ns(kWritten + kSecond), Ns(kWritten), 1},
        CompareCase{"FatWithinTwoSeconds", 2 * kSecond, Ns(kWritten + 1'999'999'999), Ns(kWritten),
                    0},
        CompareCase{"FatTwoSecondsApart", 2 * kSecond, Ns(kWritten + 2 * kSecond), Ns(kWritten), 1},
        // A daylight-saving shift on FAT stays a difference.
        CompareCase{"FatWholeHourApart", 2 * kSecond, Ns(kWritten + 3600 * kSecond), Ns(kWritten),
                    1},
        CompareCase{"StepsCoarserThanFatAreCappedAtTwoSeconds", 3600 * kSecond,
                    Ns(kWritten + 2 * kSecond), Ns(kWritten), 1},
        CompareCase{"FarApartNeverOverflows", 1, Ns(INT64_MAX), Ns(INT64_MIN), 1},
        // Past the nanoseconds a 64-bit count can hold (April 2262).
        CompareCase{"Year2300IsLaterThan2025", 1, {k2300, 0}, {k2025, 0}, 1},
        CompareCase{"After2262ANanosecondApart", 1, {k2300, 1}, {k2300, 0}, 1},
        CompareCase{"After2262WithinTheStep", 2 * kSecond, {k2300 + 1, 999'999'999}, {k2300, 0}, 0},
        CompareCase{"Before1970IsEarlier", 1, {k1960, 500}, {k2025, 0}, -1},
        CompareCase{"Before1970WithinTheStep", kSecond, {k1960, 999'999'999}, {k1960, 1}, 0},
        CompareCase{"AcrossTheEpochWithinTheStep", kSecond, {-1, 600'000'000}, {0, 500'000'000}, 0},
        CompareCase{
            "TheWholeRangeApart", 2 * kSecond, {kMaxSeconds, 999'999'999}, {kMinSeconds, 0}, 1},
        CompareCase{
            "TheLastSecondsOfTheRange", 2 * kSecond, {kMaxSeconds, 0}, {kMaxSeconds - 1, 1}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class ProbeOnADisk : public ::testing::TestWithParam<int64_t> {};

TEST_P(ProbeOnADisk, ReadsBackWhatTheDiskKept) {
    TempFolder temp;
    TestMachine machine;
    // Wraps the real files below the temporary folder with the step under test, so that the probe
    // needs no special disk.
    CoarseTimesFileSystem disk(machine.realFiles, temp.Path(), GetParam());
    MakeFolder(temp / "probe");
    // The probe works on a folder that already exists, hence MakeFolder before it; the next test
    // shows that a missing one gives no answer.
    const auto granularity = ProbeTimeGranularity(disk, temp / "probe");
    ASSERT_TRUE(granularity.has_value());
    EXPECT_EQ(granularity->StepNs(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Times, ProbeOnADisk,
                         ::testing::Values(int64_t{1}, int64_t{10'000'000}, kSecond, 2 * kSecond));

// Shares its suite name with the parameterized test without a clash, since that one is registered
// under the prefix Times.
TEST(ProbeOnADisk, GivesNoAnswerWhereNoTimeCanBeSet) {
    TempFolder temp;
    TestMachine machine;
    EXPECT_FALSE(ProbeTimeGranularity(machine.realFiles, temp / "missing").has_value());
}

// ext4 made with 128-byte inodes has no room for the fractions of a second.
TEST(ProbeOnADisk, FindsWholeSecondsOnExt4WithSmallInodes) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a loop volume needs root";
    TempFolder temp;
    MakeFolder(temp / "mnt");
    LoopVolume volume(temp / "image", temp / "mnt", "mkfs.ext4 -q -F -I 128");
    if (!volume.Mounted()) GTEST_SKIP() << "cannot mount a loop volume here";
    TestMachine machine;
    MakeFolder(temp / "mnt/probe");
    const auto granularity = ProbeTimeGranularity(machine.realFiles, temp / "mnt/probe");
    ASSERT_TRUE(granularity.has_value());
    EXPECT_EQ(granularity->StepNs(), kSecond);
}

// A disk that holds only the dates of FAT stores a time outside them as
// their nearest end: the two are one time, and nothing is copied for it.
struct RangeCase {
    const char* name;
    FileTime source;
    FileTime backup;
    int order;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class CompareWithinTheRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(CompareWithinTheRange, ClampsBothTimesFirst) {
    // The step stays 2 s, so a case can come out equal either through the clamping or through the
    // step.
    TimeGranularity granularity(2 * kSecond);
    granularity.SetRange(kDosDateRange);
    EXPECT_EQ(granularity.Compare(GetParam().source, GetParam().backup), GetParam().order);
}

// Dereferenced in a constant expression, so the build fails if kDosDateRange lacks either end.
constexpr FileTime kDosEarliest = *kDosDateRange.earliest;
constexpr FileTime kDosLatest = *kDosDateRange.latest;

// 864'000 s is ten days into 1970. Clamped, it becomes the earliest date and equals the backup
// stored there, yet it still precedes a backup of 2025, so a later change to the backup is not
// hidden. Inside the range clamping does nothing, and 2 s apart is a full step, hence -1.
INSTANTIATE_TEST_SUITE_P(
    Times, CompareWithinTheRange,
    ::testing::Values(RangeCase{"Of1970StoredAsTheFirstDay", {864'000, 0}, kDosEarliest, 0},
                      RangeCase{"Of1960StoredAsTheFirstDay", {k1960, 0}, kDosEarliest, 0},
                      RangeCase{"Of2150StoredAsTheLastDay", {5'680'281'600, 0}, kDosLatest, 0},
                      RangeCase{"Of2300StoredAsTheLastDay", {k2300, 0}, kDosLatest, 0},
                      RangeCase{"InsideTheRangeAsBefore", {k2025, 0}, {k2025 + 2, 0}, -1},
                      RangeCase{"ABackupChangedLaterIsLater", {864'000, 0}, {k2025, 0}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// What the disks people carry keep, as their FUSE drivers serve them: the
// step and the range each run learns on the probe folder.
struct CarriedTimesCase {
    CarriedDiskKind kind;
    int64_t step;
    // An end left empty means that the disk showed no limit on that side; the NTFS case expects
    // both empty.
    TimeRange range;
};

void PrintTo(const CarriedTimesCase& c, std::ostream* os) { *os << c.kind.name; }

class ProbeOnACarriedDisk : public ::testing::TestWithParam<CarriedTimesCase> {};

TEST_P(ProbeOnACarriedDisk, FindsItsStepAndRange) {
    TempFolder temp;
    // Declared after temp, so it is destroyed first, while the folder it was given still exists.
    CarriedDisk disk(temp, GetParam().kind);
    if (!disk.Skipped().empty()) GTEST_SKIP() << disk.Skipped();
    MakeFolder(disk / "probe");
    TestMachine machine;
    // One probe yields both step and range, unlike ProbeTimeGranularity above, whose tests look at
    // the step alone.
    const BackupDisk found = ProbeBackupDisk(machine.realFiles, disk / "probe");
    EXPECT_EQ(found.times.StepNs(), GetParam().step);
    EXPECT_EQ(found.times.Range().earliest, GetParam().range.earliest);
    EXPECT_EQ(found.times.Range().latest, GetParam().range.latest);
}

// exfat-fuse shows whole seconds at once, and wraps a date past 2107 only
// when it writes it to the disk; fusefat shows 2 s and its wrapped years at
// once. Both took "now" for a time set without its access time, so the step
// was not found before both times were set.
INSTANTIATE_TEST_SUITE_P(Times, ProbeOnACarriedDisk,
                         ::testing::Values(CarriedTimesCase{kExfat, kSecond, kDosDateRange},
                                           CarriedTimesCase{kNtfs, 100, {}},
                                           CarriedTimesCase{kFat32, 2 * kSecond, kDosDateRange}),
                         [](const auto& info) { return std::string(info.param.kind.name); });

// ext4 with 128-byte inodes keeps 32-bit seconds: it clamps past 2038.
TEST(ProbeOnADisk, FindsTheEndOfTimeOnExt4WithSmallInodes) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a loop volume needs root";
    TempFolder temp;
    MakeFolder(temp / "mnt");
    LoopVolume volume(temp / "image", temp / "mnt", "mkfs.ext4 -q -F -I 128");
    if (!volume.Mounted()) GTEST_SKIP() << "cannot mount a loop volume here";
    TestMachine machine;
    MakeFolder(temp / "mnt/probe");
    const BackupDisk found = ProbeBackupDisk(machine.realFiles, temp / "mnt/probe");
    EXPECT_EQ(found.times.Range().earliest, std::nullopt);
    // 2'147'483'647 is 2^31 - 1, the largest signed 32-bit count of seconds, with no fraction
    // because these inodes keep none.
    EXPECT_EQ(found.times.Range().latest, (FileTime{2'147'483'647, 0}));
}

}  // namespace
}  // namespace pv::test
