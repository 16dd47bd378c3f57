#pragma once

#include <QTreeWidgetItem>
#include <memory>

#include "gui/treectrl/FileItemInfo.h"

namespace pv {

// A tree item with its record, its two image indexes, whether it has
// been opened at least once and whether its sub-folders have been listed.
class CFileTreeItem : public QTreeWidgetItem {
  public:
    static constexpr int kType = QTreeWidgetItem::UserType + 6;

    explicit CFileTreeItem(std::unique_ptr<CFileItemInfo> record)
        : QTreeWidgetItem(kType), info(std::move(record)) {}

    static CFileTreeItem* From(QTreeWidgetItem* item) {
        return item && item->type() == kType ? static_cast<CFileTreeItem*>(item) : nullptr;
    }

    std::unique_ptr<CFileItemInfo> info;
    int image = -1;
    int openImage = -1;
    bool overlay = false;
    bool expandedOnce = false;
    bool filled = false;
    // A drive item whose watcher ended by itself, its root unmounted: the
    // tree follows the drive again once it is mounted there again.
    bool watchLost = false;
};

}  // namespace pv
