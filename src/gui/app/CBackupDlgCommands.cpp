// What the user does in the window before a backup: the source check boxes
// and the selection store, the destination, the style, new folders, Save and
// Clear.
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <algorithm>
#include <cctype>
#include <utility>

#include "core/job/JobChoice.h"
#include "core/job/LastBackupText.h"
#include "core/job/SystemDiskPermission.h"
#include "core/job/UnreadableSerial.h"
#include "gui/app/CBackupDlg.h"
#include "gui/app/MessageBoxes.h"
#include "gui/controls/CCButton.h"
#include "gui/controls/CColorLabel.h"
#include "platform/ChipFamily.h"
#include "platform/Paths.h"

namespace pv::app {
namespace {

// Calls visit for the item and each sibling after it, in order, taking each
// next sibling by its position: looking an item's position up is a search
// through its siblings, which over a folder of many sub-folders would make
// the walk grow with the square of their number.
template <typename Visit>
void ForEachSiblingFrom(QTreeWidgetItem* first, Visit&& visit) {
    if (!first) return;
    QTreeWidgetItem* parent = first->parent();
    if (!parent && first->treeWidget()) parent = first->treeWidget()->invisibleRootItem();
    if (!parent) return visit(first);
    for (int i = parent->indexOfChild(first); i >= 0 && i < parent->childCount(); ++i)
        visit(parent->child(i));
}

}  // namespace

void CBackupDlg::ShowMessage(MessageKey key, const QString& suffix) {
    const MessageSpec& info = MessageInfo(key);
    MessageBoxes::Show(this, QString::fromUtf8(info.caption),
                       QString::fromStdString(m_session.texts.Message(key)) + suffix, info.icon);
}

std::optional<BackupStyle> CBackupDlg::CheckedStyle() {
    if (m_copyRadio->isChecked()) return BackupStyle::Copy;
    if (m_syncRadio->isChecked()) return BackupStyle::Sync;
    return std::nullopt;
}

void CBackupDlg::SelectStyle(BackupStyle style) {
    if (style == BackupStyle::Sync)
        OnSyncRadio();
    else
        OnCopyRadio();
}

void CBackupDlg::OnCopyRadio() {
    m_syncRadio->setChecked(false);
    m_copyRadio->setChecked(true);
    ShowSavedJobLine();
}

void CBackupDlg::OnSyncRadio() {
    m_syncRadio->setChecked(true);
    m_copyRadio->setChecked(false);
    ShowSavedJobLine();
}

void CBackupDlg::OnSelChangedSource() {
    QTreeWidgetItem* item = m_sourceTree->currentItem();
    if (item && !hiddenInTray) {
        selectedSourcePath = m_sourceTree->ItemToPath(item);
        m_sourceCaption->SetTextWithTip(selectedSourcePath);
    }
}

void CBackupDlg::OnSelChangedDest() {
    QTreeWidgetItem* item = m_destTree->currentItem();
    if (!item) {
        selectedDestPath.clear();
    } else if (!hiddenInTray) {
        selectedDestPath = m_destTree->ItemToPath(item);
        m_destCaption->SetTextWithTip(selectedDestPath);
    }
}

void CBackupDlg::OnItemExpandingSource(QTreeWidgetItem* item) {
    if (item && m_sourceTree->GetHasChildren(item) && item->childCount() == 0)
        m_sourceTree->HandleItemExpanding(item);
    if (hideTopChecksOnExpand) {
        PostHideTopChecks();
        hideTopChecksOnExpand = false;
    }
}

void CBackupDlg::OnItemExpandingDest(QTreeWidgetItem* item) {
    if (item && m_destTree->GetHasChildren(item) && item->childCount() == 0)
        m_destTree->HandleItemExpanding(item);
}

void CBackupDlg::AddToSelectionStore(const QString& path) {
    // Sorted without regard to case; an equal path goes after the ones there.
    auto at = std::upper_bound(
        m_selectionStore.begin(), m_selectionStore.end(), path,
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    m_selectionStore.insert(at, path);
}

void CBackupDlg::RefreshSelectionStore(OverLimit overLimit) {
    // Below the paths of the last rebuild that are no longer checked, the
    // walk gives the boxes back, unchecked, as it passes them.
    const QSet<QString> previous(m_selectionStore.begin(), m_selectionStore.end());
    m_selectionStore.clear();
    m_refusedChecks = 0;
    m_rebuildingStore = true;
    if (QTreeWidgetItem* root = m_sourceTree->ComputerItem())
        CollectCheckedItems(root->child(0), previous);
    m_rebuildingStore = false;
    // An item refused over the limit stays in the store until the next
    // rebuild, which the next tick makes.
    const int refused = std::exchange(m_refusedChecks, 0);
    m_selectionStale = refused > 0;
    // The warnings wait until the walk is over: while a message box is open
    // the tree may refill itself, which would pull items from under the walk.
    if (overLimit == OverLimit::Warn)
        for (int i = 0; i < refused; ++i) ShowMessage(MessageKey::Over100);
}

void CBackupDlg::CollectCheckedItems(QTreeWidgetItem* first, const QSet<QString>& previous) {
    ForEachSiblingFrom(first, [&](QTreeWidgetItem* item) {
        if (m_sourceTree->GetItemCheck(item)) {
            AddToSelectionStore(m_sourceTree->ItemToPath(item));
            if (static_cast<int>(m_selectionStore.size()) > itemLimit) {
                m_sourceTree->SetItemCheck(item, CheckBox::Unchecked);
                ++m_refusedChecks;
            }
            // Nothing below a checked item has a box, so nothing there is
            // checked either.
            SetSubtreeCheckBoxes(item->child(0), CheckBoxMode::Remove);
            return;
        }
        if (previous.contains(m_sourceTree->ItemToPath(item)))
            SetSubtreeCheckBoxes(item->child(0), CheckBoxMode::Restore);
        CollectCheckedItems(item->child(0), previous);
    });
}

void CBackupDlg::SetSubtreeCheckBoxes(QTreeWidgetItem* first, CheckBoxMode mode) {
    ForEachSiblingFrom(first, [&](QTreeWidgetItem* item) {
        m_sourceTree->SetItemCheck(
            item, mode == CheckBoxMode::Remove ? CheckBox::None : CheckBox::Unchecked);
        SetSubtreeCheckBoxes(item->child(0), mode);
    });
}

bool CBackupDlg::KeyCheckPasses(const QString& path) {
    const DriveTable& table = m_session.drives;
    const auto drive = paths::DriveOf(path.toStdString(), m_machine->Drives().Drives());
    for (int k = 0; k < table.keyDriveCount && k < kMaxKeyDrives; ++k) {
        if (!drive || table.keyDrives[k] != drive->index) continue;
        if (m_session.PollDevice(CHIP_0402_5627, table.keyDrives[k], POLL_KEY_CHECK) == 0)
            return false;
    }
    return true;
}

void CBackupDlg::MakeNewFolder(CTreeFileCtrl* tree, const QString& parentPath, bool keyChecks) {
    if (parentPath.isEmpty()) return;
    if (keyChecks && !KeyCheckPasses(parentPath)) return;
    m_newFolderDlg.parentPath = parentPath;
    m_newFolderDlg.exec();
    const QString name = m_newFolderDlg.newName;
    if (name.isEmpty()) return;
    const QString newPath =
        QString::fromStdString(paths::Join(parentPath.toStdString(), name.toStdString()));
    if (keyChecks && !KeyCheckPasses(parentPath)) return;
    if (m_machine->Files().CreateDirectory(newPath.toStdString())) {
        if (QTreeWidgetItem* item = tree->PathToItem(parentPath)) {
            tree->SetHasChildren(item, 1);
            item->setExpanded(true);
        }
    } else if (tree->IsFolder(newPath)) {
        ShowMessage(MessageKey::DirExist);
    } else {
        ShowMessage(MessageKey::MkdirFail);
    }
}

void CBackupDlg::OnNewFolderDest() { MakeNewFolder(m_destTree, selectedDestPath, true); }

void CBackupDlg::OnNewFolderSource() { MakeNewFolder(m_sourceTree, selectedSourcePath, false); }

// A path shown in a tree whose bytes are not UTF-8 names no folder: the tree
// shows it with replacement characters, and a job cannot hold it.
std::optional<std::string> CBackupDlg::NotUtf8Problem(CTreeFileCtrl* tree, QTreeWidgetItem* item) {
    const CFileItemInfo* info = item ? tree->ItemInfo(item) : nullptr;
    if (!info || info->pathIsUtf8) return std::nullopt;
    return "The folder \"" + info->path.toStdString() +
           "\" has a name that is not valid UTF-8 (shown with replacement characters), which a "
           "job cannot hold. Rename it to back it up.";
}

std::optional<std::string> CBackupDlg::SaveRefusal(QTreeWidgetItem* destItem,
                                                   const std::string& target,
                                                   const std::vector<std::string>& sources) {
    if (auto problem = NotUtf8Problem(m_destTree, destItem)) return problem;
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (auto problem =
                NotUtf8Problem(m_sourceTree, m_sourceTree->PathToItem(m_selectionStore[i])))
            return problem;
    if (auto problem = CheckJobChoice(target, sources)) return problem;
    if (auto reason = JobRefusalReason(target, sources)) {
        std::string sentence = *reason + ".";
        sentence.front() =
            static_cast<char>(std::toupper(static_cast<unsigned char>(sentence.front())));
        return m_session.texts.Message(MessageKey::CannotSave) + " " + sentence;
    }
    return CheckLinkedItems(m_machine->Files(), sources);
}

void CBackupDlg::OnSaveJob() {
    const std::string jobPath = JobFilePath(m_session.texts.InstallFolder());
    RefreshSelectionStore(OverLimit::Silent);
    const int n = std::min(static_cast<int>(m_selectionStore.size()), itemLimit);
    if (n <= 0) {
        ShowMessage(MessageKey::NoSelect);
        return;
    }
    QTreeWidgetItem* destItem = m_destTree->currentItem();
    std::string target = m_destTree->ItemToPath(destItem).toStdString();
    const bool defaultTarget = target.empty();
    if (defaultTarget) target = m_session.drives.defaultDestination;
    std::vector<std::string> sources;
    sources.reserve(n);
    for (int i = 0; i < n; ++i) sources.push_back(m_selectionStore[i].toStdString());
    // Refused before anything changes, and before any notice: the saved job
    // and the volume check stay as they were.
    if (const auto problem = SaveRefusal(destItem, target, sources)) {
        MessageBoxes::Show(this, QString::fromUtf8(MessageInfo(MessageKey::CannotSave).caption),
                           QString::fromStdString(*problem), MessageIcon::Exclamation);
        return;
    }
    if (defaultTarget)
        ShowMessage(MessageKey::NoDestDir,
                    QStringLiteral(" \"%1\"").arg(QString::fromStdString(target)));
    m_session.run.verifyVolume.store(0, std::memory_order_release);
    const SavedJobRead before = ReadSavedJob(jobPath);
    // Only `pressvault-cli job write --allow-system-disk` lets a job back up
    // onto the system disk, and only the job it wrote.
    (void)WithdrawSystemDisk(m_session.texts.InstallFolder());
    const WriteJobResult result = WriteJobFile(jobPath, target, sources);
    if (result != WriteJobResult::Written) ShowMessage(MessageKey::CannotSave);
    ShowSavedJob();
    if (result == WriteJobResult::NotCreated || result == WriteJobResult::Unreadable) return;
    if (result == WriteJobResult::Written) {
        // Another job saved before is never replaced without a word.
        const SavedJob now{target, sources};
        if (before.status == SavedJobStatus::Read && !(before.job == now))
            MessageBoxes::Show(this, QStringLiteral("Job Replaced"),
                               QString::fromStdString(ReplacedJobText(before.job, now)),
                               MessageIcon::Information);
        // Said now rather than found out at the second press.
        if (const auto notice = UnreadableSerialNotice(m_machine->Drives(), target))
            MessageBoxes::Show(this, QString::fromUtf8(kUnreadableSerialCaption),
                               QString::fromStdString(*notice), MessageIcon::Exclamation);
    }
    m_save->setEnabled(true);
}

void CBackupDlg::OnClearSelection() {
    if (QTreeWidgetItem* root = m_sourceTree->ComputerItem()) {
        root->setExpanded(false);
        qDeleteAll(root->takeChildren());
        m_sourceTree->SetHasChildren(root, 1);
    }
    m_selectionStore.clear();
    m_sourceCaption->SetTextWithTip(QString());
    selectedSourcePath.clear();
    hideTopChecksOnExpand = true;
}

}  // namespace pv::app
