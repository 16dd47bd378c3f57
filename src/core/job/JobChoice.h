#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/IFileSystem.h"

namespace pv {

// Why a job that the window's Save or `pressvault-cli job write` is given
// may not be saved, as a full sentence naming what is wrong; nothing when it
// may. Refused are an empty target, a relative target or source, which a run
// would take from whatever folder it happens to start in, a path with a ".",
// ".." or empty name (the backup of "Docs/." would be the target itself), and
// two items that would share one backup folder: they would be merged into it
// and, in Synchronize style, copied into each other. A run refuses a job file
// holding such a job too.
[[nodiscard]] std::optional<std::string> CheckJobChoice(const std::string& target,
                                                        const std::vector<std::string>& sources);

// The part of CheckJobChoice that a run holds every job file to, whoever
// wrote it: a target and sources that are clean full paths.
[[nodiscard]] std::optional<std::string> CheckJobPaths(const std::string& target,
                                                       const std::vector<std::string>& sources);

// A source that is a link to a folder: the run never follows links, so it
// would back up the link and nothing of the folder. The sentence names the
// folder the link leads to.
[[nodiscard]] std::optional<std::string> CheckLinkedItems(IFileSystem& files,
                                                          const std::vector<std::string>& sources);

// What a job typed on a command line is checked for besides, since its paths
// come from the user's typing and not from the window's trees: every source
// exists, and the target lies inside no source (each backup would hold the
// one before). The same kind of sentence as CheckJobChoice gives.
[[nodiscard]] std::optional<std::string> CheckTypedJob(IFileSystem& files,
                                                       const std::string& target,
                                                       const std::vector<std::string>& sources);

}  // namespace pv
