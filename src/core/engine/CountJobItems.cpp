// The counting pass reads the job file, so it lives apart from the copying.
#include "core/engine/CopyEngine.h"
#include "core/job/JobFile.h"
#include "platform/Paths.h"

namespace pv {

int CopyEngine::CountJobItems(const JobFileReader& job, uint64_t offset, int count,
                              JobItemCounts& counts) {
    m_run.entryCount = 0;
    m_run.totalBytes = 0;
    m_run.dataBytes = 0;
    counts = {};
    m_measuredEntries = 0;
    for (int i = 1; i <= count; ++i) {
        // A stop asked for while a large tree is measured ends the pass.
        if (!Going()) return 0;
        const auto item = ReadJobItem(job, offset, i);
        if (!item) return 0;
        // Measured the way it will be copied: from its folder, opened once.
        m_files.OpenSource(paths::ParentFolder(item->path, m_drives));
        if (MeasureFolder(item->path))
            ++counts.foldersFound;
        else
            ++counts.otherItems;
        offset = item->nextOffset;
    }
    m_run.entryCount = m_measuredEntries;
    return 1;
}

}  // namespace pv
