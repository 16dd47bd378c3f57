#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pv {

// Who may change a file or the folder that holds it, as stat gives it.
struct FileOwnership {
    uint32_t uid = 0;
    uint32_t mode = 0;  // st_mode
};

// Whether a file may decide what the program does with the user's files (the
// settings file that names the install folder, the job file, the marker
// file): it belongs to the user who runs the program or to root, and neither
// it nor the folder that holds it may be written to by anybody else (a group
// or everybody, or another owner of the folder). The reason it may not, as
// the end of a sentence about the file ("belongs to another user (uid
// 1001)"); nothing when it may.
[[nodiscard]] std::optional<std::string> TrustProblem(const FileOwnership& file,
                                                      const FileOwnership& folder,
                                                      const std::string& folderPath, uint32_t user);

// "The job file /tmp/path.txt is not used: ..." for the user.
[[nodiscard]] std::string NotTrustedText(const std::string& what, const std::string& path,
                                         const std::string& problem);

}  // namespace pv
