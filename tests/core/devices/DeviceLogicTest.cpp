#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "core/devices/DeviceLogic.h"
#include "platform/ChipFamily.h"
#include "support/FakeDevices.h"
#include "support/FakeRunHost.h"

namespace pv::test {
namespace {

constexpr int kE = 4;
constexpr unsigned char kPressed = 7;

// Both the window and `pressvault-cli watch` start their runs through the
// device logic; the thread starter stands in for the run thread, which here
// never reaches its first step, so that the run stays "starting".
struct StartCase {
    const char* name;
    int workingBefore;  // runInProgress before the first press
    bool threadStarts;  // what the thread starter answers
    int firstTick, secondTick;
    int threadStartsAsked;
    int workingAfter;
};

std::ostream& operator<<(std::ostream& os, const StartCase& c) { return os << c.name; }

class DeviceLogicStartTest : public testing::TestWithParam<StartCase> {
  protected:
    void SetUp() override {
        ResetFakes();
        machine.AddDisk(0x42, {{kE, 32256}}, 1);
        machine.storage.enclosureLetters[ChipIdentifier(CHIP_067B_2507)] = "E";
    }

    FakeMachine machine;
    test::FakeRunHost runHost;
    BackupSession session{machine, runHost};
    TracingDeviceHost deviceHost;
    int asked = 0;
};

TEST_P(DeviceLogicStartTest, ARunCountsAsWorkingFromThePollThatStartsIt) {
    const StartCase& c = GetParam();
    DeviceLogic logic(session, deviceHost, [&](BackupSession& s) {
        EXPECT_EQ(&s, &session);
        ++asked;
        return c.threadStarts;
    });
    ASSERT_EQ(logic.Changes().StartUp(), 1);
    session.run.pollWarmupTicks.store(0);
    session.run.runInProgress.store(c.workingBefore);
    Vendor().gpioState = kPressed;

    EXPECT_EQ(logic.Poller().OnPollTimer(), c.firstTick);
    // The button is still down at the next tick, before the run thread has
    // marked anything itself.
    EXPECT_EQ(logic.Poller().OnPollTimer(), c.secondTick);
    EXPECT_EQ(asked, c.threadStartsAsked);
    EXPECT_EQ(session.run.runInProgress.load(), c.workingAfter);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Presses, DeviceLogicStartTest,
    testing::Values(
        StartCase{"second_press_while_the_run_starts", 0, true, kPollRunStarted, 0, 1, 1},
        StartCase{"thread_cannot_start_each_press_tries", 0, false, 0, 0, 2, 0},
        StartCase{"run_already_working", 1, true, 0, 0, 0, 1}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });
// clang-format on

// A run started by the key-reporting enclosure on E works; a press on a
// second one, on F, is refused and must not take the run's notifications.
TEST(DeviceLogicTest, ARefusedPressChangesNothingOfTheRunningRun) {
    constexpr int kF = 5;
    ResetFakes();
    FakeMachine machine;
    machine.AddDisk(0x42, {{kF, 32256}}, 2);
    machine.storage.disks[2].answers.push_back({0, {1, 2}});  // a press, value 2
    test::FakeRunHost runHost;
    BackupSession session{machine, runHost};
    TracingDeviceHost deviceHost;
    int asked = 0;
    DeviceLogic logic(session, deviceHost, [&](BackupSession&) {
        ++asked;
        return true;
    });
    session.drives.physicalDrive[kF] = 2;
    RunState& run = session.run;
    run.runInProgress.store(1);
    run.triggerKind.store(TriggerKind::Press);
    run.notifyDrive.store(kE);
    run.notifyPending.store(1);

    EXPECT_EQ(logic.Poller().PollDevice(CHIP_0402_5627, kF, POLL_TRIGGER), 0);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(run.triggerKind.load(), TriggerKind::Press);
    EXPECT_EQ(run.notifyDrive.load(), kE);
    EXPECT_EQ(run.notifyPending.load(), 1);
    EXPECT_EQ(run.runInProgress.load(), 1);
}

TEST(DeviceLogicTest, HandsItsPollerToTheSessionWhileItLives) {
    ResetFakes();
    FakeMachine machine;
    test::FakeRunHost runHost;
    BackupSession session{machine, runHost};
    TracingDeviceHost deviceHost;
    {
        DeviceLogic logic(session, deviceHost);
        EXPECT_EQ(session.poller, &logic.Poller());
    }
    EXPECT_EQ(session.poller, nullptr);
    // Without a poller, notifications answer nothing instead of reaching a
    // poller that is gone.
    EXPECT_EQ(session.PollDevice(CHIP_0402_5627, kE, NOTIFY_RUN_DONE), 0);
}

// "Back up now" starts the run a press of the enclosure holding the job's
// disk starts: an ordinary press, with the run's notifications for the
// families that report a key, and nothing while a run works.
struct NowCase {
    const char* name;
    int family;  // of drive E
    int workingBefore;
    int started;
    int notifyPending;
};

std::ostream& operator<<(std::ostream& os, const NowCase& c) { return os << c.name; }

class BackUpNowTest : public testing::TestWithParam<NowCase> {
  protected:
    FakeMachine machine;
    test::FakeRunHost runHost;
    BackupSession session{machine, runHost};
    TracingDeviceHost deviceHost;
};

TEST_P(BackUpNowTest, StartsThePressOfTheJobsEnclosure) {
    const NowCase& c = GetParam();
    int asked = 0;
    DeviceLogic logic(session, deviceHost, [&](BackupSession&) {
        ++asked;
        return true;
    });
    session.drives.chipFamily[kE] = c.family;
    session.drives.isBackupDrive[kE] = 1;
    session.run.runInProgress.store(c.workingBefore);
    session.run.triggerKind.store(TriggerKind::KeyPress);

    EXPECT_EQ(logic.Poller().StartRunNow(kE), c.started);
    EXPECT_EQ(asked, c.started == kPollRunStarted ? 1 : 0);
    EXPECT_EQ(session.run.notifyPending.load(), c.notifyPending);
    if (c.started) {
        EXPECT_EQ(session.run.triggerKind.load(), TriggerKind::Press);
        if (c.notifyPending) {
            EXPECT_EQ(session.run.notifyDrive.load(), kE);
        }
    } else {
        EXPECT_EQ(session.run.triggerKind.load(), TriggerKind::KeyPress);  // untouched
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Menu, BackUpNowTest,
    testing::Values(
        NowCase{"key_family_hears_of_the_run", CHIP_0402_5627, 0, kPollRunStarted, 1},
        NowCase{"other_family", CHIP_067B_2507, 0, kPollRunStarted, 0},
        NowCase{"while_a_run_works", CHIP_0402_5627, 1, 0, 0}),
    [](const testing::TestParamInfo<NowCase>& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace pv::test
