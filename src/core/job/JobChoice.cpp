#include "core/job/JobChoice.h"

#include "core/job/SharedBackupFolders.h"
#include "platform/Paths.h"

namespace pv {
namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::optional<JobChoiceProblem> CheckJobChoice(const std::string& target,
                                               const std::vector<std::string>& sources) {
    if (target.empty())
        return JobChoiceProblem{JobChoiceFault::EmptyTarget, 0,
                                "The target is empty. A job needs the full path of the folder "
                                "to back up into."};
    if (!paths::IsFullPath(target))
        return JobChoiceProblem{JobChoiceFault::RelativeTarget, 0,
                                "The target " + Quoted(target) +
                                    " is not a full path. A job needs the full path of the folder "
                                    "to back up into, beginning with \"/\"."};
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (paths::IsFullPath(sources[i])) continue;
        return JobChoiceProblem{JobChoiceFault::RelativeSource, i,
                                "The source " + Quoted(sources[i]) +
                                    " is not a full path. Sources are given by their full paths, "
                                    "beginning with \"/\"."};
    }
    const SharedFolderGroups groups = FindSharedBackupFolders(sources);
    if (!groups.empty()) {
        const auto& group = groups.front();
        return JobChoiceProblem{
            JobChoiceFault::SharedBackupFolder, group.front(),
            NameItems(sources, group) + " would be backed up into one folder of the target, " +
                Quoted(SharedFolderName(sources, group)) + ". Keep only one of them in the job."};
    }
    return std::nullopt;
}

}  // namespace pv
