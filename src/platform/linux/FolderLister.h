#pragma once

#include <string>

#include "platform/IFolderBrowser.h"

namespace pv::linux_platform {

// The listing's types are the platform layer's, so that the folder tree
// reads a listing of either machine.
using pv::FolderEntry;
using pv::FolderEntryKind;
using pv::FolderVisitor;

// Calls visit for every entry of folder except "." and "..", in directory
// order. False when the folder cannot be opened or is itself a link (a
// trailing '/' still follows one, as for a drive root).
bool ListFolder(const std::string& folder, const FolderVisitor& visit);

}  // namespace pv::linux_platform
