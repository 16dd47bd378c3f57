/*
 * Words a run's progress as one status line: WhatHappens picks the sentence for the stage, and
 * RunStatusText puts the notice of a refused close before it.
 */
#include "core/job/RunStatusText.h"

#include "core/job/LastBackupText.h"
#include "core/texts/HumanSize.h"

namespace pv {
namespace {

std::string Figures(const RunProgress& progress) {
    return Counted(progress.files, "file", "files") + ", " + HumanSize(progress.bytes);
}

std::string WhatHappens(const RunProgress& progress) {
    // Tested before the item, which may still be set once everything is copied. Further down, a
    // missing style reads as "Copying".
    if (progress.copied) return "Copied " + Figures(progress) + "; the progress bar finishes";
    if (progress.item.empty()) return "Getting ready to back up";
    const char* doing = progress.style == BackupStyle::Sync ? "Synchronizing " : "Copying ";
    return doing + progress.item + ": " + Figures(progress) + " so far";
}

}  // namespace

std::string RunStatusText(const RunProgress& progress) {
    const std::string text = WhatHappens(progress);
    return progress.closeRefused ? "The window stays until the backup ends. " + text : text;
}

}  // namespace pv
