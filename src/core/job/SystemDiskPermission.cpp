/*
 * Keeps the permission for the system disk as the whole content of one small file, the target's
 * path and a line feed, so that granting replaces the earlier target, withdrawing removes the file
 * and asking is a comparison of bytes.
 */
#include "core/job/SystemDiskPermission.h"

#include <unistd.h>

#include <cerrno>

#include "core/job/SmallFile.h"
#include "platform/Paths.h"

namespace pv {
namespace {

// A path is at most a few hundred bytes; anything longer is no permission.
constexpr std::size_t kMostBytes = 4096;

}  // namespace

std::string SystemDiskFilePath(const std::string& installFolder) {
    return paths::Join(installFolder, kSystemDiskFileName);
}

bool AllowSystemDiskFor(const std::string& installFolder, const std::string& target) {
    const std::string line = target + "\n";
    return small_file::Replace(SystemDiskFilePath(installFolder),
                               std::vector<uint8_t>(line.begin(), line.end())) ==
           small_file::ReplaceResult::Replaced;
}

bool WithdrawSystemDisk(const std::string& installFolder) {
    // A file that is already gone counts as withdrawn, so a second call succeeds too.
    return ::unlink(SystemDiskFilePath(installFolder).c_str()) == 0 || errno == ENOENT;
}

SystemDisk SystemDiskFor(const std::string& installFolder, const std::string& target) {
    const auto file = small_file::ReadOnlyFile::OpenTrusted(SystemDiskFilePath(installFolder)).file;
    if (!file) return SystemDisk::Refused;
    // One byte beyond the limit is asked for, so that a longer file shows itself with 4097 bytes
    // and is refused instead of being compared in part.
    const auto bytes = file->ReadAt(0, kMostBytes + 1);
    if (!bytes || bytes->size() > kMostBytes) return SystemDisk::Refused;
    const std::string text(bytes->begin(), bytes->end());
    return text == target + "\n" ? SystemDisk::Allowed : SystemDisk::Refused;
}

}  // namespace pv
