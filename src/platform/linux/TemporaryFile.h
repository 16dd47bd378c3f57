#pragma once

#include <sys/types.h>

#include <string>

#include "platform/linux/FileCopier.h"

// Files are written unseen and put under their names only when complete.
// Where the filesystem has them, the file being written is unnamed
// (O_TMPFILE) and linked in at the end, so a killed run leaves nothing.
// Elsewhere (FAT-family disks) it has a temporary name in the run's work
// folder (WorkFolder.h) and is held locked by its writer for as long as it
// exists.
namespace pv::linux_platform::copy {

// An unnamed file in dir with mode (less the umask), or none (errno set)
// where the filesystem has no such files.
[[nodiscard]] Fd CreateUnnamed(int dir, mode_t mode = 0600);

// Whether a file created with mode gets exactly that mode: no bits above
// 0777 and none the process's umask takes away.
[[nodiscard]] bool CreatedWithExactly(mode_t mode);

// The mode a new file (folder) gets when nothing says otherwise: 0666
// (0777) less the process's umask.
[[nodiscard]] mode_t DefaultMode(bool folder);

// The error of CreateUnnamed on a filesystem without unnamed files.
[[nodiscard]] bool NoUnnamedFiles(int error);

// A new file under a fresh temporary name in dir, locked by this descriptor.
[[nodiscard]] Fd CreateNamedLocked(int dir, std::string& name);

// Whether files can be written unnamed in the folder dir.
[[nodiscard]] bool HasUnnamedFiles(int dir);

// Gives the unnamed file a name in dir; false (errno EEXIST) when the name is
// taken.
[[nodiscard]] bool LinkIn(int file, int dir, const std::string& name);

// Removes name from dir when it is a temporary whose writer is gone: a
// regular file whose lock can be taken and whose name is drawn from its own
// number. True when name is a temporary (removed or still being written); a
// user's file of such a name is no temporary. (Temporaries of any other name
// are written in a work folder, never among the user's files.)
bool RemoveIfAbandoned(int dir, const std::string& name);

}  // namespace pv::linux_platform::copy
