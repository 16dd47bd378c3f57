#include "gui/treectrl/TreeFileCtrl.h"

#include <QHeaderView>
#include <utility>

#include "gui/treectrl/FileTreeItem.h"
#include "gui/treectrl/TreeFileDelegate.h"
#include "gui/treectrl/TreeFileTrace.h"
#include "gui/treectrl/TreeFileUtil.h"
#include "platform/Paths.h"

namespace pv {

namespace {

// The folders of a tree that has been given none: nothing to list, read or
// watch, so that such a tree shows its drives and nothing below them.
class NoFolders final : public IFolderBrowser {
  public:
    bool ListFolder(const std::string&, const FolderVisitor&) const override { return false; }
    std::optional<uint32_t> ReadAttributes(const std::string&) const override {
        return std::nullopt;
    }
    std::unique_ptr<IFolderWatcher> CreateWatcher(bool, Report, Ended) override { return nullptr; }
};

}  // namespace

IFolderBrowser& CTreeFileCtrl::Folders() const {
    static NoFolders none;
    return m_folders ? *m_folders : none;
}

CTreeFileCtrl::CTreeFileCtrl(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(true);
    // A drive's text is its label and its root; cut in the middle it keeps
    // both ends readable. The whole path is the item's tooltip.
    setTextElideMode(Qt::ElideMiddle);
    setSortingEnabled(false);
    setItemDelegate(new CTreeFileDelegate(this));
    m_openAction = AddCommand("treeOpenAction", "&Open", &CTreeFileCtrl::OpenItem);
    m_deleteAction = AddCommand("treeDeleteAction", "&Delete", &CTreeFileCtrl::DeleteFromDisk);
    m_renameAction = AddCommand("treeRenameAction", "&Rename", &CTreeFileCtrl::BeginRename);
    m_propertiesAction =
        AddCommand("treePropertiesAction", "&Properties", &CTreeFileCtrl::ShowProperties);
    connect(this, &QTreeWidget::itemExpanded, this, &CTreeFileCtrl::OnItemExpanded);
}

CTreeFileCtrl::~CTreeFileCtrl() {
    // Every watcher ends before the items it reports on are deleted, and a
    // tree that empties itself on its way out tells nobody about it.
    KillNotificationThreads();
    blockSignals(true);
    ResetTree();
}

// --- items and paths -------------------------------------------------------

CFileItemInfo* CTreeFileCtrl::ItemInfo(QTreeWidgetItem* item) const {
    CFileTreeItem* fileItem = CFileTreeItem::From(item);
    return fileItem ? fileItem->info.get() : nullptr;
}

QString CTreeFileCtrl::ItemToPath(QTreeWidgetItem* item) const {
    const CFileItemInfo* info = ItemInfo(item);
    return info ? info->path : QString();
}

QTreeWidgetItem* CTreeFileCtrl::FindChildByName(QTreeWidgetItem* parent,
                                                const QString& name) const {
    if (!parent) parent = invisibleRootItem();
    // Names match without regard to case, but two folders may differ in case
    // only: the one spelled exactly so wins.
    QTreeWidgetItem* found = nullptr;
    for (int i = 0, n = parent->childCount(); i < n; ++i) {
        QTreeWidgetItem* child = parent->child(i);
        const CFileItemInfo* info = ItemInfo(child);
        if (!info || info->name.compare(name, Qt::CaseInsensitive) != 0) continue;
        if (info->name == name) return child;
        if (!found) found = child;
    }
    return found;
}

// The drive child whose root begins path, the longest one when drive roots
// nest ("/" and "/media/e/"), and of two that differ in case only the one
// spelled exactly so. A drive matches only with its trailing '/'.
QTreeWidgetItem* CTreeFileCtrl::FindDriveChild(QTreeWidgetItem* parent, const QString& path) const {
    QTreeWidgetItem* best = nullptr;
    qsizetype bestLength = 0;
    bool bestExact = false;
    for (int i = 0, n = parent->childCount(); i < n; ++i) {
        const CFileItemInfo* info = ItemInfo(parent->child(i));
        if (!info || !IsDrive(info->name)) continue;
        if (!path.startsWith(info->name, Qt::CaseInsensitive)) continue;
        const bool exact = path.startsWith(info->name);
        if (info->name.size() > bestLength ||
            (info->name.size() == bestLength && exact && !bestExact)) {
            best = parent->child(i);
            bestLength = info->name.size();
            bestExact = exact;
        }
    }
    return best;
}

QTreeWidgetItem* CTreeFileCtrl::PathToItem(const QString& path) const {
    if (path.isEmpty()) return nullptr;
    QTreeWidgetItem* current = m_hComputerItem ? m_hComputerItem : invisibleRootItem();
    current = FindDriveChild(current, path);
    if (!current) return nullptr;
    const std::string rest = path.mid(ItemInfo(current)->name.size()).toStdString();
    for (std::string_view name : paths::SplitNames(rest)) {
        current = FindChildByName(current, ToQString(name));
        if (!current) return nullptr;
    }
    return current;
}

bool CTreeFileCtrl::IsFile(const QString& path) const {
    const auto attributes = Folders().ReadAttributes(path.toStdString());
    return attributes && !(*attributes & kAttributeDirectory);
}

bool CTreeFileCtrl::IsFileItem(QTreeWidgetItem* item) const { return IsFile(ItemToPath(item)); }

bool CTreeFileCtrl::IsFolder(const QString& path) const {
    const auto attributes = Folders().ReadAttributes(path.toStdString());
    return attributes && (*attributes & kAttributeDirectory);
}

bool CTreeFileCtrl::IsFolderItem(QTreeWidgetItem* item) const { return IsFolder(ItemToPath(item)); }

bool CTreeFileCtrl::IsDrive(const QString& path) const {
    return paths::HasRootForm(path.toStdString());
}

bool CTreeFileCtrl::IsCompressed(const QString& path) const {
    if (path.isEmpty() || IsDrive(path)) return false;
    const auto attributes = Folders().ReadAttributes(path.toStdString());
    return attributes && (*attributes & kAttributeCompressed);
}

bool CTreeFileCtrl::IsEncrypted(const QString& path) const {
    if (path.isEmpty() || IsDrive(path)) return false;
    const auto attributes = Folders().ReadAttributes(path.toStdString());
    return attributes && (*attributes & kAttributeEncrypted);
}

bool CTreeFileCtrl::IsDriveItem(QTreeWidgetItem* item) const { return IsDrive(ItemToPath(item)); }
bool CTreeFileCtrl::IsCompressedItem(QTreeWidgetItem* item) const {
    return IsCompressed(ItemToPath(item));
}
bool CTreeFileCtrl::IsEncryptedItem(QTreeWidgetItem* item) const {
    return IsEncrypted(ItemToPath(item));
}

// --- check boxes and the children indicator ---------------------------------

bool CTreeFileCtrl::SetItemCheck(QTreeWidgetItem* item, bool check) {
    CheckBox box = check ? CheckBox::Checked : CheckBox::Unchecked;
    // A one-shot member is used up even when there is no item to apply it to.
    if (std::exchange(m_bRemoveCheckBoxOnce, false))
        box = CheckBox::None;
    else if (std::exchange(m_bUncheckOnce, false))
        box = CheckBox::Unchecked;
    return SetItemCheck(item, box);
}

bool CTreeFileCtrl::SetItemCheck(QTreeWidgetItem* item, CheckBox box) {
    if (!item) return false;
    // A box already as asked is left alone: whoever watches the items hears
    // only of real changes.
    const QVariant state = item->data(0, Qt::CheckStateRole);
    const bool checkable = item->flags() & Qt::ItemIsUserCheckable;
    if (box == CheckBox::None ? !checkable && !state.isValid()
                              : checkable && state.isValid() &&
                                    (state.toInt() == Qt::Checked) == (box == CheckBox::Checked))
        return true;
    if (box == CheckBox::None) {
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        item->setData(0, Qt::CheckStateRole, QVariant());
    } else {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, box == CheckBox::Checked ? Qt::Checked : Qt::Unchecked);
    }
    return true;
}

bool CTreeFileCtrl::GetItemCheck(QTreeWidgetItem* item) const {
    return item && item->data(0, Qt::CheckStateRole).isValid() &&
           item->checkState(0) == Qt::Checked;
}

void CTreeFileCtrl::SetHasChildren(QTreeWidgetItem* item, int n) {
    if (!item) return;
    // Without the indicator an item still shows the button once it holds
    // child items; Qt's DontShowIndicator would hide real children outright.
    item->setChildIndicatorPolicy(n ? QTreeWidgetItem::ShowIndicator
                                    : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

bool CTreeFileCtrl::GetHasChildren(QTreeWidgetItem* item) const {
    return item && item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}

bool CTreeFileCtrl::IsItemExpanded(QTreeWidgetItem* item) const {
    return item && item->isExpanded();
}

bool CTreeFileCtrl::WasExpandedOnce(QTreeWidgetItem* item) const {
    CFileTreeItem* fileItem = CFileTreeItem::From(item);
    return fileItem && fileItem->expandedOnce;
}

void CTreeFileCtrl::OnItemExpanded(QTreeWidgetItem* item) {
    if (CFileTreeItem* fileItem = CFileTreeItem::From(item)) fileItem->expandedOnce = true;
}

// --- selection --------------------------------------------------------------

void CTreeFileCtrl::SelectItem(QTreeWidgetItem* item) {
    // Selecting opens the ancestors so that the item can be seen.
    for (QTreeWidgetItem* up = item ? item->parent() : nullptr; up; up = up->parent())
        if (!up->isExpanded()) up->setExpanded(true);
    setCurrentItem(item);
    if (item) scrollToItem(item);
}

// Opening fills an item that shows an expand button but has no child yet;
// false when the item turned out to be gone and was deleted.
bool CTreeFileCtrl::ExpandItem(QTreeWidgetItem* item) {
    if (GetHasChildren(item) && item->childCount() == 0 && !FillOrDrop(item)) return false;
    if (item->childCount() > 0) item->setExpanded(true);
    return true;
}

QTreeWidgetItem* CTreeFileCtrl::SetSelectedPath(const QString& path, bool expand) {
    if (path.isEmpty()) {
        PV_TREE_TRACE("CTreeFileCtrl::SetSelectedPath, Cannot select a empty path");
        return nullptr;
    }
    RedrawOff redrawOff(this);
    QTreeWidgetItem* current = invisibleRootItem();
    if (m_hComputerItem) {
        current = m_hComputerItem;
        if (!ExpandItem(current)) return nullptr;
    }
    current = FindDriveChild(current, path);
    if (!current) return nullptr;
    const std::string rest = path.mid(ItemInfo(current)->name.size()).toStdString();
    const std::vector<std::string_view> names = paths::SplitNames(rest);
    // A drive root itself is selected below, without opening it on the way.
    if (!names.empty()) {
        SelectItem(current);
        if (!ExpandItem(current)) return nullptr;
    }
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        current = FindChildByName(current, ToQString(names[i]));
        if (!current) return nullptr;
        SelectItem(current);
        if (!ExpandItem(current)) return nullptr;
    }
    if (!names.empty()) current = FindChildByName(current, ToQString(names.back()));
    if (!current) return nullptr;
    SelectItem(current);
    if (expand && !ExpandItem(current)) return nullptr;
    return current;
}

QString CTreeFileCtrl::GetSelectedPath() const { return ItemToPath(currentItem()); }

void DDX_TreePath(bool save, CTreeFileCtrl& tree, QString& path) {
    if (save)
        path = tree.GetSelectedPath();
    else
        tree.SetSelectedPath(path, false);
}

}  // namespace pv
