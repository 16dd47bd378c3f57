#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace pv {

// What makes a job that the window's Save or `pressvault-cli job write` is
// given unfit to be saved.
enum class JobChoiceFault {
    EmptyTarget,
    RelativeTarget,
    RelativeSource,
    SharedBackupFolder,  // two items would be backed up into one folder
};

struct JobChoiceProblem {
    JobChoiceFault fault;
    std::size_t source = 0;  // the first source concerned, 0-based
    std::string text;        // a full sentence naming what is wrong
};

// The first problem of a job chosen by a person; nothing when it may be
// saved. A relative path would be taken from whatever folder a run happens
// to start in, and items sharing a backup folder would be merged into it and,
// in Synchronize style, copied into each other.
[[nodiscard]] std::optional<JobChoiceProblem> CheckJobChoice(
    const std::string& target, const std::vector<std::string>& sources);

}  // namespace pv
