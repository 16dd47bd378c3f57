#pragma once

#include <QString>

namespace pv {

// The record every tree item carries; the item owns it and frees it with
// itself.
struct CFileItemInfo {
    // A drive's root ("/media/e/"), a folder's path without a trailing '/'
    // ("/media/e/Photos"), or empty for the computer item.
    QString path;
    // The name the item was listed under: the root for a drive, the folder's
    // own name for a folder, "Computer" for the computer item.
    QString name;
    // The path's bytes on the disk are UTF-8, so path holds them exactly.
    // Otherwise path shows them with replacement characters and names no
    // folder at all; nothing may be saved under it.
    bool pathIsUtf8 = true;
};

}  // namespace pv
