#pragma once

#include <QStyledItemDelegate>

namespace pv {

class CTreeFileCtrl;

// Draws compressed folders blue and encrypted ones red, unless selected.
class CTreeFileDelegate : public QStyledItemDelegate {
  public:
    explicit CTreeFileDelegate(CTreeFileCtrl* tree);

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

  private:
    CTreeFileCtrl* tree_;
};

}  // namespace pv
