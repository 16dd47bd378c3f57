// What the user does with the tree apart from opening items: the four item
// commands, their keys, the context menu, double-click and the colours.
#include <QAction>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QUrl>

#include "gui/treectrl/FileManager.h"
#include "gui/treectrl/TreeFileCtrl.h"

namespace pv {
namespace {

bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// The keys the tree keeps for itself.
bool IsTreeKey(const QKeyEvent& event) {
    const int key = event.key();
    const bool alt = event.modifiers() & Qt::AltModifier;
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    return IsEnterKey(key) || key == Qt::Key_Delete || key == Qt::Key_Backspace ||
           key == Qt::Key_F2 || key == Qt::Key_F5 || (key == Qt::Key_F10 && shift) ||
           (alt && (key == Qt::Key_Left || key == Qt::Key_Right));
}

}  // namespace

// --- the four commands ------------------------------------------------------------

bool CTreeFileCtrl::OpenItem(QTreeWidgetItem* item) {
    if (!m_bOpenEnabled) return false;
    const QString path = ItemToPath(item);
    if (path.isEmpty()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool CTreeFileCtrl::DeleteFromDisk(QTreeWidgetItem* item) {
    if (!m_bDeleteEnabled) return false;
    const QString path = ItemToPath(item);
    if (path.isEmpty() || IsDrive(path)) return false;
    // Into the desktop's trash, where the user can still get it back.
    if (!QFile::moveToTrash(path)) return false;
    DeleteFolderItem(item);
    return true;
}

bool CTreeFileCtrl::BeginRename(QTreeWidgetItem* item) {
    if (!m_bRenameEnabled || !item || IsDriveItem(item)) return false;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    editItem(item);
    return true;
}

// The desktop's file manager shows the properties of the item's file, folder
// or drive; where nothing can, the tree says why.
bool CTreeFileCtrl::ShowProperties(QTreeWidgetItem* item) {
    if (!m_bPropertiesEnabled || !item) return false;
    return FileManager::ShowProperties(
        ItemToPath(item), this,
        [this](const QString& path, const QString& why) { emit PropertiesUnavailable(path, why); });
}

void CTreeFileCtrl::OnBackspaceKey() {}

QAction* CTreeFileCtrl::AddCommand(const char* name, const char* text,
                                   bool (CTreeFileCtrl::*operation)(QTreeWidgetItem*)) {
    auto* command = new QAction(QString::fromUtf8(text), this);
    command->setObjectName(QString::fromUtf8(name));
    connect(command, &QAction::triggered, this,
            [this, operation] { (this->*operation)(currentItem()); });
    return command;
}

std::optional<bool> CTreeFileCtrl::CommandEnabled(const QAction* command) const {
    QTreeWidgetItem* selected = currentItem();
    if (command == m_openAction) return selected && m_bOpenEnabled;
    if (command == m_deleteAction) return selected && m_bDeleteEnabled && !IsDriveItem(selected);
    if (command == m_renameAction) return selected && m_bRenameEnabled && !IsDriveItem(selected);
    if (command == m_propertiesAction) return selected && m_bPropertiesEnabled;
    return std::nullopt;
}

void CTreeFileCtrl::PostCommand(QAction* command) {
    QMetaObject::invokeMethod(command, &QAction::trigger, Qt::QueuedConnection);
}

// --- context menu -------------------------------------------------------------------

void CTreeFileCtrl::OnContextMenu(const QPoint& globalPos) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("treePopup"));
    menu.addAction(m_propertiesAction);
    // The menu offers a command only where its rule allows; the keys keep
    // reaching every command once the menu is gone.
    for (QAction* command : menu.actions())
        command->setEnabled(CommandEnabled(command).value_or(false));
    menu.exec(globalPos);
    for (QAction* command : menu.actions()) command->setEnabled(true);
}

void CTreeFileCtrl::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (event->reason() == QContextMenuEvent::Mouse) {
        // A right-click selects what it hits; empty space clears the selection.
        QTreeWidgetItem* hit = itemAt(event->pos());
        setCurrentItem(hit);
        if (!hit) clearSelection();
        OnContextMenu(event->globalPos());
        return;
    }
    OnContextMenu(SelectionMenuPoint());
}

// The centre of the selected item's text, where a menu opened from the
// keyboard appears.
QPoint CTreeFileCtrl::SelectionMenuPoint() const {
    return viewport()->mapToGlobal(visualItemRect(currentItem()).center());
}

// --- keys -------------------------------------------------------------------------------

bool CTreeFileCtrl::HandleTreeKey(QKeyEvent* event) {
    if (state() == QAbstractItemView::EditingState || !IsTreeKey(*event)) return false;
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool alt = mods & Qt::AltModifier;
    if (key == Qt::Key_F10 && (mods & Qt::ShiftModifier)) {
        OnContextMenu(SelectionMenuPoint());
        return true;
    }
    if (IsEnterKey(key)) {
        PostCommand(alt ? m_propertiesAction : m_openAction);
        return true;
    }
    if (key == Qt::Key_Delete) {
        PostCommand(m_deleteAction);
        return true;
    }
    if (key == Qt::Key_Backspace) {
        OnBackspaceKey();
        return true;
    }
    if (key == Qt::Key_F2) PostCommand(m_renameAction);
    return true;  // F5, Alt+Left and Alt+Right do nothing
}

bool CTreeFileCtrl::event(QEvent* e) {
    // Keys the tree consumes never trigger the window's shortcuts either.
    if (e->type() == QEvent::ShortcutOverride && state() != QAbstractItemView::EditingState &&
        IsTreeKey(*static_cast<QKeyEvent*>(e))) {
        e->accept();
        return true;
    }
    return QTreeWidget::event(e);
}

void CTreeFileCtrl::keyPressEvent(QKeyEvent* event) {
    if (HandleTreeKey(event)) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// --- mouse ----------------------------------------------------------------------------

void CTreeFileCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidgetItem* hit = itemAt(event->position().toPoint());
    QTreeWidgetItem* selected = currentItem();
    if (selected && hit == selected && !GetHasChildren(selected)) PostCommand(m_openAction);
    // The view toggles only items whose children are listed already; one
    // with an expand button and nothing listed yet is opened (and so filled).
    const bool unfilled = hit && GetHasChildren(hit) && hit->childCount() == 0;
    QTreeWidget::mouseDoubleClickEvent(event);
    if (unfilled && expandsOnDoubleClick()) hit->setExpanded(true);
}

// --- colours ------------------------------------------------------------------------------

std::optional<QColor> CTreeFileCtrl::ItemTextColour(QTreeWidgetItem* item, bool selected) const {
    if (!item || selected || !isVisible()) return std::nullopt;
    if (m_bColourCompressed && IsCompressedItem(item)) return m_crCompressed;
    if (m_bColourEncrypted && IsEncryptedItem(item)) return m_crEncrypted;
    return std::nullopt;
}

}  // namespace pv
