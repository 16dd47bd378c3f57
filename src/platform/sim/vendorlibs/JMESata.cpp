// The JMicron eSATA library: firmware identity and the button of a family 10
// bridge, asked through open descriptors of a drive's volume or of a disk.
#include "platform/ChipFamily.h"
#include "platform/IStorage.h"
#include "platform/sim/EnclosureResponder.h"
#include "platform/sim/TraceLine.h"
#include "platform/sim/VendorSupport.h"
#include "platform/sim/vendorlibs/Export.h"

using namespace pv::sim;

PV_VENDOR_EXPORT int JMIdentifyFirmware(int volumeFd, int one, int* id, int* extra) {
    int result = 0;
    // The function's own address lies in this library, which is what lets MachineDirOfLibrary find
    // the library's file and the machine folder above it. Without a machine the lambda does not
    // run and result stays 0.
    UpdateLibraryMachine(reinterpret_cast<const void*>(&JMIdentifyFirmware),
                         [&](MachineFolder&, MachineState& s, std::vector<std::string>& trace) {
                             const int index = DriveIndexOfFd(s, volumeFd);
                             const SimDrive* d = index >= 0 ? s.FindDrive(index) : nullptr;
                             const SimDisk* disk = d ? s.FindDisk(d->disk) : nullptr;
                             const SimEnclosure* e = d ? s.EnclosureOfDisk(d->disk) : nullptr;
                             int firmware = -1;
                             // A family 10 enclosure answers with its firmware id. A disk in no
                             // enclosure but on the ATA bus answers with the other id. A disk in
                             // an enclosure of another family, or a descriptor of no present
                             // drive, leaves firmware at -1.
                             if (e && e->family == pv::CHIP_ESATA) {
                                 firmware = pv::kEsataFirmwareId;
                             } else if (!e && disk && disk->busType == pv::kBusAta) {
                                 firmware = kSimOtherFirmwareId;
                             }
                             // The id pointer is required and extra is optional. On failure
                             // neither is written, so the caller has to look at the result first.
                             if (firmware >= 0 && id) {
                                 *id = firmware;
                                 if (extra) *extra = 0;
                                 result = 1;
                             }
                             TraceLine line("JMIdentifyFirmware");
                             line.Add("volume",
                                      index >= 0 ? std::string(1, pv::DriveLetter(index)) : "-")
                                 .Add("one", one)
                                 .Add("result", result);
                             if (result) line.Add("id", firmware);
                             trace.push_back(line.Text());
                             // Nothing in the machine's state was changed here; JMButtonControl
                             // returns true when it has taken a press.
                             return false;
                         });
    return result;
}
PV_CHECK_SIGNATURE(JMIdentifyFirmware, JMIdentifyFirmwareFn);

PV_VENDOR_EXPORT int JMButtonControl(int diskFd, int one, unsigned char* pressed) {
    int result = 0;
    UpdateLibraryMachine(
        reinterpret_cast<const void*>(&JMButtonControl),
        [&](MachineFolder& machine, MachineState& s, std::vector<std::string>& trace) {
            const int disk = DiskNumberOfFd(machine, s, diskFd);
            SimEnclosure* e = disk ? s.EnclosureOfDisk(disk) : nullptr;
            bool taken = false;
            // All conditions, the output pointer among them, are checked before TakePress is
            // called, so a refused call leaves a waiting press alone. Result 1 means the button
            // could be read, not that it was pressed.
            if (e && e->family == pv::CHIP_ESATA && e->attached && pressed) {
                taken = TakePress(*e) != 0;
                *pressed = taken ? 1 : 0;
                result = 1;
            }
            TraceLine line("JMButtonControl");
            line.Add("disk", disk).Add("one", one).Add("result", result);
            if (result) line.Add("pressed", taken ? 1 : 0);
            trace.push_back(line.Text());
            return taken;
        });
    return result;
}
PV_CHECK_SIGNATURE(JMButtonControl, JMButtonControlFn);
