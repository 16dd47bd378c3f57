/*
 * Answers the window's device, job and marker calls with fixed results: discovery finds no drive,
 * polls and device events change nothing, SaveJob reports NotCreated without writing, and
 * LoadMarkerStyle leaves the selector as it was. Only MessageSpecOf does a real lookup, in a
 * constant table.
 */
#include "gui/app/AppPieces.h"

// FIXME: stand-ins until the device logic, the job file and the marker file
// land; then these forward to them.

namespace pv::app {

DeviceLogic::DeviceLogic(BackupSession& session, IDeviceHost& host)
    : m_session(session), m_host(host) {}
DeviceLogic::~DeviceLogic() = default;

int DeviceLogic::DiscoverDevices() { return 0; }
void DeviceLogic::PollAllDevices(int) {}
void DeviceLogic::OnDeviceChange(DeviceEvent) {}
// Null, so a caller has to test the result before using it.
IButtonPoller* DeviceLogic::Poller() { return nullptr; }

const MessageSpec& MessageSpecOf(MessageKey key) {
    // Static, so the returned reference stays valid after the call.
    static const MessageSpec specs[] = {
        {"MSG_NO_SELSECT", "Please selsect at least one source item.", "No Select item",
         MessageIcon::Exclamation},
        {"MSG_CANNOT_SAVE", "The path can't be saved!", "Save Fail", MessageIcon::Exclamation},
        {"MSG_PATH_LOST", "", "No Path File", MessageIcon::Exclamation},
        {"MSG_KEY_LOST", "Please check your Key!", "Key Lost", MessageIcon::Exclamation},
        {"MSG_DIFF_VOL", "", "Different Volume", MessageIcon::Exclamation},
        {"MSG_DIR_EXIST", "The folder name has already exists!", "Error Naming File",
         MessageIcon::Exclamation},
        {"MSG_MKDIR_FAIL", "", "Bulid Folder Fail", MessageIcon::Exclamation},
        {"MSG_OVER_100", "The chosen items must less than 100", "Too Much Items",
         MessageIcon::Exclamation},
        {"MSG_COPY_FAIL", "", "Copy Fail", MessageIcon::Exclamation},
        {"MSG_COPY_OVER", "Copy complete!", "Information", MessageIcon::Information},
        {"MSG_NO_D_DIR", "All the files will copy to", "No choice destined folder",
         MessageIcon::Information},
    };
    // The key's number is the row's index: value 3 gives MSG_KEY_LOST. Rows must keep the order of
    // MessageKey, as one inserted midway would shift every later message.
    return specs[static_cast<int>(key)];
}

WriteJobResult SaveJob(const std::string&, const std::string&, const std::vector<std::string>&) {
    return WriteJobResult::NotCreated;
}

void LoadMarkerStyle(const std::string&, IDriveSource&, IStyleSelector&) {}

}  // namespace pv::app
