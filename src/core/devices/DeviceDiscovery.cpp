/*
 * Fills the drive table that the polls, the trees and the run work from. DiscoverDevices clears
 * the old findings, loads disk signatures and partition offsets, then runs the USB pass and after
 * it the eSATA pass, which skips disks already claimed. Both passes use equal signatures to extend
 * a find to other partitions of the disk. The source filter and default destination come last
 * because they depend on both passes. Physical drive numbers are left to
 * FetchPhysicalDriveNumbers, which needs the finished backup marks.
 */
#include "core/devices/DeviceDiscovery.h"

#include <algorithm>

#include "platform/ChipFamily.h"
#include "platform/Paths.h"

namespace pv {
namespace {

constexpr int kLetterBufferSize = 27;

// The bound of 32 comes first because shifting a 32-bit value by 32 or more is undefined. With
// mask 5, indexes 0 and 2 are present.
bool IsPresent(uint32_t mask, int index) { return index < 32 && (mask >> index) & 1u; }

}  // namespace

int DeviceDiscovery::DiscoverDevices(DriveTable& table) {
    Clear(table);

    MountedDevices mounted;
    m_storage.ReadMountedDevices(mounted);
    table.diskSignature = mounted.diskSignature;
    table.partitionOffset = mounted.partitionOffset;

    const DriveList present = m_drives.Drives();
    uint32_t mask = 0;
    for (const DriveInfo& d : present)
        if (d.index >= 0 && d.index < kDriveSlots) mask |= 1u << d.index;

    int found = UsbPass(table);
    found += EsataPass(table, mask);

    for (int i = 0; i < kDriveSlots; ++i)
        if (IsPresent(mask, i) && table.destFilter[i] == 0) table.sourceFilter[i] = 1;

    if (found == 0) return 0;
    SetDefaultDestination(table, present);
    return 1;
}

// Signatures and offsets are not cleared because DiscoverDevices overwrites them next;
// physicalDrive is kept on purpose, so a rediscovery does not lose known numbers.
void DeviceDiscovery::Clear(DriveTable& table) {
    table.defaultDestination.clear();
    table.familyDriveCount.fill(0);
    table.keyDriveCount = 0;
    table.keyDrives.fill(0);
    table.chipFamily.fill(0);
    table.isBackupDrive.fill(0);
    table.destFilter.fill(0);
    table.sourceFilter.fill(0);
}

int DeviceDiscovery::UsbPass(DriveTable& table) {
    int found = 0;
    for (int f = 1; f <= kUsbFamilyCount; ++f) {
        char letters[kLetterBufferSize] = {};
        // An enumeration that claims more letters than the buffer holds is
        // read only as far as the buffer goes.
        const int n =
            std::clamp(m_storage.X507EnumDevice(ChipIdentifier(f), 1, letters, kLetterBufferSize),
                       0, kLetterBufferSize);
        for (int p = 0; p < n; ++p) {
            if (letters[p] < 'A' || letters[p] > 'Z') continue;
            const int L = letters[p] - 'A';
            table.chipFamily[L] = f;
            table.isBackupDrive[L] = 1;
            // The scan starts at the reported letter and only goes up. If E and F share a nonzero
            // signature, a reported E marks indexes 4 and 5 as destinations, but only 4 as a
            // backup drive. A zero signature never groups drives.
            for (int i = L; i < kDriveSlots; ++i) {
                const bool sameDisk = i == L || (table.diskSignature[i] != 0 &&
                                                 table.diskSignature[i] == table.diskSignature[L]);
                if (!sameDisk) continue;
                table.destFilter[i] = 1;
                if (f == CHIP_0402_5627) {
                    // Only five key drives are kept; the readers never look
                    // past keyDriveCount entries, so it holds no more either.
                    table.keyDriveCount = std::min(n, kMaxKeyDrives);
                    if (p < kMaxKeyDrives && table.partitionOffset[i] == kKeyDriveOffset)
                        table.keyDrives[p] = i;
                }
            }
        }
        m_storage.X507CloseDevice();
        // This counts reported letters, not separate disks, and PollSp216 uses it as its number of
        // devices to try.
        table.familyDriveCount[f] = n;
        found += n;
    }
    return found;
}

int DeviceDiscovery::EsataPass(DriveTable& table, uint32_t present) {
    int found = 0;
    for (int j = 0; j < kDriveSlots; ++j) {
        // The destination filter already covers USB disks and further partitions of an eSATA disk
        // found earlier in this loop, so those are not queried again.
        if (!IsPresent(present, j) || table.diskSignature[j] == 0 || table.destFilter[j] != 0)
            continue;
        std::unique_ptr<IVolumeHandle> volume = m_storage.OpenVolume(j);
        if (!volume) continue;
        if (m_storage.QueryBusType(*volume) != kBusAta) continue;

        // No eSATA library on this machine ends this pass only: the USB
        // enclosures found above stay found.
        const VendorLibraries::JmEsata* jm = m_libraries.JMESata();
        if (!jm || !jm->identifyFirmware) break;

        int id = 0;
        int extra = 0;
        const int identified = jm->identifyFirmware(volume->Fd(), 1, &id, &extra);
        // Here a nonzero return means the call succeeded, unlike the pass-through calls, where 0
        // does.
        if (identified != 0 && id == kEsataFirmwareId) {
            table.chipFamily[j] = CHIP_ESATA;
            table.isBackupDrive[j] = 1;
            // The signature was checked to be nonzero above, so this comparison cannot group
            // unsigned disks.
            for (int k = j; k < kDriveSlots; ++k)
                if (table.diskSignature[k] == table.diskSignature[j]) table.destFilter[k] = 1;
            ++found;
        }
    }
    return found;
}

void DeviceDiscovery::SetDefaultDestination(DriveTable& table, const DriveList& present) {
    for (int m = 0; m < kDriveSlots; ++m) {
        if (table.isBackupDrive[m] != 1) continue;
        const auto drive = std::find_if(present.begin(), present.end(),
                                        [m](const DriveInfo& d) { return d.index == m; });
        // A letter the enumeration reported without a mounted drive has no
        // root to propose; the next backup drive's serves.
        if (drive == present.end()) continue;
        table.defaultDestination = paths::Join(drive->root, kDefaultDestinationFolder);
        return;
    }
}

void FetchPhysicalDriveNumbers(DriveTable& table, uint32_t presentDrives, IStorage& storage) {
    // Resetting everything first means a drive that is absent or no backup drive ends at -1, which
    // the button polls take as no disk to open.
    table.physicalDrive.fill(-1);
    for (int i = 0; i < kDriveSlots; ++i)
        if (IsPresent(presentDrives, i) && table.isBackupDrive[i] == 1)
            table.physicalDrive[i] = storage.GetPhysicalDriveNumber(i);
}

}  // namespace pv
