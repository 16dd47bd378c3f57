/*
 * Judges a file by the owner and mode bits of it and its folder; the sentence fragment
 * TrustProblem returns becomes the middle of NotTrustedText's message.
 */
#include "platform/FileTrust.h"

namespace pv {
namespace {

constexpr uint32_t kRoot = 0;
constexpr uint32_t kWritableByGroup = 020;
constexpr uint32_t kWritableByOthers = 002;

bool OwnedByUs(uint32_t uid, uint32_t user) { return uid == user || uid == kRoot; }

std::optional<std::string> WritableByOthers(uint32_t mode) {
    // Tested before the group bit, so mode 0666, which sets both, gives "everybody".
    if (mode & kWritableByOthers) return "everybody";
    if (mode & kWritableByGroup) return "its group";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> TrustProblem(const FileOwnership& file, const FileOwnership& folder,
                                        const std::string& folderPath, uint32_t user) {
    // The file is checked before its folder, and only the first problem found is returned.
    if (!OwnedByUs(file.uid, user))
        return "it belongs to another user (uid " + std::to_string(file.uid) + ")";
    if (const auto who = WritableByOthers(file.mode)) return *who + " may write to it";
    if (!OwnedByUs(folder.uid, user))
        return "its folder " + folderPath + " belongs to another user (uid " +
               std::to_string(folder.uid) + ")";
    // A sticky folder such as /tmp (mode 01777) is refused too: only the write bits count here.
    if (const auto who = WritableByOthers(folder.mode))
        return *who + " may write to its folder " + folderPath;
    return std::nullopt;
}

std::string NotTrustedText(const std::string& what, const std::string& path,
                           const std::string& problem) {
    return "The " + what + " " + path + " is not used: " + problem +
           ", so another user could have put it there or changed it. Keep it in a folder of "
           "your own.";
}

}  // namespace pv
