// What the user does with the tree apart from opening items: the four item
// commands, their keys, the context menu, double-click and the colours.
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QUrl>

#include "gui/treectrl/TreeFileCtrl.h"

namespace pv {
namespace {

constexpr int kFileManagerTimeoutMs = 5000;

// Without a file manager to show the properties, the folder itself is opened
// with the desktop's default handler, which is the nearest the desktop has.
bool OpenWithDesktop(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// The keys the tree keeps for itself (PreTranslateMessage).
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
    QTreeWidgetItem* parent = item->parent();
    delete item;
    if (parent && parent->childCount() == 0) SetHasChildren(parent, 0);
    return true;
}

bool CTreeFileCtrl::BeginRename(QTreeWidgetItem* item) {
    if (!m_bRenameEnabled || !item || IsDriveItem(item)) return false;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    editItem(item);
    return true;
}

// The desktop's file manager shows the properties of the item's file, folder
// or drive; false when nothing answers on the session bus.
bool CTreeFileCtrl::ShowProperties(QTreeWidgetItem* item) {
    if (!m_bPropertiesEnabled || !item) return false;
    const QString path = ItemToPath(item);
    if (path.isEmpty()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return OpenWithDesktop(path);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItemProperties"));
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // A file manager that is slow to start must not hold up the window; an
    // absent one answers with an error at once, through the bus.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [path](QDBusPendingCallWatcher* done) {
                if (done->isError()) OpenWithDesktop(path);
                done->deleteLater();
            });
    return true;
}

void CTreeFileCtrl::OnBackspaceKey() {}

void CTreeFileCtrl::OnCommand(int id) {
    QTreeWidgetItem* selected = currentItem();
    switch (id) {
        case ID_TREE_OPEN:
            OpenItem(selected);
            break;
        case ID_TREE_DELETE:
            DeleteFromDisk(selected);
            break;
        case ID_TREE_RENAME:
            BeginRename(selected);
            break;
        case ID_TREE_PROPERTIES:
            ShowProperties(selected);
            break;
        default:
            break;
    }
}

std::optional<bool> CTreeFileCtrl::CommandEnabled(int id) const {
    QTreeWidgetItem* selected = currentItem();
    switch (id) {
        case ID_TREE_OPEN:
            return selected && m_bOpenEnabled;
        case ID_TREE_DELETE:
            return selected && m_bDeleteEnabled && !IsDriveItem(selected);
        case ID_TREE_RENAME:
            return selected && m_bRenameEnabled && !IsDriveItem(selected);
        case ID_TREE_PROPERTIES:
            return selected && m_bPropertiesEnabled;
        default:
            return std::nullopt;
    }
}

// A posted command reaches its operation after the key that caused it, and
// acts on whatever is selected then.
void CTreeFileCtrl::PostCommand(int id) {
    QMetaObject::invokeMethod(
        this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
}

// --- context menu -------------------------------------------------------------------

void CTreeFileCtrl::OnInitMenuPopup(QMenu* menu) const {
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        QAction* ruled = action;
        if (QMenu* sub = action->menu(); sub && !sub->actions().isEmpty())
            ruled = sub->actions().first();
        bool ok = false;
        const int id = ruled->data().toInt(&ok);
        if (!ok) continue;
        action->setEnabled(CommandEnabled(id).value_or(false));
    }
}

void CTreeFileCtrl::OnContextMenu(const QPoint& globalPos) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("treePopup"));
    QAction* properties = menu.addAction(QStringLiteral("&Properties"));
    properties->setData(ID_TREE_PROPERTIES);
    OnInitMenuPopup(&menu);
    if (QAction* chosen = menu.exec(globalPos)) OnCommand(chosen->data().toInt());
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

bool CTreeFileCtrl::PreTranslateMessage(QKeyEvent* event) {
    if (state() == QAbstractItemView::EditingState || !IsTreeKey(*event)) return false;
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool alt = mods & Qt::AltModifier;
    if (key == Qt::Key_F10 && (mods & Qt::ShiftModifier)) {
        OnContextMenu(SelectionMenuPoint());
        return true;
    }
    if (IsEnterKey(key)) {
        PostCommand(alt ? ID_TREE_PROPERTIES : ID_TREE_OPEN);
        return true;
    }
    if (key == Qt::Key_Delete) {
        PostCommand(ID_TREE_DELETE);
        return true;
    }
    if (key == Qt::Key_Backspace) {
        OnBackspaceKey();
        return true;
    }
    if (key == Qt::Key_F2) PostCommand(ID_TREE_RENAME);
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
    if (PreTranslateMessage(event)) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// --- mouse ----------------------------------------------------------------------------

void CTreeFileCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidgetItem* hit = itemAt(event->position().toPoint());
    QTreeWidgetItem* selected = currentItem();
    if (selected && hit == selected && !GetHasChildren(selected)) PostCommand(ID_TREE_OPEN);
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
