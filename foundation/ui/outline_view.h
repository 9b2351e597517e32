#pragma once

#include <QTreeView>

namespace mirl {

// A tree whose rows expand and collapse without animation while the
// "disableAnimations" setting is on.
class OutlineView : public QTreeView {
  public:
    explicit OutlineView(QWidget* parent = nullptr);
    void expandItem(const QModelIndex& index, bool expandChildren = false);
    void collapseItem(const QModelIndex& index, bool collapseChildren = false);

  private:
    void followAnimationSetting();
};

}  // namespace mirl
