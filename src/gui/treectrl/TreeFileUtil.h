#pragma once

#include <QGuiApplication>
#include <QString>
#include <string_view>

#include "gui/treectrl/TreeFileCtrl.h"

namespace pv {

inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Turns the tree's painting off for its lifetime; nested guards turn it on
// again only when the outermost one ends.
class CTreeFileCtrl::RedrawOff {
  public:
    explicit RedrawOff(CTreeFileCtrl* tree, bool active = true) : tree_(active ? tree : nullptr) {
        if (tree_ && tree_->m_redrawOffDepth++ == 0) tree_->setUpdatesEnabled(false);
    }
    ~RedrawOff() {
        if (tree_ && --tree_->m_redrawOffDepth == 0) tree_->setUpdatesEnabled(true);
    }
    RedrawOff(const RedrawOff&) = delete;
    RedrawOff& operator=(const RedrawOff&) = delete;

  private:
    CTreeFileCtrl* tree_;
};

// The wait cursor for the lifetime of the object.
class WaitCursor {
  public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace pv
