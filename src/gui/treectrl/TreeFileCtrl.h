#pragma once

#include <QColor>
#include <QFileIconProvider>
#include <QStringList>
#include <QTreeWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "gui/treectrl/FileItemInfo.h"
#include "gui/treectrl/MonitorThreadInfo.h"
#include "platform/DriveInfo.h"
#include "platform/IDriveSource.h"
#include "platform/IFolderBrowser.h"

class QAction;
class QMenu;

namespace pv {

// The check box an item of the source tree shows.
enum class CheckBox { None, Unchecked, Checked };

// The tree of the computer's drives and their folders, used as the source
// picker (with check boxes) and as the destination picker. One top-level
// computer item, the drives below it, below each drive its sub-folders,
// filled level by level when an item is opened. Files are never listed.
//
// An item handle is a QTreeWidgetItem pointer; none is nullptr. Every item the
// tree inserts carries a CFileItemInfo. The notifications callers listen to
// are QTreeWidget's own: itemExpanded (the item is opening; a caller fills it
// with HandleItemExpanding when it shows an expand button but has no child
// yet) and currentItemChanged (the selection moved).
class CTreeFileCtrl : public QTreeWidget {
    Q_OBJECT

  public:
    explicit CTreeFileCtrl(QWidget* parent = nullptr);
    ~CTreeFileCtrl() override;

    // Where the drives come from; without one the computer item stays empty.
    void SetDriveSource(IDriveSource* drives) { m_pDriveSource = drives; }
    // Where folders are listed, read and watched; without one no drive shows
    // a folder.
    void SetFolderBrowser(IFolderBrowser* folders) { m_folders = folders; }
    // Items inserted from now on get an unchecked box (the source tree).
    void SetHasCheckBoxes(bool on) { m_bHasCheckBoxes = on; }
    bool HasCheckBoxes() const { return m_bHasCheckBoxes; }
    QTreeWidgetItem* ComputerItem() const { return m_hComputerItem; }

    // Written from outside the class.
    bool m_bRemoveCheckBoxOnce = false;          // the next SetItemCheck removes the box
    bool m_bPreserveChecks = false;              // a change refill keeps the check marks
    bool m_bUncheckOnce = false;                 // the next SetItemCheck unchecks
    bool m_bReselectAfterChange = false;         // a change refill re-selects
    std::array<int, kDriveSlots> driveFilter{};  // 1: the drive is listed

    // Settings that stay as they are in the program; tests and benchmarks
    // switch them.
    void SetPropertiesEnabled(bool on) { m_bPropertiesEnabled = on; }
    // Off before the first fill: no drive is watched, no report refills.
    void SetMonitorChanges(bool on) { m_bMonitorChanges = on; }
    bool MonitorChanges() const { return m_bMonitorChanges; }
    // The tree's change watchers, one per watched drive.
    const std::vector<std::unique_ptr<CMonitorThreadInfo>>& Monitors() const { return m_monitors; }
    // The serial a drive had when last looked at; 0xFFFFFFFF: none yet.
    uint32_t LastVolumeSerial(int drive) const {
        return m_lastVolumeSerial.at(static_cast<size_t>(drive));
    }

    // Items and paths.
    [[nodiscard]] virtual QString ItemToPath(QTreeWidgetItem* item) const;
    [[nodiscard]] virtual QTreeWidgetItem* PathToItem(const QString& path) const;
    [[nodiscard]] virtual bool IsFile(const QString& path) const;
    [[nodiscard]] virtual bool IsFileItem(QTreeWidgetItem* item) const;
    [[nodiscard]] virtual bool IsFolder(const QString& path) const;
    [[nodiscard]] virtual bool IsFolderItem(QTreeWidgetItem* item) const;
    [[nodiscard]] virtual bool IsDrive(const QString& path) const;
    [[nodiscard]] virtual bool IsDriveItem(QTreeWidgetItem* item) const;
    [[nodiscard]] virtual bool IsCompressed(const QString& path) const;
    [[nodiscard]] virtual bool IsCompressedItem(QTreeWidgetItem* item) const;
    [[nodiscard]] virtual bool IsEncrypted(const QString& path) const;
    [[nodiscard]] virtual bool IsEncryptedItem(QTreeWidgetItem* item) const;
    // Commands.
    virtual bool BeginRename(QTreeWidgetItem* item);
    virtual bool ShowProperties(QTreeWidgetItem* item);
    virtual bool DeleteFromDisk(QTreeWidgetItem* item);
    virtual bool OpenItem(QTreeWidgetItem* item);
    virtual void Initialize();
    virtual void OnBackspaceKey();
    virtual void Refresh();
    // Filling.
    virtual void FillFolder(const QString& path, QTreeWidgetItem* parent, bool redrawOff);
    virtual void AddDrives(QTreeWidgetItem* parent, bool redrawOff);
    // Icons: indexes into the shared image list (CSystemImageList).
    virtual int GetPidlIconIndex(QFileIconProvider::IconType location) const;
    virtual int GetIconIndex(const QString& path) const;
    virtual int GetPidlOpenIconIndex(QFileIconProvider::IconType location) const;
    virtual int GetOpenIconIndex(const QString& path) const;
    [[nodiscard]] virtual bool PathHasChildren(const QString& path) const;
    // Inserts last under parent (nullptr: the top level) and takes the record.
    virtual QTreeWidgetItem* InsertFileItem(QTreeWidgetItem* parent,
                                            std::unique_ptr<CFileItemInfo> info, bool overlay,
                                            int image, int openImage, bool testChildren);
    [[nodiscard]] virtual QTreeWidgetItem* FindChildByName(QTreeWidgetItem* parent,
                                                           const QString& name) const;
    [[nodiscard]] virtual bool IsRemovableDrive(const QString& path) const;
    // Filters.
    virtual bool ShouldShowFile(const FolderEntry& entry) const;
    virtual bool ShouldShowFolder(const FolderEntry& entry) const;
    virtual bool ShouldShowDrive(const QString& root) const;
    // Change monitoring.
    virtual void CreateMonitoringThread(const QString& path);
    virtual void KillNotificationThreads();
    virtual void KillNotificationThread(const QString& path);
    // Drives.
    virtual bool GetVolumeSerial(const QString& root, uint32_t& serial) const;
    virtual bool CheckMediaPresent(const QString& path);
    virtual QString GetDriveDisplayName(const QString& root) const;

    // Takes ownership of info, as the typed overload does.
    QTreeWidgetItem* InsertFileItem(QTreeWidgetItem* parent, CFileItemInfo* info, bool overlay,
                                    int image, int openImage, bool testChildren) {
        return InsertFileItem(parent, std::unique_ptr<CFileItemInfo>(info), overlay, image,
                              openImage, testChildren);
    }

    // Gives the item exactly that box, whatever the one-shot members say.
    bool SetItemCheck(QTreeWidgetItem* item, CheckBox box);
    // An unchecked or checked box, unless a one-shot member asks otherwise:
    // m_bRemoveCheckBoxOnce gives no box, m_bUncheckOnce an unchecked one;
    // the call clears the member it used.
    bool SetItemCheck(QTreeWidgetItem* item, bool check);
    [[nodiscard]] bool GetItemCheck(QTreeWidgetItem* item) const;
    void SetHasChildren(QTreeWidgetItem* item, int n);
    [[nodiscard]] bool GetHasChildren(QTreeWidgetItem* item) const;
    bool IsItemExpanded(QTreeWidgetItem* item) const;
    void HandleItemExpanding(QTreeWidgetItem* item);
    QTreeWidgetItem* SetSelectedPath(const QString& path, bool expand);
    [[nodiscard]] QString GetSelectedPath() const;

    void Rebuild();
    void ResetTree();
    // Drives whose watcher ended with their unmount and that are mounted at
    // their root again: each gets a new watcher and, when it was opened, its
    // first level listed anew from the new mount, keeping check marks and
    // the selection. Cheap while no watcher ended so.
    void FollowRemountedDrives();
    // Deletes a folder item with everything below it and their watches; its
    // parent loses the expand button when nothing is left under it.
    void DeleteFolderItem(QTreeWidgetItem* item);
    CFileItemInfo* ItemInfo(QTreeWidgetItem* item) const;
    QString GetDisplayText(const CFileItemInfo& info) const;
    static int CompareItems(const CFileItemInfo& a, const CFileItemInfo& b);

    // Change refill, on the tree's thread; index names the reporting record.
    int OnChange(int index);
    // The refill of OnChange: item is the drive item of root, or none when it
    // was removed.
    void RefillDrive(const QString& root, QTreeWidgetItem* item);
    QStringList CollectCheckedPaths(QTreeWidgetItem* first) const;
    void RestoreCheckedPaths(const QStringList& paths);
    bool WasExpandedOnce(QTreeWidgetItem* item) const;

    // The tree's four commands, each connected to its operation on the
    // selected item. Keys trigger them whatever the menu's rules say, since
    // the operations themselves refuse what is switched off.
    QAction* OpenAction() const { return m_openAction; }
    QAction* DeleteAction() const { return m_deleteAction; }
    QAction* RenameAction() const { return m_renameAction; }
    QAction* PropertiesAction() const { return m_propertiesAction; }
    // The context menu's rule for a command and the current selection;
    // nothing for an action that is not one of the tree's commands.
    [[nodiscard]] std::optional<bool> CommandEnabled(const QAction* command) const;
    void OnContextMenu(const QPoint& globalPos);
    // The text colour of an item drawn in the given selection state, or
    // nothing for the default colours.
    std::optional<QColor> ItemTextColour(QTreeWidgetItem* item, bool selected) const;

  signals:
    // Neither a file manager nor a program that opens folders could show the
    // item's properties; why says what is missing, for the window to tell.
    void PropertiesUnavailable(const QString& path, const QString& why);

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    class RedrawOff;
    static std::array<uint32_t, 26> NoSerials() {
        std::array<uint32_t, 26> a{};
        a.fill(0xFFFFFFFFu);
        return a;
    }
    IFolderBrowser& Folders() const;
    std::optional<DriveInfo> DriveOfRoot(const QString& root) const;
    const DriveList& ReloadDrives() const;
    bool IsOtherDriveRoot(const std::string& folder) const;
    // The listed folder at path holds another drive or another filesystem.
    bool IsOtherFilesystem(const FolderEntry& entry, const std::string& path) const;
    // Whether an entry of folder is listed as a folder item.
    bool ListsAsFolder(const FolderEntry& entry, const std::string& folder) const;
    // The folders below and at item that were opened once and are closed now.
    QStringList ClosedFolders(QTreeWidgetItem* item) const;
    bool MatchesFileMask(std::string_view name) const;
    QTreeWidgetItem* FindDriveChild(QTreeWidgetItem* parent, const QString& path) const;
    QTreeWidgetItem* DriveItemOf(QTreeWidgetItem* item) const;
    CMonitorThreadInfo* MonitorOf(QTreeWidgetItem* item) const;
    CMonitorThreadInfo* MonitorOfRoot(const std::string& root) const;
    [[nodiscard]] int MonitorIndex(uint64_t serial) const;  // -1: no such record
    void ForgetMonitor(int index);                          // stops and deletes the record
    void OnWatcherEnded(uint64_t serial);
    // The watch of a folder about to be listed starts before the listing, so
    // that nothing created meanwhile goes unseen.
    void WatchBeforeListing(QTreeWidgetItem* parent, const CFileItemInfo& record);
    // Makes the drive's watched set exactly the folders shown below it.
    void WatchShownFolders(QTreeWidgetItem* item);
    // Drops the watches of the folders below item (and of item itself) that
    // are about to be deleted.
    void UnwatchBelow(QTreeWidgetItem* item, bool itself = false);
    bool ExpandItem(QTreeWidgetItem* item);  // false when the item went away
    bool FillOrDrop(QTreeWidgetItem* item);  // HandleItemExpanding; false: item deleted
    void SelectItem(QTreeWidgetItem* item);
    void SortChildren(QTreeWidgetItem* parent);
    void OnItemExpanded(QTreeWidgetItem* item);
    QPoint SelectionMenuPoint() const;
    QAction* AddCommand(const char* name, const char* text,
                        bool (CTreeFileCtrl::*operation)(QTreeWidgetItem*));
    // The command runs after the key that triggered it, on whatever is
    // selected then.
    void PostCommand(QAction* command);
    // The keys the tree keeps for itself; true when the key is consumed.
    bool HandleTreeKey(QKeyEvent* event);

    // Fixed settings.
    bool m_bCountFiles = true;
    QTreeWidgetItem* m_hComputerItem = nullptr;
    bool m_bRenameEnabled = false;
    bool m_bOpenEnabled = false;
    bool m_bPropertiesEnabled = true;
    bool m_bDeleteEnabled = false;
    uint32_t m_dwFileHideAttributes = 0x1106;  // hidden, system, temporary, offline
    uint32_t m_dwFolderHideAttributes = 0x1106;
    QString m_strFileMask = QStringLiteral("*.*");
    QColor m_crCompressed = QColor(0, 0, 255);
    bool m_bColourCompressed = true;
    QColor m_crEncrypted = QColor(255, 0, 0);
    bool m_bColourEncrypted = true;
    std::vector<std::unique_ptr<CMonitorThreadInfo>> m_monitors;
    bool m_bMonitorChanges = true;
    std::array<uint32_t, 26> m_lastVolumeSerial = NoSerials();
    bool m_bDriveDisplayNames = true;

    IDriveSource* m_pDriveSource = nullptr;
    IFolderBrowser* m_folders = nullptr;
    QAction* m_openAction = nullptr;
    QAction* m_deleteAction = nullptr;
    QAction* m_renameAction = nullptr;
    QAction* m_propertiesAction = nullptr;
    bool m_bHasCheckBoxes = false;
    mutable DriveList m_drives;  // the drive list of the last fill
    int m_redrawOffDepth = 0;
    uint64_t m_lastMonitorSerial = 0;
};

// Dialog data exchange of a selected path: saving reads GetSelectedPath,
// loading calls SetSelectedPath(path, false).
void DDX_TreePath(bool save, CTreeFileCtrl& tree, QString& path);

}  // namespace pv
