// The JMicron USB library: device ids of attached family 6 bridges and their
// button records.
#include <strings.h>

#include <cstring>

#include "platform/ChipFamily.h"
#include "platform/sim/EnclosureResponder.h"
#include "platform/sim/TraceLine.h"
#include "platform/sim/VendorSupport.h"
#include "platform/sim/vendorlibs/Export.h"

using namespace pv::sim;

namespace {

// Entries lie one after another at this fixed distance, so the buffer passed to GetUsbIdList needs
// max times 64 bytes: 1280 for a max of 20.
constexpr int kIdEntrySize = 64;
constexpr const char* kIdPrefix = "usb\\vid_152d&pid_2336\\";

std::string DeviceId(const SimEnclosure& e) {
    std::string id = kIdPrefix;
    // Lower-cases ASCII letters only: 'A' is 65 and becomes 97, 'a', while digits and signs such
    // as '&' pass unchanged.
    for (char c : e.usbSerial) id += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    // Cut to 63 characters so that a zero byte still fits in the 64-byte entry. Serials that
    // differ only behind the cut give equal ids, and EnclosureOfId then returns the first of them.
    return id.substr(0, kIdEntrySize - 1);
}

// An entry of the id list: at most one entry long, terminated or not.
std::string EntryText(const char* id) {
    // The length is bounded by the entry size, so an id that fills its entry without a zero byte
    // is not read past its end.
    return id ? std::string(id, strnlen(id, kIdEntrySize)) : std::string("(null)");
}

// The attached family 6 enclosure with that device id.
SimEnclosure* EnclosureOfId(MachineState& s, const char* id) {
    if (!id) return nullptr;
    const std::string wanted = EntryText(id);
    // Rebuilds the id of each candidate through DeviceId, the same way GetUsbIdList made it, so an
    // id from that list finds its enclosure again as long as it is attached. Case is ignored.
    for (SimEnclosure& e : s.enclosures) {
        if (e.family == pv::CHIP_152D_2336 && e.attached &&
            strcasecmp(DeviceId(e).c_str(), wanted.c_str()) == 0)
            return &e;
    }
    return nullptr;
}

// The layout says whether the device has a button (third byte); the status
// reports a latched press in the same byte.
enum class Record { Layout, Status };

// Does the work of both button entry points. The caller passes its own address as self, to find
// the machine, and its name for the trace line. The result is 1 when the record was filled and 0
// otherwise, in which case the record is left as it was.
int ButtonRecord(const void* self, const char* name, Record kind, const char* id,
                 unsigned char* record, int size) {
    int result = 0;
    UpdateLibraryMachine(self,
                         [&](MachineFolder&, MachineState& s, std::vector<std::string>& trace) {
                             SimEnclosure* e = EnclosureOfId(s, id);
                             bool taken = false;
                             // The answer goes into record[2], so fewer than three bytes cannot
                             // hold it. With a size of 10, ten bytes are cleared and the third is
                             // set.
                             if (e && record && size >= 3) {
                                 std::memset(record, 0, static_cast<std::size_t>(size));
                                 if (kind == Record::Layout) {
                                     record[2] = 1;
                                 } else {
                                     // Only a status request takes the press. A layout request
                                     // before it must not, or the status would find the button
                                     // idle.
                                     taken = TakePress(*e) != 0;
                                     record[2] = taken ? 1 : 0;
                                 }
                                 result = 1;
                             }
                             TraceLine line(name);
                             line.Add("id", EntryText(id)).Add("size", size).Add("result", result);
                             if (result)
                                 line.Bytes("record", record, static_cast<std::size_t>(size));
                             trace.push_back(line.Text());
                             return taken;
                         });
    return result;
}

}  // namespace

PV_VENDOR_EXPORT int GetDriveList(char* buffer, int size) {
    int count = 0;
    UpdateLibraryMachine(
        reinterpret_cast<const void*>(&GetDriveList),
        [&](MachineFolder&, MachineState& s, std::vector<std::string>& trace) {
            // Clearing the whole buffer first ends the letters with a zero byte when there is
            // room: drives E and F with size 27 give "EF" and 25 zero bytes. A list that fills the
            // buffer has no zero at its end.
            if (buffer && size > 0) std::memset(buffer, 0, static_cast<std::size_t>(size));
            for (const SimDrive* d : s.PresentDrives()) {
                if (!buffer || count >= size) break;
                buffer[count++] = pv::DriveLetter(d->index);
            }
            trace.push_back(
                TraceLine("GetDriveList").Add("size", size).Add("result", count).Text());
            return false;
        });
    return count;
}
PV_CHECK_SIGNATURE(GetDriveList, GetDriveListFn);

PV_VENDOR_EXPORT int GetUsbIdList(char* ids, int max) {
    int count = 0;
    UpdateLibraryMachine(reinterpret_cast<const void*>(&GetUsbIdList),
                         [&](MachineFolder&, MachineState& s, std::vector<std::string>& trace) {
                             std::string listed;
                             for (const SimEnclosure& e : s.enclosures) {
                                 // Tested before an entry is written, so at most max entries are
                                 // touched. The result counts the entries written, not the
                                 // enclosures there are, and a null buffer gives 0.
                                 if (!ids || count >= max) break;
                                 if (e.family != pv::CHIP_152D_2336 || !e.attached) continue;
                                 const std::string id = DeviceId(e);
                                 // The count is widened before it is multiplied, so the offset is
                                 // computed as a ptrdiff_t; entry 2 starts at byte 128.
                                 char* entry =
                                     ids + static_cast<std::ptrdiff_t>(count) * kIdEntrySize;
                                 std::memset(entry, 0, kIdEntrySize);
                                 std::memcpy(entry, id.data(), id.size());
                                 listed += (listed.empty() ? "" : ",") + id;
                                 ++count;
                             }
                             TraceLine line("GetUsbIdList");
                             line.Add("max", max).Add("result", count);
                             if (count) line.Add("ids", listed);
                             trace.push_back(line.Text());
                             return false;
                         });
    return count;
}
PV_CHECK_SIGNATURE(GetUsbIdList, GetUsbIdListFn);

PV_VENDOR_EXPORT int JMGetButtonLayout(const char* id, unsigned char* record, int size) {
    return ButtonRecord(reinterpret_cast<const void*>(&JMGetButtonLayout), "JMGetButtonLayout",
                        Record::Layout, id, record, size);
}
PV_CHECK_SIGNATURE(JMGetButtonLayout, JMGetButtonLayoutFn);

PV_VENDOR_EXPORT int JMGetButtonStatus(const char* id, unsigned char* record, int size) {
    return ButtonRecord(reinterpret_cast<const void*>(&JMGetButtonStatus), "JMGetButtonStatus",
                        Record::Status, id, record, size);
}
PV_CHECK_SIGNATURE(JMGetButtonStatus, JMGetButtonStatusFn);

// Present in the vendor's library and looked up by the program, never called.
PV_VENDOR_EXPORT int ATACBExecuteEx(void) {
    // No state is needed, so the line is appended directly instead of through an update. Without a
    // machine the call just returns 0.
    if (MachineFolder* machine = LibraryMachine(reinterpret_cast<const void*>(&ATACBExecuteEx)))
        machine->AppendTrace({TraceLine("ATACBExecuteEx").Add("result", 0).Text()});
    return 0;
}
PV_CHECK_SIGNATURE(ATACBExecuteEx, ATACBExecuteExFn);
