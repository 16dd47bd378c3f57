/*
 * Ejects the disk that holds a path and words the outcome for the user. EjectBackupDisk turns the
 * request down while a run is in progress or when the machine has no ejector; otherwise it flushes
 * the files and hands the ejector's result to DescribeEject, which picks text, icon and ejected
 * flag by status.
 */
#include "core/devices/BackupDiskEject.h"

#include <cstddef>

namespace pv {
namespace {

constexpr std::size_t kHoldersNamed = 3;

std::string DiskName(const EjectResult& result) {
    return result.disk.empty() ? "The backup disk" : "The backup disk (" + result.disk + ")";
}

// "gedit (process 4121) is using /media/u/E/notes.txt; ..."
std::string HoldersText(const std::vector<DiskHolder>& holders) {
    std::string text;
    for (std::size_t i = 0; i < holders.size() && i < kHoldersNamed; ++i) {
        if (i > 0) text += "; ";
        const DiskHolder& h = holders[i];
        text += (h.program.empty() ? "a program" : h.program) + " (process " +
                std::to_string(h.pid) + ") is using " + h.path;
    }
    // With five holders the loop names three and this adds "; and 2 more". The comparison also
    // keeps the unsigned subtraction from wrapping.
    if (holders.size() > kHoldersNamed)
        text += "; and " + std::to_string(holders.size() - kHoldersNamed) + " more";
    return text;
}

// Named holders win over the detail text, which appears only when the holder list is empty; with
// neither, the sentence stands without a cause.
std::string BusyText(const EjectResult& result) {
    std::string text = DiskName(result) + " cannot be ejected while files on it are open";
    if (!result.holders.empty())
        text += ": " + HoldersText(result.holders);
    else if (!result.detail.empty())
        text += " (" + result.detail + ")";
    return text + ". Close them and eject it again.";
}

}  // namespace

// Only Ejected and Unmounted set the ejected flag and the information icon; the other statuses
// keep the defaults of EjectMessage and change just the text.
EjectMessage DescribeEject(const EjectResult& result, const std::string& path) {
    EjectMessage message;
    switch (result.status) {
        case EjectStatus::Ejected:
            message.ejected = true;
            message.icon = MessageIcon::Information;
            message.text = DiskName(result) + " is ejected and can be unplugged now.";
            break;
        case EjectStatus::Unmounted:
            // Unmounted counts as ejected although the power stayed on, because the disk can be
            // unplugged either way.
            message.ejected = true;
            message.icon = MessageIcon::Information;
            message.text =
                DiskName(result) +
                " is unmounted and can be unplugged now; it was not powered off: " + result.detail +
                ".";
            break;
        case EjectStatus::Busy:
            message.text = BusyText(result);
            break;
        case EjectStatus::NotAvailable:
            message.text = "Ejecting disks is not available here: udisks2 does not answer";
            if (!result.detail.empty()) message.text += " (" + result.detail + ")";
            message.text += ".";
            break;
        case EjectStatus::NotFound:
            message.text = "No disk that can be ejected holds " + path + ".";
            break;
        case EjectStatus::Failed:
            message.text = DiskName(result) + " could not be ejected: " +
                           (result.detail.empty() ? "no reason given" : result.detail) + ".";
            break;
    }
    return message;
}

EjectMessage EjectBackupDisk(IMachine& machine, const RunState& run, const std::string& path) {
    // Any value but zero counts as a running backup. This comes first, so a refused request
    // neither flushes nor ejects.
    if (run.runInProgress.load(std::memory_order_acquire) != 0)
        return {false, "A backup is running. The disk can be ejected when it has ended.",
                MessageIcon::Exclamation};
    IDiskEjector* ejector = machine.Ejector();
    if (!ejector)
        return {false, "Ejecting disks is not available on this machine.",
                MessageIcon::Exclamation};
    // What the disk still holds in memory goes to it before anything else.
    machine.Files().Flush(path);
    return DescribeEject(ejector->Eject(path), path);
}

}  // namespace pv
