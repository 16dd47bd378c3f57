#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/IFolderBrowser.h"

namespace pv {

class CTreeFileCtrl;

// One change watcher of a tree: the drive it watches and the position under
// which its reports reach the tree. The tree owns the record; deleting it
// stops the watcher and waits for its thread.
struct CMonitorThreadInfo {
    std::string path;  // the watched drive root, always ending in '/'
    std::unique_ptr<IFolderWatcher> thread;
    CTreeFileCtrl* owner = nullptr;
    // The record's position in the owner's m_monitors, sent with each report;
    // -1 until the record is added. Read by the watcher's thread.
    std::atomic<int> index{-1};
    // Names the record for as long as the tree runs, unlike index, which
    // moves when an earlier record goes; reports and the end of the watcher
    // find their record by it.
    uint64_t serial = 0;
};

}  // namespace pv
