#include "core/engine/TimeGranularityProbe.h"

namespace pv {

std::optional<TimeGranularity> ProbeTimeGranularity(IFileSystem& files, const std::string& folder) {
    const FileTime written = TimeGranularity::kProbeTime;
    if (!files.SetLastWriteTime(folder, written)) return std::nullopt;
    const auto kept = files.Lookup(folder);
    if (!kept || kept->kind != EntryKind::Folder) return std::nullopt;
    return TimeGranularity::FromProbe(written, kept->mtime);
}

}  // namespace pv
