/*
 * Fills a table of icons once, on first use, and hands them out by index. IndexOf and DriveIndex
 * turn a kind of location or drive into such an index, Icon looks it up, and Pair joins two of
 * them into one icon and caches the result for later calls.
 */
#include "gui/treectrl/SystemImageList.h"

namespace pv {
namespace {

QIcon Themed(const char* name, const QIcon& fallback) {
    return QIcon::fromTheme(QString::fromLatin1(name), fallback);
}

}  // namespace

// The first call loads the icons, so it must come after the application object exists.
CSystemImageList& CSystemImageList::Instance() {
    static CSystemImageList list;
    return list;
}

CSystemImageList::CSystemImageList() {
    const QFileIconProvider provider;
    const QIcon folder = provider.icon(QFileIconProvider::Folder);
    const QIcon drive = provider.icon(QFileIconProvider::Drive);
    // Sized before the writes below, which fill every slot; a new Index value needs its own line
    // here or its icon stays null.
    icons_.resize(kCount);
    icons_[kFolder] = folder;
    icons_[kFolderOpen] = Themed("folder-open", folder);
    icons_[kFile] = provider.icon(QFileIconProvider::File);
    icons_[kDrive] = drive;
    icons_[kRemovableDrive] = Themed("drive-removable-media", drive);
    icons_[kOpticalDrive] = Themed("drive-optical", drive);
    icons_[kNetworkDrive] = provider.icon(QFileIconProvider::Network);
    icons_[kComputer] = provider.icon(QFileIconProvider::Computer);
}

// Kinds without a case of their own, such as Desktop or Trashcan, are drawn as a plain folder.
int CSystemImageList::IndexOf(QFileIconProvider::IconType location) const {
    switch (location) {
        case QFileIconProvider::Computer:
            return kComputer;
        case QFileIconProvider::Drive:
            return kDrive;
        case QFileIconProvider::Network:
            return kNetworkDrive;
        case QFileIconProvider::File:
            return kFile;
        default:
            return kFolder;
    }
}

int CSystemImageList::DriveIndex(DriveType type) const {
    switch (type) {
        case DriveType::Removable:
            return kRemovableDrive;
        case DriveType::CdRom:
            return kOpticalDrive;
        case DriveType::Network:
            return kNetworkDrive;
        default:
            return kDrive;
    }
}

// An index outside the table, such as the -1 a tree item starts with, gives a null icon.
QIcon CSystemImageList::Icon(int index) const {
    return index >= 0 && index < icons_.size() ? icons_[index] : QIcon();
}

QIcon CSystemImageList::Pair(int image, int openImage) {
    if (image == openImage) return Icon(image);
    // Unique while both indexes lie in 0 to kCount - 1: with kCount at 8, folder (1) and open
    // folder (2) give 10, the reverse pair 17.
    const int key = image * kCount + openImage;
    auto it = pairs_.constFind(key);
    if (it != pairs_.constEnd()) return *it;
    QIcon pair;
    const QIcon normal = Icon(image);
    const QIcon open = Icon(openImage);
    // Pixmaps are copied at these sizes only, so a view with larger icons needs its size added
    // here.
    for (int size : {16, 22, 24, 32}) {
        pair.addPixmap(normal.pixmap(size), QIcon::Normal);
        pair.addPixmap(open.pixmap(size), QIcon::Selected);
    }
    pairs_.insert(key, pair);
    return pair;
}

}  // namespace pv
