// The Prolific library: the GPIO pin state of an enclosure's bridge.
#include "platform/sim/EnclosureResponder.h"
#include "platform/sim/TraceLine.h"
#include "platform/sim/VendorSupport.h"
#include "platform/sim/vendorlibs/Export.h"

using namespace pv::sim;

PV_VENDOR_EXPORT int X507GetGPIO(int letter, unsigned char* state) {
    // Here 0 means success and 1 failure, the reverse of the JMicron entry points.
    int result = 1;
    UpdateLibraryMachine(
        reinterpret_cast<const void*>(&X507GetGPIO),
        [&](MachineFolder&, MachineState& s, std::vector<std::string>& trace) {
            // Clearing bit 0x20 turns a lower-case letter into upper case: 'e' is 0x65, becomes
            // 0x45 and gives index 4. Other characters can land outside 0 to 25, which the next
            // line refuses before FindDrive is called.
            const int index = (letter & ~0x20) - 'A';
            const SimDrive* d = index >= 0 && index < 26 ? s.FindDrive(index) : nullptr;
            SimEnclosure* e = d && s.IsDrivePresent(*d) ? s.EnclosureOfDisk(d->disk) : nullptr;
            const bool ours = e && (e->family == 3 || e->family == 4);
            int pins = -1;
            bool pressTaken = false;
            if (ours && state) {
                // Looked at before TakeGpioState gets the enclosure, so the value returned to the
                // update tells whether a press was waiting before that call.
                pressTaken = e->press != 0;
                pins = TakeGpioState(*e);
                *state = static_cast<unsigned char>(pins);
                result = 0;
            }
            TraceLine line("X507GetGPIO");
            line.Add("letter", std::string(1, static_cast<char>(letter))).Add("result", result);
            if (pins >= 0) line.Add("state", pins);
            trace.push_back(line.Text());
            return pressTaken;
        });
    return result;
}
PV_CHECK_SIGNATURE(X507GetGPIO, X507GetGPIOFn);
