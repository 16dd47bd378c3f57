#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DriveInfo.h"

// Every path rule of the program lives here. Paths are native Linux paths in
// UTF-8. A drive root ends in '/'; any other folder path has no trailing '/'.
namespace pv::paths {

inline constexpr char kSeparator = '/';

// folder + '/' + name, without doubling the separator when folder already
// ends in one (a drive root).
std::string Join(std::string_view folder, std::string_view name);

// The part after the last separator ("Docs" for "/media/e/Docs").
std::string_view LastName(std::string_view path);

// path begins at the root of the filesystem; a relative path would be taken
// from whatever folder the program happens to run in.
bool IsFullPath(std::string_view path);

// The first name of a full path that a clean path never has: "." or "..",
// or "" for an empty name between two separators ("//"). One trailing
// separator (a drive root) is clean. Nothing when the path is clean.
std::optional<std::string> UncleanName(std::string_view path);

// A folder path without its trailing separator; "/" stays "/".
std::string WithoutTrailingSeparator(std::string_view path);

// The drive whose root is the longest prefix of path (a path equal to a root
// without its trailing '/' belongs to that drive too).
std::optional<DriveInfo> DriveOf(std::string_view path, const DriveList& drives);

// The root of the drive that holds path, or "" when no drive holds it.
std::string DriveRoot(std::string_view path, const DriveList& drives);

// path names a drive root exactly ("/media/e/" or "/media/e").
bool IsDriveRoot(std::string_view path, const DriveList& drives);

// The folder that contains path: the part before its last separator, and for
// a path directly below a drive root the root itself, with its '/'.
std::string ParentFolder(std::string_view path, const DriveList& drives);

// path lies directly below the root of its drive ("/media/e/Docs").
bool IsDirectlyBelowDriveRoot(std::string_view path, const DriveList& drives);

// True when every character of a drive root that prefixes path matches; used
// where a drive root must be compared with another path's beginning.
bool StartsWithRoot(std::string_view path, std::string_view root);

// path is folder or lies below it, by whole names ("/a/bc" is not within
// "/a/b"); a trailing '/' on either does not count.
bool IsWithin(std::string_view path, std::string_view folder);

// path has the form of a drive root: it ends in '/'. Folder paths never do,
// so this needs no drive list (the folder tree's test for a drive item).
bool HasRootForm(std::string_view path);

// path with exactly one trailing '/' ("/media/e" gives "/media/e/").
std::string WithTrailingSeparator(std::string_view path);

// The names of a relative path in order ("Docs/2024" gives "Docs", "2024");
// a trailing '/' adds no name, an empty path gives none, and an empty name
// between two separators is kept so that callers can refuse it.
std::vector<std::string_view> SplitNames(std::string_view relative);

}  // namespace pv::paths
