#pragma once

#include <QFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QVector>

#include "platform/DriveInfo.h"

namespace pv {

// The icons both trees draw from, taken once from the desktop's icon theme
// and addressed by index like an image list.
class CSystemImageList {
  public:
    enum Index : int {
        kFile = 0,  // also what a path that cannot be read gets
        kFolder,
        kFolderOpen,
        kDrive,
        kRemovableDrive,
        kOpticalDrive,
        kNetworkDrive,
        kComputer,
        kCount
    };

    static CSystemImageList& Instance();

    int IndexOf(QFileIconProvider::IconType location) const;
    int DriveIndex(DriveType type) const;
    QIcon Icon(int index) const;
    // An icon drawn as image normally and as openImage while selected.
    QIcon Pair(int image, int openImage);

  private:
    CSystemImageList();

    QVector<QIcon> icons_;
    QHash<int, QIcon> pairs_;
};

}  // namespace pv
