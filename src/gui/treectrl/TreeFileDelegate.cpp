/*
 * Lets the tree choose an item's text colour at paint time, by changing only the style option that
 * the base delegate has prepared.
 */
#include "gui/treectrl/TreeFileDelegate.h"

#include "gui/treectrl/TreeFileCtrl.h"

namespace pv {

CTreeFileDelegate::CTreeFileDelegate(CTreeFileCtrl* tree)
    : QStyledItemDelegate(tree), tree_(tree) {}

void CTreeFileDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const {
    // The base may set the text colour from the model, so it runs first.
    QStyledItemDelegate::initStyleOption(option, index);
    const bool selected = option->state & QStyle::State_Selected;
    // The attributes are read at every paint; nothing is cached.
    if (auto colour = tree_->ItemTextColour(tree_->itemFromIndex(index), selected))
        option->palette.setColor(QPalette::Text, *colour);
}

}  // namespace pv
