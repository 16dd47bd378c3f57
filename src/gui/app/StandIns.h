/*
 * A folder tree filled on demand. Initialize puts in the root item, expanding an item reads its
 * drives or subfolders, and SetSelectedPath walks down a path and loads what it passes. Set the
 * drive source and driveFilter before the first expansion, since an item that has children is not
 * read again until Refresh rebuilds the tree.
 */
#pragma once

// FIXME: a minimal stand-in for the folder tree until its own version lands;
// replaced whole by the real piece.

#include <QDialog>
#include <QString>
#include <QTreeWidget>
#include <array>

#include "platform/DriveInfo.h"
#include "platform/IDriveSource.h"

namespace pv::app {

// Carried by each item InsertFileItem makes. For the root item path is empty; for a drive both
// fields are the drive's root.
struct CFileItemInfo {
    QString path;
    QString name;
};

class CTreeFileCtrl : public QTreeWidget {
  public:
    explicit CTreeFileCtrl(QWidget* parent = nullptr);
    ~CTreeFileCtrl() override;

    // The tree keeps the bare pointer and does not delete it, so the source must outlive its use
    // here.
    void SetDriveSource(IDriveSource* drives) { m_drives = drives; }
    // Affects only items inserted afterwards.
    void SetHasCheckBoxes(bool on) { m_checkBoxes = on; }

    void Initialize();
    void Refresh();
    QString ItemToPath(QTreeWidgetItem* item) const;
    QTreeWidgetItem* PathToItem(const QString& path) const;
    bool IsFolder(const QString& path) const;
    bool IsDrive(const QString& path) const;
    bool SetItemCheck(QTreeWidgetItem* item, bool check);
    bool GetItemCheck(QTreeWidgetItem* item) const;
    void SetHasChildren(QTreeWidgetItem* item, int n);
    bool GetHasChildren(QTreeWidgetItem* item) const;
    void HandleItemExpanding(QTreeWidgetItem* item);
    QTreeWidgetItem* SetSelectedPath(const QString& path, bool expand);
    QTreeWidgetItem* InsertFileItem(QTreeWidgetItem* parent, CFileItemInfo* info, bool overlay,
                                    int image, int openImage, bool testChildren);
    int GetIconIndex(const QString&) const { return 0; }
    int GetOpenIconIndex(const QString&) const { return 0; }
    QTreeWidgetItem* ComputerItem() const {
        return topLevelItemCount() ? topLevelItem(0) : nullptr;
    }

    // The next SetItemCheck call takes the item's box away, whatever its check argument, and
    // clears this.
    bool m_bRemoveCheckBoxOnce = false;
    bool m_bPreserveChecks = false;
    bool m_bUncheckOnce = false;
    bool m_bReselectAfterChange = false;
    // Indexed by DriveInfo::index; only the value 1 lets a drive into the tree.
    std::array<int, kDriveSlots> driveFilter{};

  private:
    CFileItemInfo* Info(QTreeWidgetItem* item) const;
    void FillFolder(QTreeWidgetItem* item);
    void AddDrives(QTreeWidgetItem* item);
    QTreeWidgetItem* FindChildByName(QTreeWidgetItem* parent, const QString& name) const;

    IDriveSource* m_drives = nullptr;
    bool m_checkBoxes = false;
};

}  // namespace pv::app
