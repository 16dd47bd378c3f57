/*
 * Turns the text of a mountinfo table into the short list of mounts that count as drives. Parsing
 * works line by line on views into the text; the entries it yields own their strings, so they may
 * outlive it. Selection then takes the parsed entries in table order: it drops those hidden by a
 * later mount, sorts the rest into kinds and keeps one mount for each device number. Table order
 * therefore carries meaning and must survive between the two steps.
 */
#include "platform/linux/MountTable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <set>
#include <utility>

namespace pv::linux_platform {
namespace {

constexpr std::array<std::string_view, 4> kNetworkTypes = {"nfs", "nfs4", "cifs", "smb3"};

// Kernel filesystems that never hold user files, whatever their source says.
constexpr std::array<std::string_view, 24> kPseudoTypes = {
    "proc",        "sysfs",    "devtmpfs",   "devpts",    "tmpfs",   "ramfs",
    "cgroup",      "cgroup2",  "securityfs", "pstore",    "bpf",     "debugfs",
    "tracefs",     "configfs", "fusectl",    "hugetlbfs", "mqueue",  "autofs",
    "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",      "overlay", "selinuxfs"};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Compares whole items between commas, so "ro" is found in "ro,relatime" but not in
// "rw,errors=remount-ro".
bool HasOption(std::string_view options, std::string_view option) {
    while (!options.empty()) {
        const auto comma = options.find(',');
        if (options.substr(0, comma) == option) return true;
        if (comma == std::string_view::npos) break;
        options.remove_prefix(comma + 1);
    }
    return false;
}

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && line[pos] == ' ') ++pos;
        if (pos >= line.size()) break;
        const std::size_t end = std::min(line.find(' ', pos), line.size());
        fields.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return fields;
}

// The number must fill the whole text: from_chars alone would accept "8x" as 8, so the end it
// reached is checked too.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// May leave entry half filled when it returns false; ParseMountInfo then throws that entry away.
bool ParseLine(std::string_view line, MountEntry& entry) {
    const auto fields = SplitFields(line);
    // Six fixed fields, optional ones, the separator, then three more.
    const auto separator = std::find(fields.begin() + std::min<std::size_t>(6, fields.size()),
                                     fields.end(), std::string_view("-"));
    // The separator is looked for from the seventh field on, as the optional fields before it vary
    // in number. "25 1 8:2 / / rw - ext4 /dev/sda2 rw" is the shortest form: ten fields, with the
    // separator and three more making the four required at the end.
    if (fields.size() < 10 || separator == fields.end() || fields.end() - separator < 4)
        return false;
    const std::string_view device = fields[2];
    const auto colon = device.find(':');
    if (colon == std::string_view::npos) return false;
    if (!ParseNumber(fields[0], entry.mountId) || !ParseNumber(fields[1], entry.parentId) ||
        !ParseNumber(device.substr(0, colon), entry.major) ||
        !ParseNumber(device.substr(colon + 1), entry.minor))
        return false;
    // Unescaped only after the split, since a decoded blank would otherwise cut a folder name in
    // two.
    entry.root = Unescape(fields[3]);
    entry.mountPoint = Unescape(fields[4]);
    entry.options = std::string(fields[5]);
    entry.fsType = Unescape(separator[1]);
    entry.source = Unescape(separator[2]);
    entry.superOptions = std::string(separator[3]);
    return !entry.mountPoint.empty() && entry.mountPoint.front() == '/';
}

bool IsBlockSource(const MountEntry& m) {
    return m.source.starts_with("/dev/") && !Contains(kPseudoTypes, m.fsType);
}

// A mount of a subfolder: a bind mount, never a volume's root. Btrfs mounts
// its subvolumes this way, and those are volumes of their own.
bool IsSubfolderMount(const MountEntry& m) { return m.root != "/" && m.fsType != "btrfs"; }

// The order of the tests matters. '/' counts whatever its type or source, and network types are
// settled before the block test, which their "server:/export" sources would fail. Nothing is
// returned for a mount that is no drive.
std::optional<DriveKind> KindOf(const MountEntry& m) {
    if (m.mountPoint == "/") return DriveKind::Root;
    if (IsNetworkFilesystem(m.fsType)) return DriveKind::Network;
    if (!IsBlockSource(m) || IsSubfolderMount(m)) return std::nullopt;
    if (m.fsType == "squashfs" && HasOption(m.options, "ro")) return std::nullopt;
    return DriveKind::Block;
}

}  // namespace

// Blanks, tabs, newlines and backslashes appear as "\040", "\011", "\012", "\134".
std::string Unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // An escape needs three octal digits within the field; other backslashes are copied as
        // they are. "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. Decoding goes over the text
        // once, so a backslash that came from "\134" does not start another escape.
        if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) &&
            IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
            out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

bool IsNetworkFilesystem(std::string_view fsType) { return Contains(kNetworkTypes, fsType); }

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
    std::vector<MountEntry> entries;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        MountEntry entry;
        if (ParseLine(line, entry)) entries.push_back(std::move(entry));
        // The last line may lack its newline and has been parsed by now.
        if (newline == std::string_view::npos) break;
        text.remove_prefix(newline + 1);
    }
    return entries;
}

std::vector<DriveMount> SelectDriveMounts(const std::vector<MountEntry>& mounts) {
    // A later mount on the same folder hides the earlier one.
    std::vector<const MountEntry*> visible;
    // The pointers lead into mounts, which outlives them; the drives get copies of the entries.
    for (const MountEntry& m : mounts) {
        std::erase_if(visible, [&](const MountEntry* v) { return v->mountPoint == m.mountPoint; });
        visible.push_back(&m);
    }
    std::vector<DriveMount> drives;
    std::set<std::pair<unsigned, unsigned>> listed;
    // '/' goes first so that it claims its device number: with 8:2 mounted on both /home and '/',
    // only '/' is listed, even if /home stands earlier in the table.
    for (const MountEntry* m : visible) {
        if (m->mountPoint != "/") continue;
        drives.push_back({*m, DriveKind::Root});
        listed.insert({m->major, m->minor});
    }
    for (const MountEntry* m : visible) {
        const auto kind = KindOf(*m);
        if (!kind || *kind == DriveKind::Root) continue;
        // The number is claimed only after KindOf accepted the mount, so a rejected one, such as a
        // bind mount, does not keep out a later proper mount of the same filesystem.
        if (!listed.insert({m->major, m->minor}).second) continue;
        drives.push_back({*m, *kind});
    }
    return drives;
}

}  // namespace pv::linux_platform
