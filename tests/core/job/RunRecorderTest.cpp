#include <functional>

#include "support/EngineFixture.h"
#include "core/devices/DeviceLogic.h"
#include "core/engine/WorkerThreads.h"
#include "core/job/JobFile.h"
#include "core/job/MarkerFile.h"
#include "core/job/RunRecorder.h"
#include "platform/linux/LinuxRunRecordFile.h"
#include "platform/linux/RegularFileReader.h"
#include "support/FailingFileSystem.h"
#include "support/FakeDevices.h"
#include "support/ForwardingFileSystem.h"
#include "support/MemoryRunRecordFile.h"

namespace pv::test {
namespace {

// 2026-12-18 17:02:05 UTC, an hour east; every reading of the clock is 10 s
// later than the one before.
constexpr int64_t kStart = 1797613325;

// Whole runs on their threads, each leaving its record.
class RunRecorderTest : public EngineFixture {
  protected:
    RunRecorderTest() : recorder(file, clock, RunHow::Button) {
        MakeFolder(Inst());
        session.texts.LoadTexts(linux_platform::RegularFileReader(), InstallFolderOptions{Inst()});
        session.pause = [](int) {};
        session.run.verifyVolume.store(0);
        session.recorder = &recorder;
        recorder.onRecorded = [this](const RunRecord&) { ++recorded; };
    }
    ~RunRecorderTest() override { JoinWorkers(session); }

    std::string Inst() const { return temp / "inst"; }
    void SaveJob(const std::string& target, const std::vector<std::string>& sources) {
        std::vector<std::string> full;
        for (const std::string& s : sources) full.push_back(At(s));
        ASSERT_EQ(WriteJobFile(JobFilePath(Inst()), At(target), full), WriteJobResult::Written);
    }
    bool Run(TriggerKind triggerKind = TriggerKind::Press) {
        session.run.triggerKind.store(triggerKind);
        EXPECT_TRUE(StartRunThread(session));
        JoinWorkers(session);
        return session.run.copyDone.load() == 1;
    }
    // The records of the runs' ends, oldest first; each run's start is a
    // line of its own before.
    std::vector<RunRecord> EndRecords() {
        std::vector<RunRecord> ends;
        for (const std::string& line : CompleteLines(file.Content())) {
            const auto record = ParseRunRecord(line);
            EXPECT_TRUE(record) << line;
            if (record && record->outcome != RunOutcome::Started) ends.push_back(*record);
        }
        return ends;
    }
    RunRecord OnlyRecord() {
        const auto ends = EndRecords();
        EXPECT_EQ(ends.size(), 1u) << file.Content();
        return ends.empty() ? RunRecord{} : ends.back();
    }

    MemoryRunRecordFile file;
    SteppingClock clock{kStart, 3600, 10};
    RunRecorder recorder;
    int recorded = 0;
};

// The real copy layer, except that flushing the disk fails as a disk that
// could not write its data back says.
class FlushFailingFileSystem : public ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    bool Flush(const std::string& path) override {
        m_failure = CopyFailure{path, "Input/output error"};
        return false;
    }
    std::optional<CopyFailure> LastFailure() const override {
        return m_failure ? m_failure : Inner().LastFailure();
    }

  private:
    std::optional<CopyFailure> m_failure;
};

// "Copy complete!" promises the backup is on the disk: a flush that fails
// is a failed run, and its message and record say which disk and why.
TEST_F(RunRecorderTest, FailedFlushIsAFailedRunThatSaysWhy) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}});
    SaveJob("e/FB", {"c/Docs"});
    FlushFailingFileSystem files(machine.realFiles);
    machine.files = &files;

    EXPECT_FALSE(Run());

    const std::string text = "Could not write the backup onto the disk at " + At("e/") +
                             ": Input/output error. The backup in " + At("e/FB") +
                             " may be incomplete; run it again.";
    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Copy Fail");
    EXPECT_EQ(messages[0].text, text);
    const RunRecord r = OnlyRecord();
    EXPECT_EQ(r.outcome, RunOutcome::Failed);
    EXPECT_EQ(r.caption, "Copy Fail");
    EXPECT_EQ(r.text, text);
    EXPECT_FALSE(Exists(Inst() + "/SerailNo.txt"));
}

TEST_F(RunRecorderTest, CompleteRunRecordsWhatItCopiedAndItsLastMessage) {
    Plant(temp.Path(),
          {{"c/Docs/a.txt", "a"}, {"c/Docs/sub/b.txt", "bb"}, {"c/Pics/p.jpg", "ppp"}});
    SaveJob("e/FB", {"c/Docs", "c/Pics"});
    host.SelectStyle(BackupStyle::Sync);

    ASSERT_TRUE(Run());

    const RunRecord r = OnlyRecord();
    EXPECT_EQ(r.started, "2026-12-18T18:02:05+01:00");
    EXPECT_EQ(r.ended, "2026-12-18T18:02:15+01:00");
    EXPECT_EQ(r.how, RunHow::Button);
    EXPECT_EQ(r.style, BackupStyle::Sync);
    EXPECT_EQ(r.target, At("e/FB"));
    EXPECT_EQ(r.outcome, RunOutcome::Complete);
    // Shown by the progress thread after the copy: the record waits for it.
    EXPECT_EQ(r.caption, "Information");
    EXPECT_EQ(r.text, "Copy complete!");
    EXPECT_EQ(r.files, 3u);
    EXPECT_EQ(r.bytes, 6u);
    // The copy's own duration, by the steady clock: short, whatever the
    // record's wall clock says, but not zero on a busy machine.
    EXPECT_LT(r.seconds, 600u);
    EXPECT_EQ(recorded, 1);
}

// "Back up now" starts the run a press starts, recorded as started from the
// menu; the press after it is the button's again.
TEST_F(RunRecorderTest, BackUpNowIsRecordedAsMenuAndTheNextPressAsButton) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}});
    SaveJob("e/FB", {"c/Docs"});
    TracingDeviceHost deviceHost;
    DeviceLogic logic(session, deviceHost);

    ASSERT_EQ(logic.Poller().StartRunNow(4), kPollRunStarted);
    JoinWorkers(session);
    EXPECT_EQ(session.run.copyDone.load(), 1);
    EXPECT_TRUE(Run());

    const auto ends = EndRecords();
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].how, RunHow::Menu);
    EXPECT_EQ(ends[1].how, RunHow::Button);
    EXPECT_NE(file.Content().find("\tmenu\t"), std::string::npos) << file.Content();
}

// A run writes its start as soon as it knows its target, so that a run
// killed outright shows as one that started and never ended; its end's
// record has the same start time and way of starting.
TEST_F(RunRecorderTest, EveryRunWritesItsStartBeforeItsEnd) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}});
    SaveJob("e/FB", {"c/Docs"});
    ASSERT_TRUE(Run());
    const auto lines = CompleteLines(file.Content());
    ASSERT_EQ(lines.size(), 2u);
    const auto start = ParseRunRecord(lines[0]);
    const auto end = ParseRunRecord(lines[1]);
    ASSERT_TRUE(start && end);
    EXPECT_EQ(start->outcome, RunOutcome::Started);
    EXPECT_EQ(start->ended, "");
    EXPECT_EQ(start->started, end->started);
    EXPECT_EQ(start->how, end->how);
    EXPECT_EQ(start->target, At("e/FB"));
    EXPECT_EQ(start->files, 0u);
    EXPECT_EQ(end->outcome, RunOutcome::Complete);
    EXPECT_EQ(RunHistory(file).Latest()->last, end);
}

TEST_F(RunRecorderTest, RunWithoutProgressThreadIsRecordedToo) {
    Plant(temp.Path(), {{"c/Empty/", ""}});
    SaveJob("e/FB", {"c/Empty"});
    ASSERT_TRUE(Run());
    const RunRecord r = OnlyRecord();
    EXPECT_EQ(r.outcome, RunOutcome::Complete);
    EXPECT_EQ(r.caption, "Information");
    EXPECT_EQ(r.style, BackupStyle::Copy);
}

TEST_F(RunRecorderTest, FailedCopyKeepsWhatWasCopiedBeforeIt) {
    Plant(temp.Path(), {{"c/One/a.txt", "a"}, {"c/Two/b.txt", "bb"}});
    SaveJob("e/FB", {"c/One", "c/Two"});
    FailingFileSystem files(machine.realFiles, 1);
    machine.files = &files;

    EXPECT_FALSE(Run());

    const RunRecord r = OnlyRecord();
    EXPECT_EQ(r.outcome, RunOutcome::Failed);
    EXPECT_EQ(r.target, At("e/FB"));
    EXPECT_EQ(r.files, 1u);
    EXPECT_EQ(r.bytes, 1u);
    // The failed copy's own message, naming the file.
    EXPECT_EQ(r.caption, "Copy Fail");
    EXPECT_EQ(r.text.rfind("Could not copy " + At("c/Two/b.txt") + ": ", 0), 0u) << r.text;
}

struct EndCase {
    const char* name;
    std::function<void(RunRecorderTest&)> prepare;
    TriggerKind triggerKind;
    RunOutcome outcome;
    const char* caption;
    bool hasTarget;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class RunEnds : public RunRecorderTest, public ::testing::WithParamInterface<EndCase> {
  public:
    using RunRecorderTest::SaveJob;
    BackupSession& Session() { return session; }
    TestMachine& Machine() { return machine; }
    std::string Install() const { return Inst(); }
};

TEST_P(RunEnds, BeforeCopyingWithTheirOutcomeAndMessage) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}, {"c/notes.txt", "n"}});
    GetParam().prepare(*this);

    EXPECT_FALSE(Run(GetParam().triggerKind));

    const RunRecord r = OnlyRecord();
    EXPECT_EQ(r.outcome, GetParam().outcome);
    EXPECT_EQ(r.caption, GetParam().caption);
    EXPECT_EQ(r.text, host.Messages().at(0).text);
    EXPECT_EQ(r.target, GetParam().hasTarget ? At("e/FB") : "");
    EXPECT_EQ(r.files, 0u);
    EXPECT_EQ(r.bytes, 0u);
    EXPECT_EQ(r.seconds, 0u);
    EXPECT_EQ(r.style, BackupStyle::Copy);
}

INSTANTIATE_TEST_SUITE_P(
    Record, RunEnds,
    ::testing::Values(EndCase{"NoJobFile", [](RunRecorderTest&) {}, TriggerKind::Press,
                              RunOutcome::Refused, "No Path File", false},
                      EndCase{"NotAJob",
                              [](RunRecorderTest& t) {
                                  WriteFile(JobFilePath(static_cast<RunEnds&>(t).Install()),
                                            "not a job");
                              },
                              TriggerKind::Press, RunOutcome::Refused, "No Path File", false},
                      EndCase{"KeyLost",
                              [](RunRecorderTest& t) {
                                  auto& r = static_cast<RunEnds&>(t);
                                  r.SaveJob("e/FB", {"c/Docs"});
                                  r.Session().drives.keyDriveCount = 1;
                                  r.Session().drives.keyDrives[0] = 4;
                              },
                              TriggerKind::KeyPress, RunOutcome::Refused, "Key Lost", true},
                      EndCase{"DifferentVolume",
                              [](RunRecorderTest& t) {
                                  auto& r = static_cast<RunEnds&>(t);
                                  r.SaveJob("e/FB", {"c/Docs"});
                                  r.Session().run.verifyVolume.store(1);
                              },
                              TriggerKind::Press, RunOutcome::Refused, "Different Volume", true},
                      // Copying was about to begin: nothing to copy is a failed run.
                      EndCase{"NoFolderInCopyStyle",
                              [](RunRecorderTest& t) {
                                  static_cast<RunEnds&>(t).SaveJob("e/FB", {"c/notes.txt"});
                              },
                              TriggerKind::Press, RunOutcome::Failed, "Copy Fail", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunRecorderTest, EachRunRecordsOnlyItsOwnMessage) {
    EXPECT_FALSE(Run());  // no job: "No Path File"
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}});
    SaveJob("e/FB", {"c/Docs"});
    FailingFileSystem files(machine.realFiles, 0);
    machine.files = &files;
    EXPECT_FALSE(Run());  // the copy fails: "Copy Fail", not the first run's message

    const auto ends = EndRecords();
    ASSERT_EQ(ends.size(), 2u);
    const std::optional<RunRecord> second = ends[1];
    EXPECT_EQ(second->outcome, RunOutcome::Failed);
    EXPECT_EQ(second->caption, "Copy Fail");
    EXPECT_EQ(second->started, "2026-12-18T18:02:25+01:00");
}

TEST_F(RunRecorderTest, RunSucceedsWhenItsRecordCannotBeWritten) {
    // The state folder would have to be made inside a plain file.
    WriteFile(At("state"), "a file, not a folder");
    const auto unwritable = std::make_unique<linux_platform::LinuxRunRecordFile>(At("state/pressvault/runs.tsv"));
    RunRecorder failing(*unwritable, clock, RunHow::Button);
    session.recorder = &failing;
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}});
    SaveJob("e/FB", {"c/Docs"});

    ::testing::internal::CaptureStderr();
    const bool ran = Run();
    const std::string errors = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(ran);
    EXPECT_EQ(ReadFile(At("e/FB/Docs/a.txt")), "a");
    EXPECT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "Copy complete!");
    EXPECT_NE(errors.find(At("state/pressvault/runs.tsv")), std::string::npos) << errors;
    EXPECT_TRUE(Exists(Inst() + "/SerailNo.txt"));
}

}  // namespace
}  // namespace pv::test
