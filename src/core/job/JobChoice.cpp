/*
 * Checks a job's target and sources and words each refusal as a complete sentence for the user.
 * The checks stop at the first problem they meet and return nothing when they find none.
 * CheckJobPaths and CheckJobChoice work on the path strings alone, while CheckLinkedItems and
 * CheckTypedJob also ask the file system. CheckTypedJob compares paths as text, so its answer
 * holds only for clean full paths, the kind CheckJobPaths lets through.
 */
#include "core/job/JobChoice.h"

#include "core/job/SharedBackupFolders.h"
#include "platform/Paths.h"

namespace pv {
namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Why a full path is not clean, as the end of a sentence about it.
std::optional<std::string> UncleanProblem(const std::string& path) {
    // No value means the path is clean; an empty string is a finding too, the gap in "//", and
    // gets its own wording because quoting it would show nothing.
    const auto name = paths::UncleanName(path);
    if (!name) return std::nullopt;
    const std::string what =
        name->empty() ? "an empty name (\"//\")" : "a " + Quoted(*name) + " name";
    return " is not a clean full path: it has " + what +
           ". Give the folder's own path, without \".\", \"..\" or \"//\".";
}

// Whether path is folder or lies below it, name by name.
bool IsInside(const std::string& path, const std::string& folder) {
    // The separator at the end stops "/data/Docs2" from counting as inside "/data/Docs", since
    // "/data/Docs2/" does not begin with "/data/Docs/". A path equal to the folder counts as
    // inside.
    const std::string outer = paths::WithTrailingSeparator(folder);
    return paths::WithTrailingSeparator(path).compare(0, outer.size(), outer) == 0;
}

}  // namespace

std::optional<std::string> CheckJobPaths(const std::string& target,
                                         const std::vector<std::string>& sources) {
    if (target.empty())
        return "The target is empty. A job needs the full path of the folder to back up into.";
    if (!paths::IsFullPath(target))
        return "The target " + Quoted(target) +
               " is not a full path. A job needs the full path of the folder to back up into, "
               "beginning with \"/\".";
    if (const auto problem = UncleanProblem(target))
        return "The target " + Quoted(target) + *problem;
    for (const std::string& source : sources) {
        if (!paths::IsFullPath(source))
            return "The source " + Quoted(source) +
                   " is not a full path. Sources are given by their full paths, beginning with "
                   "\"/\".";
        if (const auto problem = UncleanProblem(source))
            return "The source " + Quoted(source) + *problem;
    }
    return std::nullopt;
}

std::optional<std::string> CheckJobChoice(const std::string& target,
                                          const std::vector<std::string>& sources) {
    // Paths come first, so the grouping below only sees sources that are clean full paths.
    if (auto problem = CheckJobPaths(target, sources)) return problem;
    const SharedFolderGroups groups = FindSharedBackupFolders(sources);
    if (groups.empty()) return std::nullopt;
    // Only the first group is named; a further clash shows up at the next check, once this one is
    // resolved.
    const auto& group = groups.front();
    return NameItems(sources, group) + " would be backed up into one folder of the target, " +
           Quoted(SharedFolderName(sources, group)) + ". Keep only one of them in the job.";
}

std::optional<std::string> CheckLinkedItems(IFileSystem& files,
                                            const std::vector<std::string>& sources) {
    for (const std::string& source : sources) {
        const auto entry = files.Lookup(source);
        // A source that is missing passes here; CheckTypedJob is the check that reports it.
        if (!entry || entry->kind != EntryKind::Symlink) continue;
        if (const auto folder = files.FolderBehindLink(source))
            return "The source " + Quoted(source) + " is a link to the folder " + Quoted(*folder) +
                   ". Links are not followed; give that folder instead.";
    }
    return std::nullopt;
}

std::optional<std::string> CheckTypedJob(IFileSystem& files, const std::string& target,
                                         const std::vector<std::string>& sources) {
    // Every source is looked up before the target is compared with any, so a missing source is
    // named first.
    for (const std::string& source : sources) {
        if (!files.Lookup(source))
            return "The source " + Quoted(source) + " does not exist. Give the folders to back up.";
    }
    for (const std::string& source : sources) {
        if (IsInside(target, source))
            return "The target " + Quoted(target) + " lies inside the source " + Quoted(source) +
                   ". Back up into a folder outside the folders to back up.";
    }
    return std::nullopt;
}

}  // namespace pv
