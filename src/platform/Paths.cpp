/*
 * Works on the text of paths alone and never asks the filesystem, so a path need not exist and
 * links are not resolved. Questions about drives are answered from the caller's drive list, where
 * the longest matching root wins. Returned views point into the caller's text and last only as
 * long as it does.
 */
#include "platform/Paths.h"

namespace pv::paths {

std::string Join(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (out.empty() || out.back() != kSeparator) out += kSeparator;
    out += name;
    return out;
}

std::string_view LastName(std::string_view path) {
    const auto pos = path.find_last_of(kSeparator);
    return pos == std::string_view::npos ? path : path.substr(pos + 1);
}

bool IsFullPath(std::string_view path) { return path.starts_with(kSeparator); }

std::optional<std::string> UncleanName(std::string_view path) {
    if (path.starts_with(kSeparator)) path.remove_prefix(1);
    if (path.empty()) return std::nullopt;  // "/"
    if (path.ends_with(kSeparator)) path.remove_suffix(1);
    // SplitNames drops an empty name at the end, so a second trailing separator must be caught
    // here: "/a//" is "a/" by now and gives "".
    if (path.empty() || path.ends_with(kSeparator)) return std::string();
    for (const std::string_view name : SplitNames(path))
        if (name.empty() || name == "." || name == "..") return std::string(name);
    return std::nullopt;
}

std::string WithoutTrailingSeparator(std::string_view path) {
    while (path.size() > 1 && path.back() == kSeparator) path.remove_suffix(1);
    return std::string(path);
}

bool StartsWithRoot(std::string_view path, std::string_view root) {
    // Every text begins with the empty one, so a drive without a root would otherwise claim every
    // path.
    if (root.empty()) return false;
    if (path.starts_with(root)) return true;
    // "/media/e" belongs to the drive whose root is "/media/e/".
    return root.size() > 1 && path.size() + 1 == root.size() && root.starts_with(path);
}

std::optional<DriveInfo> DriveOf(std::string_view path, const DriveList& drives) {
    const DriveInfo* best = nullptr;
    for (const DriveInfo& d : drives) {
        // With the roots "/" and "/media/e/", "/media/e/Docs" matches both and the longer one
        // wins; of equal roots the first is kept.
        if (StartsWithRoot(path, d.root) && (!best || d.root.size() > best->root.size())) best = &d;
    }
    if (!best) return std::nullopt;
    return *best;
}

std::string DriveRoot(std::string_view path, const DriveList& drives) {
    auto d = DriveOf(path, drives);
    return d ? d->root : std::string();
}

bool IsDriveRoot(std::string_view path, const DriveList& drives) {
    if (path.empty()) return false;
    const std::string folder = WithoutTrailingSeparator(path);
    for (const DriveInfo& d : drives) {
        if (WithoutTrailingSeparator(d.root) == folder) return true;
    }
    return false;
}

std::string ParentFolder(std::string_view path, const DriveList& drives) {
    const std::string folder = WithoutTrailingSeparator(path);
    const auto pos = folder.find_last_of(kSeparator);
    if (pos == std::string::npos) return std::string();
    std::string parent = folder.substr(0, pos);
    // Both "/media" and "/" leave nothing before the separator and give "/", so a loop that climbs
    // by parents must stop there itself.
    if (parent.empty()) return std::string(1, kSeparator);
    const std::string withSep = parent + kSeparator;
    if (IsDriveRoot(withSep, drives)) return withSep;
    return parent;
}

bool IsDirectlyBelowDriveRoot(std::string_view path, const DriveList& drives) {
    // The parent of "/" is "/" again, so as a drive root it would otherwise count as lying below
    // itself.
    if (IsDriveRoot(path, drives)) return false;
    const std::string root = DriveRoot(path, drives);
    return !root.empty() && ParentFolder(path, drives) == root;
}

bool IsWithin(std::string_view path, std::string_view folder) {
    const std::string inner = WithoutTrailingSeparator(path);
    const std::string outer = WithoutTrailingSeparator(folder);
    if (!inner.starts_with(outer)) return false;
    // "/" keeps its separator, so the check below would look at the first letter of a name
    // instead.
    if (outer == "/") return true;
    // For "/a/bc" and "/a/b" the character at index 4 is 'c', so the path is not within the
    // folder.
    return inner.size() == outer.size() || inner[outer.size()] == kSeparator;
}

bool HasRootForm(std::string_view path) { return !path.empty() && path.back() == kSeparator; }

std::string WithTrailingSeparator(std::string_view path) {
    if (path.empty()) return std::string();
    // Stripping first reduces "/media/e//" to one separator; "/" comes back with its own, hence
    // the check before adding.
    std::string out = WithoutTrailingSeparator(path);
    if (out.empty() || out.back() != kSeparator) out += kSeparator;
    return out;
}

std::vector<std::string_view> SplitNames(std::string_view relative) {
    std::vector<std::string_view> names;
    while (!relative.empty()) {
        const auto pos = relative.find(kSeparator);
        names.push_back(relative.substr(0, pos));
        if (pos == std::string_view::npos) break;
        relative.remove_prefix(pos + 1);
    }
    return names;
}

}  // namespace pv::paths
