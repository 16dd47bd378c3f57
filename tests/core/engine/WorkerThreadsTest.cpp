/*
 * Checks the thread that moves the progress bar during a run, and the delay that paces it.
 * EstimateStepDelay sets the delay from the job's size; the thread then climbs by threes, holds at
 * 96 until the copy is done, and finishes at 100 before it shows the message. Test and thread
 * share the session's run state, so a test sets that state before the start, changes it to steer
 * the thread, and joins the workers before it checks how the run ended.
 */
#include <chrono>
#include <mutex>
#include <thread>

#include "core/engine/WorkerThreads.h"
#include "support/EngineFixture.h"
#include "support/WaitUntil.h"

namespace pv::test {
namespace {

struct DelayCase {
    const char* name;
    uint64_t totalBytes;
    int entryCount;
    int result;
    int stepDelayMs;
};

class EstimateStepDelayTest : public ::testing::TestWithParam<DelayCase> {};

TEST_P(EstimateStepDelayTest, PacesTheBarFromTheJobSize) {
    RunState run;
    // A value the estimate never gives in these cases, so the empty job can show that it left the
    // delay alone.
    run.stepDelayMs.store(-1);
    run.totalBytes = GetParam().totalBytes;
    run.entryCount = GetParam().entryCount;
    EXPECT_EQ(EstimateStepDelay(run), GetParam().result);
    EXPECT_EQ(run.stepDelayMs.load(), GetParam().stepDelayMs);
}

// Above 524288 bytes the expected delays are two thirds of the number of 256 KiB units, rounded
// down: 100 MiB is 400 units and gives 266, 4 GiB gives 10922. Many entries add to that, 40 ms at
// 300 entries (306) and 100 ms for the small job of 450 (120 instead of 20).
INSTANTIATE_TEST_SUITE_P(
    Progress, EstimateStepDelayTest,
    ::testing::Values(DelayCase{"NothingToAnimate", 0, 10, 0, -1},
                      DelayCase{"SmallJobFewEntries", 400 << 10, 150, 1, 20},
                      DelayCase{"SmallJobManyEntries", 400 << 10, 450, 1, 120},
                      DelayCase{"SmallJobAtTheLimit", 524288, 0, 1, 20},
                      DelayCase{"JustAboveTheLimit", 524289, 0, 1, 1},
                      DelayCase{"HundredMiBManyEntries", 100 << 20, 300, 1, 306},
                      DelayCase{"HundredMiBFewEntries", 100 << 20, 200, 1, 266},
                      // The full size counts: 4 GiB is 16384 units of 256 KiB.
                      DelayCase{"FourGiB", uint64_t{4} << 30, 1, 1, 10922}),
    [](const auto& info) { return std::string(info.param.name); });

class ProgressThread : public EngineFixture {
  protected:
    ProgressThread() {
        // Records the pause and returns at once, so long delays cost the tests no time. It runs on
        // the worker thread, hence the lock.
        session.pause = [this](int ms) {
            std::lock_guard lock(m_pausesMutex);
            m_pauses.push_back(ms);
        };
        session.run.stepDelayMs.store(1);
        session.run.runInProgress.store(1);
    }
    // Stops and joins here, while the members the pause callback uses still exist; a failed ASSERT
    // can leave a test with the thread still running.
    ~ProgressThread() override {
        session.run.SetStopProgress(1);
        JoinWorkers(session);
    }
    std::vector<int> Pauses() {
        std::lock_guard lock(m_pausesMutex);
        return m_pauses;
    }
    // What happens once the thread has ended, whatever ended it.
    void ExpectRunEnded() {
        EXPECT_EQ(session.run.stopProgress.load(), 1);
        EXPECT_EQ(session.run.runInProgress.load(), 0);
        EXPECT_EQ(session.run.pollWarmupTicks.load(), 2);
        EXPECT_TRUE(host.ControlsUnlocked());
        const auto events = host.Events();
        // Guards the indexing below, which counts back from the end because earlier events differ
        // between tests.
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events[events.size() - 3], "enable");
        EXPECT_EQ(events[events.size() - 2], "reselect on");
        EXPECT_EQ(events.back(), "select /selected");
    }

  private:
    std::mutex m_pausesMutex;
    std::vector<int> m_pauses;
};

TEST_F(ProgressThread, ClimbsInStepsOfThreeHoldsAt96AndEndsAt100BeforeTheMessage) {
    ASSERT_TRUE(StartProgressThread(session));
    ASSERT_TRUE(WaitUntil([&] { return host.GetProgressPos() == 96; }));
    // While the copy goes on the bar stays at 96: at a step of 1 ms, a hold
    // any higher would have moved it on long before this.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(host.GetProgressPos(), 96);
    EXPECT_EQ(host.Positions().back(), 96);
    session.run.SetCopyDone(1);
    JoinWorkers(session);

    // 33 steps of three reach 99, and the last move is cut to 100.
    std::vector<int> expected;
    for (int p = 3; p <= 99; p += 3) expected.push_back(p);
    expected.push_back(100);
    EXPECT_EQ(host.Positions(), expected);
    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Information");
    EXPECT_EQ(messages[0].text, "Copy complete!");
    EXPECT_EQ(messages[0].icon, MessageIcon::Information);
    // The bar's position when the message appeared, which proves the order of the two.
    EXPECT_EQ(messages[0].barAtShow, 100);
    EXPECT_FALSE(host.Saw("window create"));
    ExpectRunEnded();
}

struct FinalCase {
    const char* name;
    int startPos;
    int startDelay;
    std::vector<int> positions;
    std::vector<int> pauses;
};

class FinalAnimation : public ProgressThread, public ::testing::WithParamInterface<FinalCase> {};

TEST_P(FinalAnimation, StepsFasterByEightMilliseconds) {
    host.SetProgressPos(GetParam().startPos);
    session.run.stepDelayMs.store(GetParam().startDelay);
    // Set before the start, so the thread goes straight to the final animation without holding at
    // 96.
    session.run.SetCopyDone(1);
    ASSERT_TRUE(StartProgressThread(session));
    JoinWorkers(session);

    auto positions = host.Positions();
    // The first recorded position is the starting one that this test set itself.
    positions.erase(positions.begin());
    EXPECT_EQ(positions, GetParam().positions);
    EXPECT_EQ(Pauses(), GetParam().pauses);
    ASSERT_EQ(host.Messages().size(), 1u);
}

std::vector<int> FromZero() {
    std::vector<int> pauses;
    // 33 pauses, from 500 down to 500 - 8 * 32 = 244 ms, one for each step of three.
    for (int k = 0; k < 33; ++k) pauses.push_back(500 - 8 * k);
    return pauses;
}

std::vector<int> AllSteps() {
    std::vector<int> positions;
    for (int p = 3; p <= 99; p += 3) positions.push_back(p);
    positions.push_back(100);
    return positions;
}

// Each step of three has one pause, and the closing move to 100 has none. The pause shrinks by 8
// ms but stays put once it is below the floor: 20 goes to 12 and remains there, 14 goes to 6. From
// 97 a step already lands on 100, and the closing move sets 100 again.
INSTANTIATE_TEST_SUITE_P(
    Progress, FinalAnimation,
    ::testing::Values(FinalCase{"FromTheHold", 96, 500, {99, 100}, {500}},
                      FinalCase{"FromNinety", 90, 20, {93, 96, 99, 100}, {20, 12, 12}},
                      FinalCase{"FloorAtThirteen", 87, 14, {90, 93, 96, 99, 100}, {14, 6, 6, 6}},
                      FinalCase{"At97OneMoreStep", 97, 30, {100, 100}, {30}},
                      FinalCase{"FromZeroAtTheCap", 0, 500, AllSteps(), FromZero()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressThread, BarWaitsForTheKeyWhileTheDestinationIsOnAKeyDrive) {
    FakePoller poller;
    poller.keyCheckAnswer = 0;
    session.poller = &poller;
    session.run.destOnKeyDrive.store(1);
    session.run.destKeyDrive.store(4);
    ASSERT_TRUE(StartProgressThread(session));

    // Several checks must pass without any movement; a single one could come just before a first
    // step.
    ASSERT_TRUE(WaitUntil([&] { return poller.CountOf(POLL_KEY_CHECK) >= 5; }));
    EXPECT_TRUE(host.Positions().empty());
    poller.keyCheckAnswer = 1;
    ASSERT_TRUE(WaitUntil([&] { return !host.Positions().empty(); }));
    EXPECT_EQ(host.Positions().front(), 3);
    EXPECT_EQ(poller.Calls().front(), (FakePoller::Call{1, 4, POLL_KEY_CHECK}));
}

TEST_F(ProgressThread, RemovingTheEnclosureEndsTheAnimationAtOnceWithoutAMessage) {
    host.hiddenInTray = true;
    session.run.stepDelayMs.store(600'000);  // a step of ten minutes
    ASSERT_TRUE(StartProgressThread(session));
    ASSERT_TRUE(WaitUntil([&] { return host.GetProgressPos() == 3; }));

    // The flag changes before the wake-up, so the woken thread sees it. Without NotifyChange the
    // thread could sleep out its ten minutes.
    session.run.devicePresent.store(0);
    session.run.NotifyChange();
    JoinWorkers(session);

    EXPECT_TRUE(host.Messages().empty());
    // Only the first step was shown, so the bar did not run on to 100 on its way out.
    EXPECT_EQ(host.WindowPositions(), std::vector<int>{3});
    EXPECT_TRUE(host.Saw("window create"));
    EXPECT_TRUE(host.Saw("window destroy"));
    ExpectRunEnded();
}

TEST_F(ProgressThread, StoppingEndsTheHoldAtOnce) {
    ASSERT_TRUE(StartProgressThread(session));
    ASSERT_TRUE(WaitUntil([&] { return host.GetProgressPos() == 96; }));
    session.run.SetStopProgress(1);
    JoinWorkers(session);
    // The message belongs to a finished copy; a stop at 96 ends the run without it.
    EXPECT_TRUE(host.Messages().empty());
    ExpectRunEnded();
}

TEST_F(EngineFixture, NoRunStartsWhileAWorkerOfTheLastRunIsAlive) {
    // Stands in for a worker that has not ended; no thread is needed to test the refusal.
    session.run.liveWorkers.store(1);
    EXPECT_FALSE(StartRunThread(session));
    session.run.liveWorkers.store(0);
}

}  // namespace
}  // namespace pv::test
