// The Sunplus library: device handles of attached family 8 and 9 bridges,
// chosen by the vendor and product id texts of a match record, and their GPIO.
#include <cstring>

#include "platform/sim/EnclosureResponder.h"
#include "platform/sim/TraceLine.h"
#include "platform/sim/VendorSupport.h"
#include "platform/sim/vendorlibs/Export.h"

using namespace pv::sim;

namespace {

// A handle is this base plus the enclosure's number, so enclosure 2 has 0x1002, which the trace
// shows in decimal as 4098. Nothing is recorded when a handle is given out; the number alone leads
// back to the enclosure.
constexpr long kHandleBase = 0x1000;
constexpr std::size_t kVendorOffset = 0;
constexpr std::size_t kProductOffset = 12;
constexpr std::size_t kTextSize = 12;

std::string TextAt(const void* match, std::size_t offset) {
    const char* p = static_cast<const char*>(match) + offset;
    // A text that fills all twelve bytes needs no zero at its end. The two texts lie side by side,
    // so an unbounded read of the vendor id would run on into the product id.
    return std::string(p, strnlen(p, kTextSize));
}

// Returns 0 for an unknown pair, which EnumDeviceHandle treats as matching no enclosure.
int FamilyOf(const std::string& vendorId, const std::string& productId) {
    if (strcasecmp(vendorId.c_str(), "04FC") != 0) return 0;
    if (strcasecmp(productId.c_str(), "0C15") == 0) return 8;
    if (strcasecmp(productId.c_str(), "0C25") == 0) return 9;
    return 0;
}

}  // namespace

PV_VENDOR_EXPORT long EnumDeviceHandle(void* match, int one, int j) {
    long handle = -1;
    UpdateLibraryMachine(
        reinterpret_cast<const void*>(&EnumDeviceHandle),
        [&](MachineFolder&, MachineState& s, std::vector<std::string>& trace) {
            // A null match record gives empty texts and so family 0; the call returns -1 but is
            // still traced, with "-" for both ids.
            const std::string vendorId = match ? TextAt(match, kVendorOffset) : "";
            const std::string productId = match ? TextAt(match, kProductOffset) : "";
            const int family = FamilyOf(vendorId, productId);
            int seen = 0;
            for (const SimEnclosure& e : s.enclosures) {
                // Enclosures skipped here do not count towards j, which is a position among the
                // attached ones of the wanted family. With j at 1 the first match compares 0 and
                // goes on, the second compares 1 and is taken. A j past the last match leaves the
                // handle at -1.
                if (family == 0 || e.family != family || !e.attached) continue;
                if (seen++ == j) {
                    handle = kHandleBase + e.number;
                    break;
                }
            }
            trace.push_back(TraceLine("EnumDeviceHandle")
                                .Add("vendor", vendorId.empty() ? "-" : vendorId)
                                .Add("product", productId.empty() ? "-" : productId)
                                .Add("one", one)
                                .Add("index", j)
                                .Add("result", handle)
                                .Text());
            return false;
        });
    return handle;
}
PV_CHECK_SIGNATURE(EnumDeviceHandle, EnumDeviceHandleFn);

PV_VENDOR_EXPORT int Set_Get_GPIO_Index(int a, int b, unsigned char* state, long handle) {
    int result = -1;
    UpdateLibraryMachine(
        reinterpret_cast<const void*>(&Set_Get_GPIO_Index),
        [&](MachineFolder&, MachineState& s, std::vector<std::string>& trace) {
            // The comparison refuses -1, the result of a failed enumeration, and the bare base,
            // before the base is subtracted. 0x1002 gives enclosure 2.
            SimEnclosure* e = handle > kHandleBase
                                  ? s.FindEnclosure(static_cast<int>(handle - kHandleBase))
                                  : nullptr;
            bool taken = false;
            // Attachment and family are checked again because a handle is only a number and the
            // enclosure may have been detached since it was enumerated. The press is taken only
            // when there is somewhere to report it.
            if (e && e->attached && (e->family == 8 || e->family == 9) && state) {
                taken = TakePress(*e) != 0;
                *state = taken ? 1 : 0;
                result = 0;
            }
            TraceLine line("Set_Get_GPIO_Index");
            line.Add("a", a).Add("b", b).Add("handle", handle).Add("result", result);
            if (result == 0) line.Add("state", taken ? 1 : 0);
            trace.push_back(line.Text());
            return taken;
        });
    return result;
}
PV_CHECK_SIGNATURE(Set_Get_GPIO_Index, Set_Get_GPIO_IndexFn);

PV_VENDOR_EXPORT void CloseDevice(void) {
    // Handles hold no resource, so closing releases nothing and just leaves its line in the trace.
    if (MachineFolder* machine = LibraryMachine(reinterpret_cast<const void*>(&CloseDevice)))
        machine->AppendTrace({TraceLine("CloseDevice").Text()});
}
PV_CHECK_SIGNATURE(CloseDevice, CloseDeviceFn);
