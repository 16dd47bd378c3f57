// FIXME: stand-in, replaced whole by the real tree when it lands.
#include "gui/app/StandIns.h"

#include <QDir>
#include <QFileInfo>

#include "platform/Paths.h"

namespace pv::app {
namespace {
constexpr int kInfoRole = Qt::UserRole + 1;
}

CTreeFileCtrl::CTreeFileCtrl(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    // Folders are read when first expanded: an item with children has been filled before, and
    // filling it again would double them.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (item->childCount() == 0) HandleItemExpanding(item);
    });
}

CTreeFileCtrl::~CTreeFileCtrl() {
    // The items hold plain pointers, which QTreeWidget does not free, so the infos are deleted
    // here while the items still exist.
    QTreeWidgetItemIterator it(this);
    while (*it) delete Info(*it++);
}

CFileItemInfo* CTreeFileCtrl::Info(QTreeWidgetItem* item) const {
    return item ? static_cast<CFileItemInfo*>(item->data(0, kInfoRole).value<void*>()) : nullptr;
}

void CTreeFileCtrl::Initialize() { Refresh(); }

void CTreeFileCtrl::Refresh() {
    clear();
    // The root has an empty path and is recognised by its place as the first top-level item. It is
    // inserted without a test for children, so it shows an expander at once; the drives are read
    // when it is expanded.
    auto* info = new CFileItemInfo{QString(), QStringLiteral("Computer")};
    InsertFileItem(nullptr, info, false, 0, 0, false);
}

QString CTreeFileCtrl::ItemToPath(QTreeWidgetItem* item) const {
    auto* info = Info(item);
    return info ? info->path : QString();
}

QTreeWidgetItem* CTreeFileCtrl::FindChildByName(QTreeWidgetItem* parent,
                                                const QString& name) const {
    // A null parent skips the loop and gives null. Case is ignored, and the first match is
    // returned.
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        auto* info = Info(parent->child(i));
        if (info && info->name.compare(name, Qt::CaseInsensitive) == 0) return parent->child(i);
    }
    return nullptr;
}

// Finds only items already in the tree and loads nothing: a path below a folder that was not yet
// filled gives null. SetSelectedPath is the one that loads on its way.
QTreeWidgetItem* CTreeFileCtrl::PathToItem(const QString& path) const {
    if (path.isEmpty() || !m_drives) return nullptr;
    const DriveList drives = m_drives->Drives();
    const std::string p = path.toStdString();
    const std::string root = paths::DriveRoot(p, drives);
    if (root.empty()) return nullptr;
    QTreeWidgetItem* item = FindChildByName(ComputerItem(), QString::fromStdString(root));
    // With the root "/mnt/d", the path "/mnt/d/a/b" leaves "/a/b", hence the parts a and b. substr
    // throws for a start past the end, which min() rules out.
    const QString rest = QString::fromStdString(p.substr(std::min(p.size(), root.size())));
    for (const QString& part : rest.split('/', Qt::SkipEmptyParts)) {
        if (!item) return nullptr;
        item = FindChildByName(item, part);
    }
    return item;
}

bool CTreeFileCtrl::IsFolder(const QString& path) const { return QFileInfo(path).isDir(); }

bool CTreeFileCtrl::IsDrive(const QString& path) const {
    return m_drives && paths::IsDriveRoot(path.toStdString(), m_drives->Drives());
}

bool CTreeFileCtrl::SetItemCheck(QTreeWidgetItem* item, bool check) {
    // The number picks the look: 0 is no box, 1 an empty box, 2 a ticked one. The one-time flags
    // override check, removal first; with both set, the uncheck flag waits for the next call. A
    // flag is used up even when item is null.
    int image = check ? 2 : 1;
    if (m_bRemoveCheckBoxOnce) {
        image = 0;
        m_bRemoveCheckBoxOnce = false;
    } else if (m_bUncheckOnce) {
        image = 1;
        m_bUncheckOnce = false;
    }
    if (!item) return false;
    if (image == 0) {
        // An invalid value, not Unchecked, is what makes the box vanish; GetItemCheck tests for
        // it.
        item->setData(0, Qt::CheckStateRole, QVariant());
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    } else {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, image == 2 ? Qt::Checked : Qt::Unchecked);
    }
    return true;
}

bool CTreeFileCtrl::GetItemCheck(QTreeWidgetItem* item) const {
    return item && item->data(0, Qt::CheckStateRole).isValid() &&
           item->checkState(0) == Qt::Checked;
}

void CTreeFileCtrl::SetHasChildren(QTreeWidgetItem* item, int n) {
    if (item)
        item->setChildIndicatorPolicy(n ? QTreeWidgetItem::ShowIndicator
                                        : QTreeWidgetItem::DontShowIndicator);
}

bool CTreeFileCtrl::GetHasChildren(QTreeWidgetItem* item) const {
    // Reports the expander that SetHasChildren set, not whether children are loaded.
    return item && item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}

void CTreeFileCtrl::HandleItemExpanding(QTreeWidgetItem* item) {
    // The root's empty path is not a folder, so it needs a branch of its own.
    if (item == ComputerItem())
        AddDrives(item);
    else if (IsFolder(ItemToPath(item)))
        FillFolder(item);
}

void CTreeFileCtrl::AddDrives(QTreeWidgetItem* item) {
    if (!m_drives) return;
    for (const DriveInfo& d : m_drives->Drives()) {
        // driveFilter starts as all zeros, so a drive is shown only after its entry is set to 1.
        if (driveFilter[d.index] != 1) continue;
        const QString root = QString::fromStdString(d.root);
        // The root serves as both path and name, because PathToItem and SetSelectedPath look a
        // drive up by its root.
        InsertFileItem(item, new CFileItemInfo{root, root}, false, 0, 0, true);
    }
}

void CTreeFileCtrl::FillFolder(QTreeWidgetItem* item) {
    const QString path = ItemToPath(item);
    const auto entries = QDir(path).entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& fi : entries) {
        const QString full =
            QString::fromStdString(paths::Join(path.toStdString(), fi.fileName().toStdString()));
        InsertFileItem(item, new CFileItemInfo{full, fi.fileName()}, false, 0, 0, true);
    }
    // InsertFileItem chose the expander from a listing that counts linked folders, which are left
    // out here: a folder holding only such links loses its expander now.
    if (entries.isEmpty()) SetHasChildren(item, 0);
}

QTreeWidgetItem* CTreeFileCtrl::InsertFileItem(QTreeWidgetItem* parent, CFileItemInfo* info, bool,
                                               int, int, bool testChildren) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, info->name);
    item->setData(0, kInfoRole, QVariant::fromValue<void*>(info));
    if (m_checkBoxes) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    // Without testChildren the expander is shown unchecked; with it, one listing of the folder
    // decides, so a folder without subfolders has no expander from the start.
    bool children =
        !testChildren || !QDir(info->path).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
    SetHasChildren(item, children ? 1 : 0);
    return item;
}

QTreeWidgetItem* CTreeFileCtrl::SetSelectedPath(const QString& path, bool expand) {
    if (path.isEmpty() || !m_drives) return nullptr;
    QTreeWidgetItem* computer = ComputerItem();
    if (!computer) return nullptr;
    // Filled before it is expanded: the itemExpanded handler then finds children and does not fill
    // a second time.
    if (computer->childCount() == 0) HandleItemExpanding(computer);
    computer->setExpanded(true);
    const std::string p = path.toStdString();
    const std::string root = paths::DriveRoot(p, m_drives->Drives());
    QTreeWidgetItem* item = FindChildByName(computer, QString::fromStdString(root));
    const QString rest = QString::fromStdString(p.substr(std::min(p.size(), root.size())));
    for (const QString& part : rest.split('/', Qt::SkipEmptyParts)) {
        if (!item) return nullptr;
        if (item->childCount() == 0) HandleItemExpanding(item);
        item->setExpanded(true);
        QTreeWidgetItem* next = FindChildByName(item, part);
        if (!next) {
            // The deepest folder found becomes the current item, yet null is returned, so the
            // caller can tell a partial match from a full one.
            setCurrentItem(item);
            return nullptr;
        }
        item = next;
    }
    if (item) {
        setCurrentItem(item);
        if (expand) item->setExpanded(true);
    }
    return item;
}

}  // namespace pv::app
