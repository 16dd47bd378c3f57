// Every family's simulated enclosure, asked through the calls the button
// polls make, with the bytes on the wire checked in the protocol trace.
#include <cstring>

#include "platform/ChipFamily.h"
#include "platform/VendorApi.h"
#include "platform/sim/MachineFolder.h"
#include "platform/sim/TraceLine.h"
#include "support/SimMachineFixture.h"

namespace pv::sim::testing {
namespace {

// Appears as "timeout 100" in the expected trace lines, so a change here means changing them too.
constexpr uint32_t kTimeout = 100;

int IndexOf(char letter) { return letter - 'A'; }

// Fills the front of the command block and leaves the rest zero, which the expected traces rely
// on. The list must not be longer than the block.
PassThroughRequest Request(std::initializer_list<uint8_t> cdb) {
    PassThroughRequest r;
    std::copy(cdb.begin(), cdb.end(), r.cdb.begin());
    return r;
}

// The sub-command goes into byte 6. Families 1 and 2 answer opcode 0xF5 and family 7 answers 0xFF.
PassThroughRequest ApixStatus(uint8_t opcode, uint8_t subCommand) {
    return Request({opcode, 0x41, 0x50, 0x49, 0x58, 0xF0, subCommand});
}

// The tail of a 14-byte answer in the trace, after the four bytes that each test spells out.
const std::string kZeros10 = "00 00 00 00 00 00 00 00 00 00";

// Tests first add enclosures and set presses through Control(), then call Start, and only then use
// Machine() and the helpers built on it. Changes made through Control() after Start are seen by
// the open machine on its next command.
class SimEnclosureTest : public SimMachineTest {
  protected:
    void SetUp() override {
        SimMachineTest::SetUp();
        if (HasFatalFailure()) return;
    }

    // The trace is cleared after the machine is opened, so entry 0 is the first call the test
    // itself makes.
    void Start() {
        m_machine = Open();
        ASSERT_TRUE(Control().ClearTrace());
    }

    // Valid only after Start, since the pointer is null until then.
    IMachine& Machine() { return *m_machine; }

    // A fatal assertion cannot be used in a function that returns a value, so a missing disk is
    // reported here and callers stop on the null pointer themselves.
    std::unique_ptr<IDiskHandle> Disk(char letter) {
        const int number = Machine().Storage().GetPhysicalDriveNumber(IndexOf(letter));
        auto disk = Machine().Storage().OpenPhysicalDrive(number);
        EXPECT_NE(disk, nullptr) << "disk of " << letter;
        return disk;
    }

    // The machine assigns disk numbers, so expected trace lines look them up. The drive must be
    // attached at that moment, otherwise the number is -1.
    std::string DiskNumberText(char letter) {
        return std::to_string(Machine().Storage().GetPhysicalDriveNumber(IndexOf(letter)));
    }

    // An unreadable trace becomes an empty list, which then fails the caller's comparison.
    std::vector<std::string> Trace() {
        return Control().Trace().value_or(std::vector<std::string>{});
    }

    // The cast is unchecked: Fn has to match the signature of the named entry exactly. Callers
    // test the result for null before they call it.
    template <typename Fn>
    Fn Entry(const char* library, const char* name) {
        void* lib = Machine().Libraries().Load(library);
        EXPECT_NE(lib, nullptr) << library;
        auto fn = reinterpret_cast<Fn>(Machine().Libraries().Symbol(lib, name));
        EXPECT_NE(fn, nullptr) << name;
        return fn;
    }

  private:
    std::unique_ptr<IMachine> m_machine;
};

// Families 1 and 2: the APIX status command with its sub-commands.
class ApixFamilyTest : public SimEnclosureTest, public ::testing::WithParamInterface<int> {};

TEST_P(ApixFamilyTest, ReportsAPressOnceThenTheKeyState) {
    AddEnclosure(GetParam(), {'E', 'F'});
    // The press is made through F and read through the disk of E, because it belongs to the
    // enclosure and not to a letter.
    ASSERT_TRUE(Control().Press('F', 2));
    Start();
    auto disk = Disk('E');
    ASSERT_NE(disk, nullptr);

    // Byte 0 of the answer is its type. Type 1 is a press with the button number in byte 1, and
    // type 2 is the key state with 1 for present and 0 for absent. The first read uses up press 2,
    // so the same command then answers 02 01, and 02 00 once the key is taken out.
    PassThroughRequest r = ApixStatus(0xF5, 0x00);
    ASSERT_EQ(disk->SendPassThroughIn(14, kTimeout, r), 0u);
    EXPECT_EQ(r.data[0], 1);
    EXPECT_EQ(r.data[1], 2);

    r = ApixStatus(0xF5, 0x00);
    ASSERT_EQ(disk->SendPassThroughIn(14, kTimeout, r), 0u);
    EXPECT_EQ(r.data[0], 2);  // the key state
    EXPECT_EQ(r.data[1], 1);

    ASSERT_TRUE(Control().SetKey('E', false));
    r = ApixStatus(0xF5, 0x00);
    ASSERT_EQ(disk->SendPassThroughIn(14, kTimeout, r), 0u);
    EXPECT_EQ(r.data[0], 2);
    EXPECT_EQ(r.data[1], 0);

    const std::string d = "pass-in disk " + DiskNumberText('E') +
                          " length 14 timeout 100 cdb F5 41 50 49 58 F0 00 00 00 00 00 00 00 00 "
                          "result 0 answer ";
    // The whole trace is compared, so an extra or missing command fails the test as well.
    EXPECT_EQ(Trace(), (std::vector<std::string>{d + "01 02 00 00 " + kZeros10,
                                                 d + "02 01 00 00 " + kZeros10,
                                                 d + "02 00 00 00 " + kZeros10}));
}

TEST_P(ApixFamilyTest, AnswersNotificationsWithTypeOneAndKeepsThePress) {
    AddEnclosure(GetParam(), {'E'});
    ASSERT_TRUE(Control().Press('E'));
    Start();
    auto disk = Disk('E');
    ASSERT_NE(disk, nullptr);
    for (uint8_t sub : {0x60, 0x61, 0x62}) {
        PassThroughRequest r = ApixStatus(0xF5, sub);
        ASSERT_EQ(disk->SendPassThroughIn(14, kTimeout, r), 0u);
        EXPECT_EQ(r.data[0], 1) << int(sub);
    }
    // Type 1 here does not stand for a press being handed over: after all three notifications,
    // press 1 is still waiting in the state.
    EXPECT_EQ(Control().State()->enclosures.at(0).press, 1);
    const std::vector<std::string> trace = Trace();
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_NE(trace[2].find("cdb F5 41 50 49 58 F0 62 00"), std::string::npos) << trace[2];
}

TEST_P(ApixFamilyTest, RejectsCommandsOfOtherFamilies) {
    AddEnclosure(GetParam(), {'E'});
    Start();
    auto disk = Disk('E');
    ASSERT_NE(disk, nullptr);
    // Each request is taken by copy, because the call writes its answer into it. The list holds
    // family 7's opcode, an unknown sub-command, family 5's button read and a command that belongs
    // to no family here. All must fail with a nonzero result.
    for (PassThroughRequest r :
         {ApixStatus(0xFF, 0x00), ApixStatus(0xF5, 0x33),
          Request({0x3C, 0x01, 0x00, 0x02, 0x00, 0x0C, 0x00, 0x00, 0x04}), Request({0x12})}) {
        EXPECT_NE(disk->SendPassThroughIn(14, kTimeout, r), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Sim, ApixFamilyTest, ::testing::Values(1, 2));

TEST_F(SimEnclosureTest, FamilySevenReportsThePressByItsStatusCommand) {
    AddEnclosure(7, {'E'});
    ASSERT_TRUE(Control().Press('E', 2));
    Start();
    auto disk = Disk('E');
    ASSERT_NE(disk, nullptr);
    PassThroughRequest r = ApixStatus(0xFF, 0x00);
    ASSERT_EQ(disk->SendPassThroughIn(14, kTimeout, r), 0u);
    EXPECT_EQ(r.data[0], 1);
    EXPECT_EQ(r.data[1], 2);
    // Idle: a type the poll does not take, so it goes on to the second command.
    r = ApixStatus(0xFF, 0x00);
    ASSERT_EQ(disk->SendPassThroughIn(14, kTimeout, r), 0u);
    EXPECT_EQ(r.data[0], 0);
    // The poll's second command. Its answer has the press in byte 1, which is 0 here because the
    // status command has already reported and cleared it.
    r = Request({0xDF, 0x10, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF});
    ASSERT_EQ(disk->SendPassThroughIn(14, kTimeout, r), 0u);
    EXPECT_EQ(r.data[1], 0);
    // Entry 2 is the third command sent. The request gives 12 bytes ending in FF, and the trace
    // shows the block padded to 14.
    EXPECT_EQ(Trace().at(2), "pass-in disk " + DiskNumberText('E') +
                                 " length 14 timeout 100 cdb DF 10 00 00 02 00 00 00 00 00 00 FF "
                                 "00 00 result 0 answer D2 00 00 00 " +
                                 kZeros10);
}

TEST_F(SimEnclosureTest, FamilySevenCanReportThePressByItsSecondCommand) {
    AddEnclosure(7, {'E'});
    ASSERT_TRUE(Control().Press('E', 1));
    // The firmware variant is a machine-file setting.
    {
        // The folder object lives only in this block, so it is gone before Start opens the
        // machine.
        MachineFolder folder(Dir());
        std::string error;
        ASSERT_TRUE(folder.Update(
            [](MachineState& s, std::vector<std::string>&) {
                s.enclosures.at(0).pressViaSecond = true;
                return true;
            },
            error));
    }
    Start();
    auto disk = Disk('E');
    ASSERT_NE(disk, nullptr);
    PassThroughRequest r = ApixStatus(0xFF, 0x00);
    ASSERT_EQ(disk->SendPassThroughIn(14, kTimeout, r), 0u);
    // The press is waiting, but the status command still answers idle, which sends a poll on to
    // the second command.
    EXPECT_EQ(r.data[0], 0);
    r = Request({0xDF, 0x10, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF});
    ASSERT_EQ(disk->SendPassThroughIn(14, kTimeout, r), 0u);
    EXPECT_EQ(r.data[0], 0xD2);
    // The second command hands over the press and clears it, so the same request below reads 0.
    EXPECT_EQ(r.data[1], 1);
    r = Request({0xDF, 0x10, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF});
    ASSERT_EQ(disk->SendPassThroughIn(14, kTimeout, r), 0u);
    EXPECT_EQ(r.data[1], 0);
}

TEST_F(SimEnclosureTest, FamilySevenThatRejectsTheStatusCommandFailsItAndKeepsThePress) {
    AddEnclosure(7, {'E'});
    ASSERT_TRUE(Control().Press('E'));
    ASSERT_TRUE(Control().SetRejectStatus('E', true));
    Start();
    auto disk = Disk('E');
    ASSERT_NE(disk, nullptr);
    PassThroughRequest r = ApixStatus(0xFF, 0x00);
    EXPECT_NE(disk->SendPassThroughIn(14, kTimeout, r), 0u);
    // A rejected command must not use up the press, or it would be lost before another command
    // could report it.
    EXPECT_EQ(Control().State()->enclosures.at(0).press, 1);
    const std::string line = Trace().at(0);
    // A failed command is still traced, but without an answer part.
    EXPECT_EQ(line.find("answer"), std::string::npos) << line;
    EXPECT_NE(line.find("cdb FF 41 50 49 58 F0 00"), std::string::npos) << line;
    EXPECT_FALSE(Control().SetRejectStatus('C', true));  // not an enclosure
}

TEST_F(SimEnclosureTest, FamilyFiveHoldsThePressUntilTheAcknowledge) {
    AddEnclosure(5, {'E'});
    ASSERT_TRUE(Control().Press('E'));
    Start();
    auto disk = Disk('E');
    ASSERT_NE(disk, nullptr);
    // Byte 5 of the command selects what is read, and the button state comes back in byte 3, with
    // 0x10 for a press.
    auto read = [&](uint8_t byte5) {
        PassThroughRequest r = Request({0x3C, 0x01, 0x00, 0x02, 0x00, byte5, 0x00, 0x00, 0x04});
        EXPECT_EQ(disk->SendPassThroughIn(4, kTimeout, r), 0u);
        return r.data[3];
    };
    EXPECT_EQ(read(0x0C), 0x10);
    EXPECT_EQ(read(0x0C), 0x10);  // not acknowledged yet
    // Reading does not clear the press in this family. It goes away only when this command sends
    // the value 0x10 back.
    PassThroughRequest ack = Request({0x3B, 0x05, 0x00, 0x02, 0x00, 0x24, 0x00, 0x00, 0x04});
    const uint8_t data[4] = {0x00, 0x00, 0x00, 0x10};
    ASSERT_EQ(disk->SendPassThroughOut(4, kTimeout, ack, data), 0u);
    EXPECT_EQ(read(0x00), 0x00);
    EXPECT_EQ(read(0x0C), 0x00);

    const std::string n = DiskNumberText('E');
    const std::vector<std::string> trace = Trace();
    // Two reads, the acknowledge and two more reads, so index 2 is the acknowledge and index 3 the
    // read with byte 5 at zero.
    ASSERT_EQ(trace.size(), 5u);
    EXPECT_EQ(trace[0], "pass-in disk " + n +
                            " length 4 timeout 100 cdb 3C 01 00 02 00 0C 00 00 04 00 00 00 00 00 "
                            "result 0 answer 00 00 00 10");
    // An outgoing command is traced with 12 command bytes instead of 14, and with the data sent in
    // place of an answer.
    EXPECT_EQ(trace[2], "pass-out disk " + n +
                            " length 4 timeout 100 cdb 3B 05 00 02 00 24 00 00 04 00 00 00 data "
                            "00 00 00 10 result 0");
    EXPECT_EQ(trace[3], "pass-in disk " + n +
                            " length 4 timeout 100 cdb 3C 01 00 02 00 00 00 00 04 00 00 00 00 00 "
                            "result 0 answer 00 00 00 00");
}

TEST_F(SimEnclosureTest, DisksOutsideEnclosuresAndDetachedOnesRejectEverything) {
    AddEnclosure(5, {'E'});
    Start();
    auto system = Disk('C');
    ASSERT_NE(system, nullptr);
    PassThroughRequest r = ApixStatus(0xF5, 0x00);
    EXPECT_NE(system->SendPassThroughIn(14, kTimeout, r), 0u);

    auto disk = Disk('E');
    ASSERT_NE(disk, nullptr);
    // Taken while the enclosure is attached, because the lookup gives -1 after the detach.
    const int number = Machine().Storage().GetPhysicalDriveNumber(IndexOf('E'));
    ASSERT_TRUE(Control().Detach('E'));
    // Family 5 answers this command when attached, so the failure comes from the detach. The
    // handle opened earlier remains usable as an object, but its commands fail.
    r = Request({0x3C, 0x01, 0x00, 0x02, 0x00, 0x0C, 0x00, 0x00, 0x04});
    EXPECT_NE(disk->SendPassThroughIn(4, kTimeout, r), 0u);
    EXPECT_EQ(Machine().Storage().OpenPhysicalDrive(number), nullptr);
    EXPECT_EQ(Machine().Storage().OpenPhysicalDrive(-1), nullptr);
}

class PlFamilyTest : public SimEnclosureTest, public ::testing::WithParamInterface<int> {};

TEST_P(PlFamilyTest, EnumeratesLettersAndReadsPinStates) {
    const int family = GetParam();
    // The letters are added as F, E, and the enumeration must still list them as "EF".
    AddEnclosure(family, {'F', 'E'});
    // An enclosure of the other family in the pair. Its letter G must not appear when this
    // family's identifier is asked for.
    AddEnclosure(family == 3 ? 4 : 3, {'G'});
    ASSERT_TRUE(Control().Press('E'));
    Start();
    auto getGpio = Entry<X507GetGPIOFn>(vendor::kPLx507, "X507GetGPIO");
    ASSERT_NE(getGpio, nullptr);

    char letters[32] = {};
    EXPECT_EQ(Machine().Storage().X507EnumDevice(ChipIdentifier(family), 1, letters, 32), 2);
    EXPECT_EQ(std::string(letters), "EF");
    unsigned char state = 0;
    // The press made through E is read through F, as both letters lead to one bridge. The first
    // read gives 3 while the press is waiting, and the read after it gives 19, which is 3 with 16
    // added.
    EXPECT_EQ(getGpio('F', &state), 0);
    EXPECT_EQ(state, 3);
    Machine().Storage().X507CloseDevice();
    // Reading a pin needs no new enumeration after the close.
    EXPECT_EQ(getGpio('E', &state), 0);
    EXPECT_EQ(state, 19);
    // The failed read leaves no state in the trace, only a nonzero result.
    EXPECT_NE(getGpio('C', &state), 0);  // no PLx507 bridge behind C

    const std::string id = ChipIdentifier(family);
    EXPECT_EQ(Trace(),
              (std::vector<std::string>{
                  "X507EnumDevice id " + id + " one 1 size 32 result 2 letters EF",
                  "X507GetGPIO letter F result 0 state 3", "X507CloseDevice",
                  "X507GetGPIO letter E result 0 state 19", "X507GetGPIO letter C result 1"}));
}

INSTANTIATE_TEST_SUITE_P(Sim, PlFamilyTest, ::testing::Values(3, 4));

TEST_F(SimEnclosureTest, EnumerationStopsAtTheBufferSize) {
    AddEnclosure(1, {'E', 'F', 'G'});
    Start();
    char letters[2] = {};
    EXPECT_EQ(Machine().Storage().X507EnumDevice(ChipIdentifier(1), 1, letters, 2), 2);
    // Two letters fill the buffer and leave no room for a terminator, so the length has to be
    // given.
    EXPECT_EQ(std::string(letters, 2), "EF");
    // No enclosure of family 2 exists, so nothing is found and the result is 0.
    EXPECT_EQ(Machine().Storage().X507EnumDevice(ChipIdentifier(2), 1, letters, 2), 0);
    ASSERT_TRUE(Control().Detach('E'));
    // Detaching by E removes F and G too.
    EXPECT_EQ(Machine().Storage().X507EnumDevice(ChipIdentifier(1), 1, letters, 2), 0);
}

TEST_F(SimEnclosureTest, FamilySixListsItsDevicesAndLatchesThePress) {
    AddEnclosure(6, {'E'});
    AddEnclosure(6, {'F'});
    ASSERT_TRUE(Control().Press('F'));
    Start();
    auto driveList = Entry<GetDriveListFn>(vendor::kJMUsbDll, "GetDriveList");
    auto idList = Entry<GetUsbIdListFn>(vendor::kJMUsbDll, "GetUsbIdList");
    auto layout = Entry<JMGetButtonLayoutFn>(vendor::kJMUsbDll, "JMGetButtonLayout");
    auto status = Entry<JMGetButtonStatusFn>(vendor::kJMUsbDll, "JMGetButtonStatus");
    // This entry is only looked up, not called.
    EXPECT_NE(Entry<ATACBExecuteExFn>(vendor::kJMUsbDll, "ATACBExecuteEx"), nullptr);
    ASSERT_TRUE(driveList && idList && layout && status);

    char drives[27] = {};
    // Counts the system drive as well: C, E and F make 3.
    EXPECT_EQ(driveList(drives, 27), 3);
    // The library receives a flat pointer, so the row width of 64 is part of the agreement with
    // it. Rows beyond the two that are found stay empty, and the loop below skips them.
    char ids[20][64] = {};
    ASSERT_EQ(idList(&ids[0][0], 20), 2);
    for (const auto& id : ids) {
        if (!id[0]) continue;
        // The prefix is 22 characters long. What follows it differs from device to device.
        EXPECT_EQ(std::strncmp(id, "usb\\vid_152d&pid_2336\\", 22), 0) << id;
    }
    unsigned char record[10] = {};
    std::vector<int> pressed;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(layout(ids[i], record, 10), 1);
        // Both calls use byte 2 of the same record. The layout call puts 1 there for either
        // device, and the status call overwrites it with the press.
        EXPECT_EQ(record[2], 1);
        EXPECT_EQ(status(ids[i], record, 10), 1);
        pressed.push_back(record[2]);
    }
    // The ids come in the order the enclosures were added, so the second one is F, the one
    // pressed.
    EXPECT_EQ(pressed, (std::vector<int>{0, 1}));
    EXPECT_EQ(status(ids[1], record, 10), 1);
    EXPECT_EQ(record[2], 0);
    // An id with the right prefix but no device behind it must fail with 0.
    EXPECT_EQ(layout("usb\\vid_152d&pid_2336\\nothing", record, 10), 0);

    const std::vector<std::string> trace = Trace();
    ASSERT_GE(trace.size(), 4u);
    EXPECT_EQ(trace[0], "GetDriveList size 27 result 3");
    EXPECT_EQ(trace[1].rfind("GetUsbIdList max 20 result 2 ids usb\\vid_152d&pid_2336\\", 0), 0u)
        << trace[1];
    // Looking up the entries writes nothing to the trace, so the first layout call directly
    // follows the two list calls.
    EXPECT_EQ(trace[2], std::string("JMGetButtonLayout id ") + ids[0] +
                            " size 10 result 1 record 00 00 01 00 00 00 00 00 00 00");
}

class SpFamilyTest : public SimEnclosureTest, public ::testing::WithParamInterface<int> {};

TEST_P(SpFamilyTest, HandsOutOneHandlePerDeviceOfTheProduct) {
    const int family = GetParam();
    AddEnclosure(family, {'E'});
    // A device of the other product, which the enumeration below must not return.
    AddEnclosure(family == 8 ? 9 : 8, {'F'});
    ASSERT_TRUE(Control().Press('E'));
    Start();
    auto enumerate = Entry<EnumDeviceHandleFn>(vendor::kSp216, "EnumDeviceHandle");
    auto gpio = Entry<Set_Get_GPIO_IndexFn>(vendor::kSp216, "Set_Get_GPIO_Index");
    auto closeDevice = Entry<CloseDeviceFn>(vendor::kSp216, "CloseDevice");
    ASSERT_TRUE(enumerate && gpio && closeDevice);

    // The match record is zero apart from the vendor id at offset 0 and the product id at offset
    // 12, each as four characters without a terminator.
    unsigned char match[52] = {};
    std::memcpy(match, "04FC", 4);
    std::memcpy(match + 12, family == 8 ? "0C15" : "0C25", 4);
    const long handle = enumerate(match, 1, 0);
    ASSERT_NE(handle, -1);
    // The last argument is the index among matching devices. Only one matches, so index 1 ends the
    // enumeration with -1, even though the second enclosure is attached.
    EXPECT_EQ(enumerate(match, 1, 1), -1);
    unsigned char state = 0;
    EXPECT_EQ(gpio(0, 0, &state, handle), 0);
    // The first read delivers the press as 1 and clears it, so the next one gives 0.
    EXPECT_EQ(state, 1);
    EXPECT_EQ(gpio(0, 0, &state, handle), 0);
    EXPECT_EQ(state, 0);
    closeDevice();

    const std::string product = family == 8 ? "0C15" : "0C25";
    const std::string h = std::to_string(handle);
    EXPECT_EQ(Trace(),
              (std::vector<std::string>{
                  "EnumDeviceHandle vendor 04FC product " + product + " one 1 index 0 result " + h,
                  "EnumDeviceHandle vendor 04FC product " + product + " one 1 index 1 result -1",
                  "Set_Get_GPIO_Index a 0 b 0 handle " + h + " result 0 state 1",
                  "Set_Get_GPIO_Index a 0 b 0 handle " + h + " result 0 state 0", "CloseDevice"}));
}

INSTANTIATE_TEST_SUITE_P(Sim, SpFamilyTest, ::testing::Values(8, 9));

TEST_F(SimEnclosureTest, FamilyTenIdentifiesItsFirmwareAndReadsTheButton) {
    AddEnclosure(10, {'G'});
    ASSERT_TRUE(Control().Press('G'));
    AddEnclosure(4, {'E'});
    Start();
    auto identify = Entry<JMIdentifyFirmwareFn>(vendor::kJMESata, "JMIdentifyFirmware");
    auto button = Entry<JMButtonControlFn>(vendor::kJMESata, "JMButtonControl");
    ASSERT_TRUE(identify && button);

    // Gives the call's result and the firmware id. The id stays -1 when no volume opens, and the
    // volume is closed again on return, so each call opens its own.
    auto firmware = [&](char letter) {
        auto volume = Machine().Storage().OpenVolume(IndexOf(letter));
        int id = -1, extra = -1;
        const int result = volume ? identify(volume->Fd(), 1, &id, &extra) : -1;
        return std::make_pair(result, id);
    };
    EXPECT_EQ(firmware('G'), std::make_pair(1, kEsataFirmwareId));
    const auto system = firmware('C');  // the internal ATA disk answers
    EXPECT_EQ(system.first, 1);
    EXPECT_NE(system.second, kEsataFirmwareId);
    // The result tells whether the bridge answers at all, and the id tells whose firmware it is. A
    // caller needs both, since the internal disk also answers with 1.
    EXPECT_EQ(firmware('E').first, 0);  // a USB bridge does not

    auto disk = Disk('G');
    ASSERT_NE(disk, nullptr);
    unsigned char pressed = 0;
    // The button is read through the physical disk's descriptor, while the firmware is identified
    // through the volume's.
    EXPECT_EQ(button(disk->Fd(), 1, &pressed), 1);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(button(disk->Fd(), 1, &pressed), 1);
    EXPECT_EQ(pressed, 0);

    const std::vector<std::string> trace = Trace();
    // Three firmware calls and two button reads, so index 3 is the read that delivers the press.
    ASSERT_EQ(trace.size(), 5u);
    EXPECT_EQ(trace[0], "JMIdentifyFirmware volume G one 1 result 1 id 242");
    EXPECT_EQ(trace[3],
              "JMButtonControl disk " + DiskNumberText('G') + " one 1 result 1 pressed 1");
}

TEST_F(SimEnclosureTest, LibrariesComeFromTheMachineFolder) {
    Start();
    void* lib = Machine().Libraries().Load(vendor::kPLx507);
    ASSERT_NE(lib, nullptr);
    // Find returns the same handle for a library that is already loaded.
    EXPECT_EQ(Machine().Libraries().Find(vendor::kPLx507), lib);
    // Only a plain library name is accepted. A name with a path in it is refused, and an unknown
    // name also gives null.
    EXPECT_EQ(Machine().Libraries().Load("../lib/libPLx507.so"), nullptr);
    EXPECT_EQ(Machine().Libraries().Load("libnothing.so"), nullptr);
    EXPECT_EQ(Machine().Libraries().Symbol(lib, "NoSuchEntry"), nullptr);
}

}  // namespace
}  // namespace pv::sim::testing
