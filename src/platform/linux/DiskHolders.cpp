/*
 * Walks a proc tree for processes that keep a disk busy. The links of each numbered entry are read
 * and compared as text with the given folders, and the first match gives that process's one
 * holder. A link that cannot be read, for want of rights or because the process ended meanwhile,
 * counts as no match, so the result is what could be seen during the walk.
 */
#include "platform/linux/DiskHolders.h"

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/Paths.h"

namespace pv::linux_platform {
namespace {

std::optional<std::string> LinkTarget(const std::string& link) {
    char buffer[4096];
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
    // readlink cuts a long target short without an error, so a completely filled buffer counts as
    // unreadable rather than as a shortened path.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
}

bool AtOrBelow(const std::string& path, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        const std::string root = paths::WithoutTrailingSeparator(folder);
        // The added separator lets /media/usb match /media/usb/x but not /media/usb2.
        if (root != "/" && (path == root || path.starts_with(root + paths::kSeparator)))
            return true;
    }
    return false;
}

std::string CommandName(const std::string& process) {
    std::string name;
    if (FILE* f = std::fopen((process + "/comm").c_str(), "r")) {
        char buffer[64] = {};
        // When the process has ended by now the name stays empty, and the holder is still listed.
        if (std::fgets(buffer, sizeof buffer, f)) name = buffer;
        std::fclose(f);
    }
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

// The first path of the process at or below the folders: its working folder,
// its program, then its open descriptors.
std::optional<std::string> HeldPath(const std::string& process,
                                    const std::vector<std::string>& folders) {
    for (const char* link : {"/cwd", "/exe"})
        if (const auto target = LinkTarget(process + link); target && AtOrBelow(*target, folders))
            return target;
    DIR* fds = opendir((process + "/fd").c_str());
    if (!fds) return std::nullopt;
    std::optional<std::string> held;
    while (const dirent* entry = readdir(fds)) {
        if (entry->d_name[0] == '.') continue;
        // Descriptors without a path, such as pipe:[123], give text that matches no mount point.
        const auto target = LinkTarget(process + "/fd/" + entry->d_name);
        if (target && AtOrBelow(*target, folders)) {
            held = target;
            break;
        }
    }
    closedir(fds);
    return held;
}

}  // namespace

std::vector<DiskHolder> FindDiskHolders(const std::vector<std::string>& folders,
                                        const std::string& procRoot) {
    std::vector<DiskHolder> holders;
    if (folders.empty()) return holders;
    DIR* proc = opendir(procRoot.c_str());
    if (!proc) return holders;
    while (const dirent* entry = readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
        const std::string process = procRoot + "/" + entry->d_name;
        if (const auto held = HeldPath(process, folders))
            holders.push_back({std::atoi(entry->d_name), CommandName(process), *held});
    }
    closedir(proc);
    return holders;
}

}  // namespace pv::linux_platform
