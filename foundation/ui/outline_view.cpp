/*
 * Expands and collapses tree rows, alone or with all rows below them, and reads the animation
 * setting afresh before each change, so a new value needs no new view.
 */
#include "foundation/ui/outline_view.h"

#include "foundation/settings_access.h"

namespace mirl {

OutlineView::OutlineView(QWidget* parent) : QTreeView(parent) { followAnimationSetting(); }

void OutlineView::followAnimationSetting() {
    setAnimated(!settings_access::boolSetting("disableAnimations", false));
}

void OutlineView::expandItem(const QModelIndex& index, bool expandChildren) {
    followAnimationSetting();
    if (expandChildren) {
        expandRecursively(index);
    } else {
        expand(index);
    }
}

void OutlineView::collapseItem(const QModelIndex& index, bool collapseChildren) {
    followAnimationSetting();
    if (collapseChildren && model()) {
        // Descendants collapse before their parent; a row count of 0 ends the recursion.
        for (int row = 0; row < model()->rowCount(index); ++row) {
            collapseItem(model()->index(row, 0, index), true);
        }
    }
    collapse(index);
}

}  // namespace mirl
