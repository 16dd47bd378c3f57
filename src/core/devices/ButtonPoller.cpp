/*
 * Asks backup enclosures whether their button was pressed and turns a press into a started run. A
 * timer tick enters at OnPollTimer, PollAllDevices walks the backup drives in the session's drive
 * table, and PollDevice picks the exchange that fits the chip family: a pass-through command on
 * the opened disk or a call into a vendor library. A press goes through StartRun to the callback
 * given at construction, which decides whether the run may begin. Warm-up passes talk to the
 * devices but start nothing, so a press counts only once the warm-up ticks are used up.
 */
#include "core/devices/ButtonPoller.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "platform/ChipFamily.h"

namespace pv {
namespace {

constexpr uint32_t kCommandTimeoutSeconds = 100;
constexpr uint32_t kStatusAnswerLength = 14;

// The bytes go to the front of the command block; the list must not be longer than that block,
// since the copy does not check.
PassThroughRequest Request(std::initializer_list<uint8_t> cdb) {
    PassThroughRequest request;
    std::copy(cdb.begin(), cdb.end(), request.cdb.begin());
    return request;
}

// "APIX" status command of the key-reporting families; the sub-command
// carries the run notifications.
PassThroughRequest StatusCommand(uint8_t opcode, uint8_t subCommand) {
    return Request({opcode, 'A', 'P', 'I', 'X', 0xF0, subCommand});
}

// The type and value are copied from the first two data bytes even when the send failed, so check
// sent before relying on them.
struct StatusAnswer {
    bool sent = false;
    int type = 0;
    int value = 0;
};

StatusAnswer SendStatus(IDiskHandle& disk, PassThroughRequest& request) {
    StatusAnswer answer;
    answer.sent = disk.SendPassThroughIn(kStatusAnswerLength, kCommandTimeoutSeconds, request) == 0;
    answer.type = request.data[0];
    answer.value = request.data[1];
    return answer;
}

bool IsNotification(int mode) {
    return mode == NOTIFY_RUN_FAILED || mode == NOTIFY_RUN_DONE || mode == NOTIFY_RUN_STARTED;
}

// Null stands for an index outside the table, a drive whose physical number is still -1, or a
// failed open; the polls treat all three as nothing to report.
std::unique_ptr<IDiskHandle> OpenDisk(BackupSession& session, int driveIndex) {
    if (driveIndex < 0 || driveIndex >= kDriveSlots) return nullptr;
    const int number = session.drives.physicalDrive[driveIndex];
    if (number < 0) return nullptr;
    return session.machine.Storage().OpenPhysicalDrive(number);
}

}  // namespace

int ButtonPoller::PollDevice(int family, int driveIndex, int mode) {
    switch (family) {
        case CHIP_0402_5627:
        case CHIP_0402_5637:
            return PollStatusFamily(driveIndex, mode);
        case CHIP_067B_2506:
        case CHIP_067B_2507:
            return PollPlx507(family, driveIndex, mode);
        case CHIP_13FD_1650:
            return PollBufferFamily(driveIndex, mode);
        case CHIP_152D_2336:
            return PollJmUsb(mode);
        case CHIP_152D_2338:
            return PollStatusOrVendor(driveIndex, mode);
        case CHIP_04FC_0C15:
        case CHIP_04FC_0C25:
            return PollSp216(family, mode);
        case CHIP_ESATA:
            return PollEsata(driveIndex, mode);
        default:
            return 0;
    }
}

// The warm-up counter drops once per pass, not per drive: with 3 ticks left and two backup drives,
// three timer ticks warm up and the fourth detects. OnPollTimer compares the counter with zero
// only, so run a warm-up pass only while ticks remain.
int ButtonPoller::PollAllDevices(int mode) {
    if (mode != POLL_WARM_UP && mode != POLL_TRIGGER) return 0;
    const DriveTable& drives = m_session.drives;
    for (int i = 0; i < kDriveSlots; ++i) {
        if (drives.isBackupDrive[i] != 1) continue;
        const int result = PollDevice(drives.chipFamily[i], i, mode);
        if (mode == POLL_TRIGGER && result == kPollRunStarted) return kPollRunStarted;
    }
    if (mode == POLL_WARM_UP) m_session.run.pollWarmupTicks.fetch_sub(1, std::memory_order_acq_rel);
    return 0;
}

int ButtonPoller::OnPollTimer() {
    if (m_session.run.pollWarmupTicks.load(std::memory_order_acquire) != 0)
        return PollAllDevices(POLL_WARM_UP);
    return PollAllDevices(POLL_TRIGGER);
}

int ButtonPoller::StartRun(TriggerKind triggerKind, int keyDrive) {
    RunState& run = m_session.run;
    // Only the starter may call this, after it has claimed the run. The drive is stored before the
    // pending flag, so a thread that acquires the flag as 1 also sees the right drive. A keyDrive
    // of -1 leaves both notification fields as they were.
    const SetTrigger setTrigger = [&run, triggerKind, keyDrive] {
        run.triggerKind.store(triggerKind, std::memory_order_release);
        if (keyDrive >= 0) {
            run.notifyDrive.store(keyDrive, std::memory_order_release);
            run.notifyPending.store(1, std::memory_order_release);
        }
    };
    return m_startRun && m_startRun(setTrigger) ? kPollRunStarted : 0;
}

int ButtonPoller::StartRunNow(int driveIndex) {
    // A run's notifications and key belong to the run that works.
    if (m_session.run.runInProgress.load(std::memory_order_acquire) != 0) return 0;
    // An index outside the table counts as family 0: the run can still start, but without
    // notifications to a key.
    const int family =
        driveIndex >= 0 && driveIndex < kDriveSlots ? m_session.drives.chipFamily[driveIndex] : 0;
    // The families that report a key hear of the run as after their own press.
    const bool notified = family == CHIP_0402_5627 || family == CHIP_0402_5637;
    RunRecorder* recorder = m_session.recorder;
    // The mark has to be in place before the run starts, and it is cleared whatever StartRun
    // returned, so a refused start does not leave a later button press recorded as a menu start.
    if (recorder) recorder->SetNextRunHow(RunHow::Menu);
    const int started = StartRun(TriggerKind::Press, notified ? driveIndex : -1);
    if (recorder) recorder->SetNextRunHow(std::nullopt);
    return started;
}

void ButtonPoller::ShowKeyLost() {
    // During a run the progress thread asks at every step; the person is
    // told once and the bar holds until the key is back.
    RunState& run = m_session.run;
    // The exchange is evaluated only during a run: the first call finds 0 and shows the message,
    // the next finds 1 and returns. Outside a run the flag is not touched and every call shows the
    // message.
    if (run.runInProgress.load(std::memory_order_acquire) == 1 &&
        run.keyLostShown.exchange(1, std::memory_order_acq_rel) == 1)
        return;
    const MessageSpec& info = MessageInfo(MessageKey::KeyLost);
    m_session.host.ShowMessage(info.caption, m_session.texts.Message(MessageKey::KeyLost),
                               info.icon);
}

int ButtonPoller::PollStatusFamily(int driveIndex, int mode) {
    std::unique_ptr<IDiskHandle> disk = OpenDisk(m_session, driveIndex);
    if (!disk) return 0;
    // A notification mode is itself the sub-command byte sent to the device, so the NOTIFY_ values
    // must fit in one byte; other modes send 0.
    const uint8_t subCommand = IsNotification(mode) ? static_cast<uint8_t>(mode) : 0x00;
    PassThroughRequest request = StatusCommand(0xF5, subCommand);
    const StatusAnswer answer = SendStatus(*disk, request);
    disk.reset();

    if (IsNotification(mode)) return answer.sent && answer.type == 1 ? 1 : 0;
    switch (mode) {
        case POLL_WARM_UP:
            return 1;
        case POLL_TRIGGER:
            if (!answer.sent || answer.type != 1) return 1;
            // The reported value is cast straight to TriggerKind, so the enumerators for 1 and 2
            // must keep matching what the device sends.
            if (answer.value == 1 || answer.value == 2)
                return StartRun(static_cast<TriggerKind>(answer.value), driveIndex);
            return 0;
        case POLL_KEY_CHECK:
            // Only a type 2 answer says anything about the key: value 1 means present, another
            // value shows the message. A failed send or another type gives 0 silently.
            if (!answer.sent || answer.type != 2) return 0;
            if (answer.value == 1) return 1;
            ShowKeyLost();
            return 0;
        default:
            return 0;
    }
}

int ButtonPoller::PollPlx507(int family, int driveIndex, int mode) {
    const VendorLibraries::Plx507* plx = m_libraries.PLx507();
    if (!plx) return 0;
    IStorage& storage = m_session.machine.Storage();
    char letters[32] = {};
    // The pin is read between the enumeration and X507CloseDevice, and the close comes before any
    // return that depends on the result. Index 0 is passed to the library as 'A'.
    const int n = storage.X507EnumDevice(ChipIdentifier(family), 1, letters, sizeof letters);
    unsigned char state = 0;
    const int status = plx->getGpio('A' + driveIndex, &state);
    storage.X507CloseDevice();

    if (mode == POLL_WARM_UP) return 1;
    if (mode != POLL_TRIGGER || n == 0 || status != 0) return 0;
    // The press values and the idle values differ by 16: 3 is 00011 in binary and 19 is 10011.
    // Bits 0 and 1 are set in all eight, bits 2 and 3 may be either, and a clear bit 4 means
    // pressed.
    switch (state) {
        case 3:
        case 7:
        case 11:
        case 15:
            return StartRun(TriggerKind::Press, -1);
        case 19:
        case 23:
        case 27:
        case 31:
            return 1;  // idle
        default:
            return 0;
    }
}

int ButtonPoller::PollBufferFamily(int driveIndex, int mode) {
    std::unique_ptr<IDiskHandle> disk = OpenDisk(m_session, driveIndex);
    if (!disk) return 0;
    // READ BUFFER of the button's latch; 0x10 in byte 3 means a press.
    PassThroughRequest read = Request({0x3C, 0x01, 0x00, 0x02, 0x00, 0x0C, 0x00, 0x00, 0x04});
    if (disk->SendPassThroughIn(4, kCommandTimeoutSeconds, read) != 0 || read.data[3] != 0x10)
        return 0;
    // WRITE BUFFER acknowledges the press, also while warming up, so that a
    // press is seen only once.
    PassThroughRequest ack = Request({0x3B, 0x05, 0x00, 0x02, 0x00, 0x24, 0x00, 0x00, 0x04});
    const uint8_t ackData[4] = {0x00, 0x00, 0x00, 0x10};
    disk->SendPassThroughOut(sizeof ackData, kCommandTimeoutSeconds, ack, ackData);
    PassThroughRequest reread = Request({0x3C, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x04});
    disk->SendPassThroughIn(4, kCommandTimeoutSeconds, reread);
    disk.reset();

    // By now the latch held a press and has been acknowledged, so a press during warm-up is used
    // up here without starting a run.
    if (mode == POLL_WARM_UP) return 1;
    if (mode == POLL_TRIGGER) return StartRun(TriggerKind::Press, -1);
    return 0;
}

int ButtonPoller::PollJmUsb(int mode) {
    const VendorLibraries::JmUsb* jm = m_libraries.JMUsbDll();
    if (!jm) return 0;
    constexpr int kMaxIds = 20;
    constexpr int kIdSize = 64;
    constexpr int kRecordSize = 10;
    // The trailing backslash of the device path is not compared.
    constexpr const char* kPrefix = "usb\\vid_152d&pid_2336\\";
    constexpr std::size_t kPrefixCompared = 21;

    char driveList[27] = {};
    jm->getDriveList(driveList, sizeof driveList);
    char ids[kMaxIds][kIdSize] = {};
    // A negative count becomes 0 and one above 20 becomes 20, which keeps the loop inside ids.
    const int count = std::clamp(jm->getUsbIdList(&ids[0][0], kMaxIds), 0, kMaxIds);
    for (int e = 0; e < count; ++e) {
        ids[e][kIdSize - 1] = '\0';
        if (std::strncmp(ids[e], kPrefix, kPrefixCompared) != 0) continue;
        unsigned char record[kRecordSize] = {};
        int r = jm->getButtonLayout(ids[e], record, kRecordSize);
        // The status call reuses the record, so the test below sees the status when the layout
        // call returned 1 with byte 2 set, and the layout's own bytes otherwise.
        if (r == 1 && record[2] != 0) r = jm->getButtonStatus(ids[e], record, kRecordSize);
        if (mode == POLL_TRIGGER && r != 0 && record[2] != 0)
            return StartRun(TriggerKind::Press, -1);
    }
    return 0;
}

int ButtonPoller::PollStatusOrVendor(int driveIndex, int mode) {
    std::unique_ptr<IDiskHandle> disk = OpenDisk(m_session, driveIndex);
    if (!disk) return 0;
    PassThroughRequest status = StatusCommand(0xFF, 0x00);
    const StatusAnswer answer = SendStatus(*disk, status);
    if (!answer.sent) return 1;

    // A well-formed status answer settles the poll without the vendor command. Type 2 is accepted
    // here too, but only type 1 starts a run.
    if ((answer.type == 1 || answer.type == 2) && (answer.value == 1 || answer.value == 2)) {
        disk.reset();
        if (mode == POLL_WARM_UP) return 1;
        if (mode == POLL_TRIGGER && answer.type == 1)
            return StartRun(static_cast<TriggerKind>(answer.value), -1);
        return 0;
    }

    // Firmware that answers the status command otherwise reports its button
    // through a second vendor command on the same open disk.
    PassThroughRequest vendorCommand =
        Request({0xDF, 0x10, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF});
    const bool sent =
        disk->SendPassThroughIn(kStatusAnswerLength, kCommandTimeoutSeconds, vendorCommand) == 0;
    disk.reset();
    if (!sent) return 0;
    if (mode == POLL_WARM_UP) return 1;
    const uint8_t* data = vendorCommand.data.data();
    if (mode == POLL_TRIGGER && data[1] == 1 && (data[0] == 0xD2 || data[0] == 0xC2))
        return StartRun(TriggerKind::Press, -1);
    return 0;
}

int ButtonPoller::PollSp216(int family, int mode) {
    const VendorLibraries::Sp216* sp = m_libraries.sp216();
    if (!sp) return 0;
    // The zero fill matters: the two identifiers are copied as four characters each, without a
    // terminator, at offsets 0 and 12.
    unsigned char match[52] = {};
    std::memcpy(match, "04FC", 4);
    std::memcpy(match + 12, family == CHIP_04FC_0C15 ? "0C15" : "0C25", 4);

    // This poll takes no drive index; it goes through as many devices as discovery counted for the
    // family, and the first handle of -1 ends it.
    const int devices = m_session.drives.familyDriveCount[family];
    for (int j = 0; j < devices; ++j) {
        const long handle = sp->enumDeviceHandle(match, 1, j);
        if (handle == -1) return 0;
        unsigned char state = 0;
        sp->setGetGpioIndex(0, 0, &state, handle);
        if (state != 0) {
            unsigned char again = 0;  // the second read settles the pin; its value is not used
            sp->setGetGpioIndex(0, 0, &again, handle);
        }
        sp->closeDevice();
        if (state != 0 && mode == POLL_TRIGGER) return StartRun(TriggerKind::Press, -1);
    }
    return 0;
}

int ButtonPoller::PollEsata(int driveIndex, int mode) {
    const VendorLibraries::JmEsata* jm = m_libraries.JMESata();
    if (!jm || !jm->buttonControl) return 0;
    std::unique_ptr<IDiskHandle> disk = OpenDisk(m_session, driveIndex);
    if (!disk) return 0;
    // The library's call may block for a while; the polling timer must not
    // pile up ticks behind it.
    m_deviceHost.StopPollTimer();
    unsigned char pressed = 0;
    jm->buttonControl(disk->Fd(), 1, &pressed);
    disk.reset();
    m_deviceHost.StartPollTimer();

    if (mode == POLL_WARM_UP) return 1;
    if (mode == POLL_TRIGGER && pressed != 0) return StartRun(TriggerKind::Press, -1);
    return 0;
}

}  // namespace pv
