/*
 * Polls enclosure buttons on a fake machine and compares the complete trace of disk opens,
 * commands, library calls and run starts with the expected lines. A Rig ties machine, session,
 * libraries and poller together, and its start callback writes a run line instead of starting a
 * thread. PollDeviceTest plays table rows, one poll of drive E each; PollAllDevicesTest walks over
 * two backup drives; the last tests cover loading and releasing libraries. Trace and vendor
 * answers live outside the Rig, whose constructor resets the fakes, so a test prepares them after
 * building it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/devices/ButtonPoller.h"
#include "platform/ChipFamily.h"
#include "support/FakeDevices.h"
#include "support/FakeRunHost.h"

namespace pv::test {
namespace {

// Drive indexes count from A as 0, so 4 is E and 5 is F.
constexpr int kE = 4;
constexpr int kF = 5;
constexpr int kDisk = 1;

const std::string kOpen = "open disk 1";
const std::string kClose = "close disk 1";
// These strings are whole trace lines compared as text, so one changed command byte, length or
// blank fails a case. The status command of family 7 differs from this one in its first byte
// alone, FF for F5.
const std::string kStatus00 = "IN F5 41 50 49 58 F0 00 00 00 00 00 00 00 00 len=14 t=100";
const std::string kStatus7 = "IN FF 41 50 49 58 F0 00 00 00 00 00 00 00 00 len=14 t=100";
const std::string kVendor7 = "IN DF 10 00 00 02 00 00 00 00 00 00 FF 00 00 len=14 t=100";
const std::string kRead5 = "IN 3C 01 00 02 00 0C 00 00 04 00 00 00 00 00 len=4 t=100";
// A press in family 5 takes three commands: the read, this write that hands back the four bytes 00
// 00 00 10 of the answer, and a second read. An idle answer ends after the first read.
const std::string kAck5 = "OUT 3B 05 00 02 00 24 00 00 04 00 00 00 len=4 t=100 data=00 00 00 10";
const std::string kReread5 = "IN 3C 01 00 02 00 00 00 00 04 00 00 00 00 00 len=4 t=100";
const std::string kEnum2506 = "X507EnumDevice USB\\VID_067B&PID_2506 1 32";
const std::string kEnum2507 = "X507EnumDevice USB\\VID_067B&PID_2507 1 32";
const std::string kJmId = "usb\\vid_152d&pid_2336\\6&1a2b3c&0&1";
// Differs from kJmId in its product id. The press case lists this device first and with its button
// down, yet expects no call for it, which shows that the poller filters the id list.
const std::string kJmOther = "usb\\vid_152d&pid_2338\\6&1a2b3c&0&2";

// The rows for families 1 and 2 expect pending 1 and the drive's index; the other families leave
// both at 0, hence the defaults.
std::string RunLine(int tk, int pending = 0, int drive = 0) {
    return "run tk=" + std::to_string(tk) + " pending=" + std::to_string(pending) +
           " drive=" + std::to_string(drive);
}

// The machine of one poll: drive E on disk 1, the vendor libraries present.
struct Rig {
    // The order of the members matters: the session is built from machine and host, the libraries
    // from the machine's loader, and the poller from all of them. The poller's callback holds this
    // Rig's address, so a Rig must stay where it was built.
    FakeMachine machine;
    test::FakeRunHost host;
    BackupSession session{machine, host};
    VendorLibraries libraries{machine.loader};
    TracingDeviceHost deviceHost;
    bool threadStarts = true;
    ButtonPoller poller{session, libraries, deviceHost,
                        [this](const ButtonPoller::SetTrigger& setTrigger) {
                            // Must run before the run state is read, because it is what stores the
                            // trigger; otherwise the run line would show the values from before
                            // the press.
                            setTrigger();
                            const RunState& run = session.run;
                            TraceLine(RunLine(static_cast<int>(run.triggerKind.load()),
                                              run.notifyPending.load(), run.notifyDrive.load()));
                            return threadStarts;
                        }};

    Rig() {
        // Comes first because the fakes behind Trace() and Vendor() are shared by all tests and
        // may hold what an earlier one left.
        ResetFakes();
        machine.AddDisk(0x1234ABCD, {{kE, kKeyDriveOffset}}, kDisk);
        // The poller takes the disk number from this table. Rows that set it to -1 expect result 0
        // and an empty trace, so not even an open is tried.
        session.drives.physicalDrive[kE] = kDisk;
    }
    FakeDisk& Disk() { return machine.storage.disks[kDisk]; }
    void Answer(std::vector<uint8_t> data, unsigned result = 0) {
        // Answers queue up and are used in order, one for each command. A command that finds the
        // queue empty is rejected, which is why the rejected rows need no setup.
        Disk().answers.push_back({result, std::move(data)});
    }
    // Loads what loads, so that the trace shows only the poll.
    void WarmLibraries() {
        libraries.PLx507();
        libraries.JMESata();
        libraries.JMUsbDll();
        libraries.sp216();
        // A library that loaded above leaves no line in the poll's trace. One that failed is tried
        // again during the poll, so the library_missing rows still expect its "load ... failed"
        // line.
        Trace().clear();
    }
};

struct PollCase {
    const char* name;
    int family;
    int mode;
    std::function<void(Rig&)> setup;
    int result;
    std::vector<std::string> trace;
    int messages = 0;
};

std::ostream& operator<<(std::ostream& os, const PollCase& c) { return os << c.name; }

class PollDeviceTest : public testing::TestWithParam<PollCase> {};

TEST_P(PollDeviceTest, SendsThePartsBytesAndAnswers) {
    const PollCase& c = GetParam();
    Rig rig;
    // Has to come before WarmLibraries: some rows remove a library or one of its functions, and
    // that has no effect on a library already loaded.
    if (c.setup) c.setup(rig);
    rig.WarmLibraries();

    EXPECT_EQ(rig.poller.PollDevice(c.family, kE, c.mode), c.result);
    EXPECT_EQ(Trace(), c.trace);
    // Stops the test when the count is wrong, so that the texts below are compared for the
    // expected number of messages.
    ASSERT_EQ(static_cast<int>(rig.host.Messages().size()), c.messages);
    for (const test::FakeRunHost::Message& m : rig.host.Messages()) {
        EXPECT_EQ(m.caption, "Key Lost");
        EXPECT_EQ(m.text, "Please check your Key!");
        EXPECT_EQ(m.icon, MessageIcon::Exclamation);
    }
}

auto AnswerWith(std::vector<uint8_t> data) {
    // Captures by value, since the argument is gone by the time the table row runs.
    return [data](Rig& r) { r.Answer(data); };
}
auto AnswersWith(std::vector<std::vector<uint8_t>> all) {
    return [all](Rig& r) {
        // Queues one answer for each expected command. An empty list in it is a command that
        // succeeds without data, unlike no answer at all, which is a rejection.
        for (const auto& d : all) r.Answer(d);
    };
}

std::string Sub(const std::string& statusLine, const char* sub) {
    std::string s = statusLine;
    // Finds the blank-separated pair and overwrites its second byte, so "F0 00" with "61" becomes
    // "F0 61". The line passed in must contain "F0 00".
    s.replace(s.find("F0 00") + 3, 2, sub);
    return s;
}

// The window's new-folder check tells of a missing key every time; during a
// run, where the progress thread asks at every step, it is told once.
TEST(ButtonPoller, KeyLostIsToldOncePerRunAndAtEveryCheckOutsideOne) {
    // Three checks with the key lost each time: outside a run the message is shown 3 times, during
    // a run once. The poll's result is 0 at each check, whether or not the message is shown.
    for (const auto& [inRun, told] : {std::pair{0, 3u}, std::pair{1, 1u}}) {
        Rig rig;
        rig.session.run.runInProgress.store(inRun);
        for (int k = 0; k < 3; ++k) rig.Answer({2, 0});
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(rig.poller.PollDevice(CHIP_0402_5627, kE, POLL_KEY_CHECK), 0);
        EXPECT_EQ(rig.host.Messages().size(), told) << "in a run: " << inRun;
    }
}

// One case per line, as a table.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    StatusFamilies, PollDeviceTest,
    testing::Values(
        PollCase{"press_value_1", 1, POLL_TRIGGER, AnswerWith({1, 1}), 2,
                 {kOpen, kStatus00, kClose, RunLine(1, 1, kE)}},
        PollCase{"press_value_2", 1, POLL_TRIGGER, AnswerWith({1, 2}), 2,
                 {kOpen, kStatus00, kClose, RunLine(2, 1, kE)}},
        PollCase{"family_2_shares_it", 2, POLL_TRIGGER, AnswerWith({1, 1}), 2,
                 {kOpen, kStatus00, kClose, RunLine(1, 1, kE)}},
        PollCase{"idle_value", 1, POLL_TRIGGER, AnswerWith({1, 0}), 0,
                 {kOpen, kStatus00, kClose}},
        PollCase{"rejected_reads_idle", 1, POLL_TRIGGER, nullptr, 1, {kOpen, kStatus00, kClose}},
        PollCase{"key_answer_is_no_press", 1, POLL_TRIGGER, AnswerWith({2, 1}), 1,
                 {kOpen, kStatus00, kClose}},
        PollCase{"warm_up_discards_press", 1, POLL_WARM_UP, AnswerWith({1, 1}), 1,
                 {kOpen, kStatus00, kClose}},
        PollCase{"key_present", 1, POLL_KEY_CHECK, AnswerWith({2, 1}), 1,
                 {kOpen, kStatus00, kClose}},
        PollCase{"key_lost", 1, POLL_KEY_CHECK, AnswerWith({2, 0}), 0,
                 {kOpen, kStatus00, kClose}, 1},
        PollCase{"key_check_answered_type_1", 1, POLL_KEY_CHECK, AnswerWith({1, 1}), 0,
                 {kOpen, kStatus00, kClose}},
        PollCase{"key_check_rejected", 1, POLL_KEY_CHECK, nullptr, 0, {kOpen, kStatus00, kClose}},
        PollCase{"notify_done", 1, NOTIFY_RUN_DONE, AnswerWith({1, 0}), 1,
                 {kOpen, Sub(kStatus00, "61"), kClose}},
        PollCase{"notify_failed_rejected", 1, NOTIFY_RUN_FAILED, nullptr, 0,
                 {kOpen, Sub(kStatus00, "60"), kClose}},
        PollCase{"notify_started_wrong_type", 1, NOTIFY_RUN_STARTED, AnswerWith({2, 0}), 0,
                 {kOpen, Sub(kStatus00, "62"), kClose}},
        PollCase{"no_drive_number", 1, POLL_TRIGGER,
                 [](Rig& r) { r.session.drives.physicalDrive[kE] = -1; }, 0, {}},
        PollCase{"disk_cannot_open", 1, POLL_TRIGGER,
                 [](Rig& r) { r.machine.storage.disks.erase(kDisk); }, 0,
                 {"open disk 1 failed"}},
        PollCase{"thread_cannot_start", 1, POLL_TRIGGER,
                 [](Rig& r) {
                     // The button does report press 2, so the trigger is stored and the run line
                     // appears, but the failed thread start turns the result from 2 into 0.
                     r.Answer({1, 2});
                     r.threadStarts = false;
                 },
                 0, {kOpen, kStatus00, kClose, RunLine(2, 1, kE)}}),
    [](const auto& info) { return std::string(info.param.name); });

// First answers of {0, 0}, {1, 5} and {3, 5} lead to the second command, while {1, 2}, {2, 1} and
// a rejected first command do not. In the second answer a 1 behind 0xD2 or 0xC2 is a press; behind
// 0xB2 it is not. A warm-up returns 1 in both stages and starts no run.
INSTANTIATE_TEST_SUITE_P(
    SecondCommandFamily, PollDeviceTest,
    testing::Values(
        PollCase{"rejects_status", 7, POLL_TRIGGER, nullptr, 1, {kOpen, kStatus7, kClose}},
        PollCase{"press_value_2", 7, POLL_TRIGGER, AnswerWith({1, 2}), 2,
                 {kOpen, kStatus7, kClose, RunLine(2)}},
        PollCase{"type_2_is_no_press", 7, POLL_TRIGGER, AnswerWith({2, 1}), 0,
                 {kOpen, kStatus7, kClose}},
        PollCase{"warm_up", 7, POLL_WARM_UP, AnswerWith({1, 1}), 1, {kOpen, kStatus7, kClose}},
        PollCase{"second_command_d2", 7, POLL_TRIGGER, AnswersWith({{0, 0}, {0xD2, 1}}), 2,
                 {kOpen, kStatus7, kVendor7, kClose, RunLine(1)}},
        PollCase{"second_command_c2", 7, POLL_TRIGGER, AnswersWith({{1, 5}, {0xC2, 1}}), 2,
                 {kOpen, kStatus7, kVendor7, kClose, RunLine(1)}},
        PollCase{"second_command_idle", 7, POLL_TRIGGER, AnswersWith({{0, 0}, {0xD2, 0}}), 0,
                 {kOpen, kStatus7, kVendor7, kClose}},
        PollCase{"second_command_other_chip", 7, POLL_TRIGGER,
                 AnswersWith({{0, 0}, {0xB2, 1}}), 0, {kOpen, kStatus7, kVendor7, kClose}},
        PollCase{"second_command_rejected", 7, POLL_TRIGGER, AnswerWith({3, 5}), 0,
                 {kOpen, kStatus7, kVendor7, kClose}},
        PollCase{"second_command_warm_up", 7, POLL_WARM_UP, AnswersWith({{0, 0}, {0xD2, 1}}), 1,
                 {kOpen, kStatus7, kVendor7, kClose}}),
    [](const auto& info) { return std::string(info.param.name); });

// A press is acknowledged in the warm-up as well, with the same three commands, but returns 1 and
// starts no run. A rejected read gives 0 even in the warm-up.
INSTANTIATE_TEST_SUITE_P(
    BufferFamily, PollDeviceTest,
    testing::Values(
        PollCase{"press", 5, POLL_TRIGGER, AnswersWith({{0, 0, 0, 0x10}, {}, {}}), 2,
                 {kOpen, kRead5, kAck5, kReread5, kClose, RunLine(1)}},
        PollCase{"press_acknowledged_in_warm_up", 5, POLL_WARM_UP,
                 AnswersWith({{0, 0, 0, 0x10}, {}, {}}), 1,
                 {kOpen, kRead5, kAck5, kReread5, kClose}},
        PollCase{"idle", 5, POLL_TRIGGER, AnswerWith({0, 0, 0, 0x00}), 0,
                 {kOpen, kRead5, kClose}},
        PollCase{"rejected", 5, POLL_WARM_UP, nullptr, 0, {kOpen, kRead5, kClose}}),
    [](const auto& info) { return std::string(info.param.name); });

auto Gpio(int status, unsigned char state) {
    return [=](Rig& r) {
        // Both product ids lead to drive E, so one setup serves families 3 and 4. The
        // not_enumerated row leaves the letters out and keeps the pins at 7, which must then not
        // count as a press.
        r.machine.storage.enclosureLetters["USB\\VID_067B&PID_2506"] = "E";
        r.machine.storage.enclosureLetters["USB\\VID_067B&PID_2507"] = "E";
        Vendor().gpioStatus = status;
        Vendor().gpioState = state;
    };
}

// States 7 and 15 are presses with result 2, 23 is idle with result 1, and 16 and 35 match neither
// and give 0. X507CloseDevice is expected after a failed read too, so the device does not stay
// open.
INSTANTIATE_TEST_SUITE_P(
    PinStateFamilies, PollDeviceTest,
    testing::Values(
        PollCase{"state_7_pressed", 3, POLL_TRIGGER, Gpio(0, 7), 2,
                 {kEnum2506, "X507GetGPIO E", "X507CloseDevice", RunLine(1)}},
        PollCase{"state_15_pressed", 4, POLL_TRIGGER, Gpio(0, 15), 2,
                 {kEnum2507, "X507GetGPIO E", "X507CloseDevice", RunLine(1)}},
        PollCase{"state_23_idle", 3, POLL_TRIGGER, Gpio(0, 23), 1,
                 {kEnum2506, "X507GetGPIO E", "X507CloseDevice"}},
        PollCase{"state_16_unknown", 3, POLL_TRIGGER, Gpio(0, 16), 0,
                 {kEnum2506, "X507GetGPIO E", "X507CloseDevice"}},
        PollCase{"state_35_high_bits", 4, POLL_TRIGGER, Gpio(0, 35), 0,
                 {kEnum2507, "X507GetGPIO E", "X507CloseDevice"}},
        PollCase{"read_failed", 3, POLL_TRIGGER, Gpio(1, 7), 0,
                 {kEnum2506, "X507GetGPIO E", "X507CloseDevice"}},
        PollCase{"not_enumerated", 3, POLL_TRIGGER, [](Rig&) { Vendor().gpioState = 7; }, 0,
                 {kEnum2506, "X507GetGPIO E", "X507CloseDevice"}},
        PollCase{"warm_up", 3, POLL_WARM_UP, Gpio(0, 7), 1,
                 {kEnum2506, "X507GetGPIO E", "X507CloseDevice"}},
        PollCase{"library_missing", 3, POLL_TRIGGER,
                 [](Rig& r) {
                     // The pins report a press, so the 0 can come only from the library that is
                     // then removed.
                     Gpio(0, 7)(r);
                     r.machine.loader.Remove(vendor::kPLx507);
                 },
                 0, {"load libPLx507.so failed"}}),
    [](const auto& info) { return std::string(info.param.name); });

auto JmDevices(std::vector<VendorState::JmDevice> devices) {
    // After the id, a device has four numbers: the result of the layout call, its button byte, the
    // result of the status call and its press byte. The rows set one of them to 0 at a time to
    // show where the poll stops.
    return [devices](Rig&) { Vendor().jmDevices = devices; };
}

const std::string kJmLayout = "JMGetButtonLayout " + kJmId + " 10";
const std::string kJmStatus = "JMGetButtonStatus " + kJmId + " 10";

// The status is asked only of a device whose layout call worked and reported a button. A warm-up
// goes on to the next device after a press, so both devices get their status read, and the result
// is 0.
INSTANTIATE_TEST_SUITE_P(
    JmUsbFamily, PollDeviceTest,
    testing::Values(
        PollCase{"press", 6, POLL_TRIGGER,
                 JmDevices({{kJmOther, 1, 1, 1, 1}, {kJmId, 1, 1, 1, 1}}), 2,
                 {"GetDriveList 27", "GetUsbIdList 20", kJmLayout, kJmStatus, RunLine(1)}},
        PollCase{"idle", 6, POLL_TRIGGER, JmDevices({{kJmId, 1, 1, 1, 0}}), 0,
                 {"GetDriveList 27", "GetUsbIdList 20", kJmLayout, kJmStatus}},
        PollCase{"no_button_layout", 6, POLL_TRIGGER, JmDevices({{kJmId, 1, 0, 1, 1}}), 0,
                 {"GetDriveList 27", "GetUsbIdList 20", kJmLayout}},
        PollCase{"layout_failed", 6, POLL_TRIGGER, JmDevices({{kJmId, 0, 1, 1, 1}}), 0,
                 {"GetDriveList 27", "GetUsbIdList 20", kJmLayout}},
        PollCase{"status_failed", 6, POLL_TRIGGER, JmDevices({{kJmId, 1, 1, 0, 1}}), 0,
                 {"GetDriveList 27", "GetUsbIdList 20", kJmLayout, kJmStatus}},
        PollCase{"warm_up_asks_every_device", 6, POLL_WARM_UP,
                 JmDevices({{kJmId, 1, 1, 1, 1}, {kJmId + "x", 1, 1, 1, 1}}), 0,
                 {"GetDriveList 27", "GetUsbIdList 20", kJmLayout, kJmStatus,
                  "JMGetButtonLayout " + kJmId + "x 10", "JMGetButtonStatus " + kJmId + "x 10"}},
        PollCase{"library_lacks_an_entry", 6, POLL_TRIGGER,
                 [](Rig& r) {
                     Vendor().jmDevices = {{kJmId, 1, 1, 1, 1}};
                     // With one function gone the whole library counts as unusable: the expected
                     // trace is empty, without even the GetDriveList call that starts the other
                     // rows.
                     r.machine.loader.RemoveSymbol(vendor::kJMUsbDll, "JMGetButtonStatus");
                 },
                 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

auto SpDevices(int familyCount, std::vector<unsigned char> states) {
    return [=](Rig& r) {
        // The number of drives counted for the family limits how many devices are enumerated. With
        // a count of 0 no call is made although a pressed device is there; with 2 drives and one
        // device the second enumeration fails and nothing is read or closed for it.
        r.session.drives.familyDriveCount[8] = familyCount;
        r.session.drives.familyDriveCount[9] = familyCount;
        Vendor().spStates = states;
    };
}

std::string Enum(const char* pid, int j) {
    return std::string("EnumDeviceHandle 04FC/") + pid + " 1 " + std::to_string(j);
}
// The fake's handles start at 1000, so device 1 is read through 1001.
std::string Pin(int j) { return "Set_Get_GPIO_Index 0 0 " + std::to_string(1000 + j); }

// A pin that reads pressed is read a second time before the device is closed, an idle one just
// once; hence the repeated Pin lines. Device 0 is closed before device 1 is enumerated.
INSTANTIATE_TEST_SUITE_P(
    Sp216Families, PollDeviceTest,
    testing::Values(
        PollCase{"second_device_pressed", 8, POLL_TRIGGER, SpDevices(2, {0, 1}), 2,
                 {Enum("0C15", 0), Pin(0), "CloseDevice", Enum("0C15", 1), Pin(1), Pin(1),
                  "CloseDevice", RunLine(1)}},
        PollCase{"family_9_idle", 9, POLL_TRIGGER, SpDevices(1, {0}), 0,
                 {Enum("0C25", 0), Pin(0), "CloseDevice"}},
        PollCase{"warm_up_reads_all", 9, POLL_WARM_UP, SpDevices(2, {1, 1}), 0,
                 {Enum("0C25", 0), Pin(0), Pin(0), "CloseDevice", Enum("0C25", 1), Pin(1),
                  Pin(1), "CloseDevice"}},
        PollCase{"fewer_devices_than_drives", 8, POLL_TRIGGER, SpDevices(2, {0}), 0,
                 {Enum("0C15", 0), Pin(0), "CloseDevice", Enum("0C15", 1)}},
        PollCase{"no_drive_counted", 8, POLL_TRIGGER, SpDevices(0, {1}), 0, {}},
        PollCase{"library_missing", 8, POLL_TRIGGER,
                 [](Rig& r) {
                     SpDevices(1, {1})(r);
                     r.machine.loader.Remove(vendor::kSp216);
                 },
                 0, {"load libsp216.so failed"}}),
    [](const auto& info) { return std::string(info.param.name); });

auto Pressed(unsigned char value) {
    return [=](Rig&) { Vendor().pressed = value; };
}

// The poll timer is stopped after the disk is opened and started again after it is closed, with
// the library call in between. On a press the timer must be running again before the run line
// appears. Rows that never reach the call leave the timer alone.
INSTANTIATE_TEST_SUITE_P(
    EsataFamily, PollDeviceTest,
    testing::Values(
        PollCase{"press_with_timer_stopped_around_the_call", 10, POLL_TRIGGER, Pressed(1), 2,
                 {kOpen, "StopPollTimer", "JMButtonControl fd=101 1", kClose, "StartPollTimer",
                  RunLine(1)}},
        PollCase{"idle", 10, POLL_TRIGGER, Pressed(0), 0,
                 {kOpen, "StopPollTimer", "JMButtonControl fd=101 1", kClose, "StartPollTimer"}},
        PollCase{"warm_up", 10, POLL_WARM_UP, Pressed(1), 1,
                 {kOpen, "StopPollTimer", "JMButtonControl fd=101 1", kClose, "StartPollTimer"}},
        PollCase{"no_drive_number", 10, POLL_TRIGGER,
                 [](Rig& r) {
                     Pressed(1)(r);
                     r.session.drives.physicalDrive[kE] = -1;
                 },
                 0, {}},
        PollCase{"library_missing", 10, POLL_TRIGGER,
                 [](Rig& r) {
                     Pressed(1)(r);
                     r.machine.loader.Remove(vendor::kJMESata);
                 },
                 0, {"load libJMESata.so failed"}}),
    [](const auto& info) { return std::string(info.param.name); });

// clang-format on

TEST(PollDeviceTest, UnknownFamilyDoesNothing) {
    Rig rig;
    rig.WarmLibraries();
    EXPECT_EQ(rig.poller.PollDevice(CHIP_NONE, kE, POLL_TRIGGER), 0);
    // The tables end with family 10, so 11 stands for a number the poller has no case for; it must
    // do nothing, just like CHIP_NONE.
    EXPECT_EQ(rig.poller.PollDevice(11, kE, POLL_TRIGGER), 0);
    EXPECT_TRUE(Trace().empty());
}

// Polls of all backup drives, tick by tick.
class PollAllDevicesTest : public testing::Test {
  protected:
    Rig rig;
    void SetUp() override {
        rig.machine.AddDisk(0x5555, {{kF, kKeyDriveOffset}}, 2);
        // Puts F on disk 2 beside E on disk 1, so the trace shows by disk number which drive was
        // asked. Neither is a backup drive until MakeBackup marks it.
        rig.session.drives.physicalDrive[kF] = 2;
    }
    void MakeBackup(int index, int family) {
        rig.session.drives.isBackupDrive[index] = 1;
        rig.session.drives.chipFamily[index] = family;
    }
};

TEST_F(PollAllDevicesTest, TwoWarmUpTicksThenTheDetectingPass) {
    MakeBackup(kE, CHIP_067B_2507);
    Gpio(0, 7)(rig);  // pressed all along
    // Two ticks read the pressed button without acting on it and count down 2, 1, 0. The third
    // tick detects the press and starts the run, and the counter stays at 0.
    rig.session.run.pollWarmupTicks = 2;
    rig.WarmLibraries();

    EXPECT_EQ(rig.poller.OnPollTimer(), 0);
    EXPECT_EQ(rig.session.run.pollWarmupTicks.load(), 1);
    EXPECT_EQ(rig.poller.OnPollTimer(), 0);
    EXPECT_EQ(rig.session.run.pollWarmupTicks.load(), 0);
    // Counts run lines over both warm-up ticks, as the trace is not cleared between them.
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), RunLine(1)), 0);
    EXPECT_EQ(rig.poller.OnPollTimer(), kPollRunStarted);
    EXPECT_EQ(rig.session.run.pollWarmupTicks.load(), 0);
    EXPECT_EQ(Trace().back(), RunLine(1));
}

TEST_F(PollAllDevicesTest, DetectingPassStopsAtTheFirstRunStarted) {
    MakeBackup(kE, CHIP_0402_5627);
    MakeBackup(kF, CHIP_152D_2338);
    rig.Answer({1, 1});
    // F has a press waiting too, so a walk that went on after E would show disk 2 in the trace.
    rig.machine.storage.disks[2].answers.push_back({0, {1, 1}});
    rig.WarmLibraries();

    EXPECT_EQ(rig.poller.PollAllDevices(POLL_TRIGGER), kPollRunStarted);
    EXPECT_EQ(Trace(), (std::vector<std::string>{kOpen, kStatus00, kClose, RunLine(1, 1, kE)}));
}

TEST_F(PollAllDevicesTest, DetectingPassAsksEveryDriveUntilAPress) {
    MakeBackup(kE, CHIP_0402_5627);
    MakeBackup(kF, CHIP_152D_2338);
    // E answers idle, so the walk has to go on to F, whose family uses the other status command
    // and leaves pending and drive at 0 in the run line.
    rig.Answer({1, 0});
    rig.machine.storage.disks[2].answers.push_back({0, {1, 1}});
    rig.WarmLibraries();

    EXPECT_EQ(rig.poller.PollAllDevices(POLL_TRIGGER), kPollRunStarted);
    EXPECT_EQ(Trace(), (std::vector<std::string>{kOpen, kStatus00, kClose, "open disk 2", kStatus7,
                                                 "close disk 2", RunLine(1)}));
}

TEST_F(PollAllDevicesTest, TwoDrivesOfTheJmUsbFamilyAskEveryDeviceTwice) {
    MakeBackup(kE, CHIP_152D_2336);
    MakeBackup(kF, CHIP_152D_2336);
    const std::string second = kJmId + "2";
    // The poll of one drive in this family asks all devices of the library, so two drives and two
    // devices make four status calls, two for each id.
    Vendor().jmDevices = {{kJmId, 1, 1, 1, 0}, {second, 1, 1, 1, 0}};
    rig.session.run.pollWarmupTicks = 1;
    rig.WarmLibraries();

    rig.poller.OnPollTimer();
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), kJmStatus), 2);
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "JMGetButtonStatus " + second + " 10"), 2);

    // The first press found starts the run and the walk stops there.
    Trace().clear();
    // With the first device pressed, neither the second device nor the second drive is asked: a
    // single layout and status call come before the run line.
    Vendor().jmDevices[0].statusByte2 = 1;
    EXPECT_EQ(rig.poller.OnPollTimer(), kPollRunStarted);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"GetDriveList 27", "GetUsbIdList 20", kJmLayout,
                                                 kJmStatus, RunLine(1)}));
}

TEST_F(PollAllDevicesTest, OtherModesPollNothing) {
    MakeBackup(kE, CHIP_0402_5627);
    rig.session.run.pollWarmupTicks = 2;
    rig.WarmLibraries();
    EXPECT_EQ(rig.poller.PollAllDevices(POLL_KEY_CHECK), 0);
    EXPECT_EQ(rig.poller.PollAllDevices(NOTIFY_RUN_DONE), 0);
    EXPECT_TRUE(Trace().empty());
    // A mode that is not a poll must not use up a warm-up tick.
    EXPECT_EQ(rig.session.run.pollWarmupTicks.load(), 2);
}

TEST(VendorLibrariesTest, EntryPointsAreFoundOnceAndReleasedAsTheWindowCloses) {
    Rig rig;
    // Without a counted drive the poll of family 8 would enumerate nothing, and libsp216.so would
    // have no device to read.
    rig.session.drives.familyDriveCount[8] = 1;
    Vendor().spStates = {0};
    for (int tick = 0; tick < 3; ++tick) {
        rig.poller.PollDevice(CHIP_152D_2336, kE, POLL_TRIGGER);
        rig.poller.PollDevice(CHIP_04FC_0C15, kE, POLL_TRIGGER);
    }
    EXPECT_EQ(rig.machine.loader.loads[vendor::kJMUsbDll], 1);
    EXPECT_EQ(rig.machine.loader.loads[vendor::kSp216], 1);

    Trace().clear();
    rig.libraries.Release();
    // CloseDevice is a function of libsp216.so, so it has to be called before that library is
    // unloaded.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"CloseDevice", "unload libsp216.so",
                                                 "unload libJMUsbDll.so"}));
}

TEST(VendorLibrariesTest, AMissingLibraryIsTriedAgainOnTheNextUse) {
    FakeMachine machine;
    ResetFakes();
    // A copy of the entry, taken before Remove, so that the library can be put back below.
    auto saved = machine.loader.available[vendor::kJMESata];
    machine.loader.Remove(vendor::kJMESata);
    VendorLibraries libraries(machine.loader);
    // The failure must not be remembered, or a library that turns up later would stay unused until
    // a restart.
    EXPECT_EQ(libraries.JMESata(), nullptr);
    machine.loader.available[vendor::kJMESata] = saved;
    const VendorLibraries::JmEsata* jm = libraries.JMESata();
    // Ends the test on a null pointer, before the two lines below would read through it.
    ASSERT_NE(jm, nullptr);
    EXPECT_NE(jm->identifyFirmware, nullptr);
    EXPECT_NE(jm->buttonControl, nullptr);
}

}  // namespace
}  // namespace pv::test
