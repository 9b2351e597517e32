#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "key-bindings/criterion.h"

class QHBoxLayout;

namespace mirl {

// One row of cascading choices over the binding editor's command tree: a
// pop-up per level (a text field where the tree asks for a typed value);
// choosing an item shows its children's level after it.
class RuleEditorRow : public QWidget {
  public:
    explicit RuleEditorRow(std::vector<std::shared_ptr<Criterion>> criterions,
                           QWidget* parent = nullptr);

    // The chosen criterion of every level, in order.
    const std::vector<std::shared_ptr<Criterion>>& criteria() const { return chosen_; }
    // Called after every change of the row.
    std::function<void()> rowsDidChange;
    // Chooses, at the level, the item whose text is `displayValue`; false
    // when there is none. A text-field level takes the text instead.
    bool choose(std::size_t level, const std::string& displayValue);

  private:
    void rebuildFrom(std::size_t level);
    void addLevel(const std::vector<std::shared_ptr<Criterion>>& choices);

    std::vector<std::shared_ptr<Criterion>> criterions_;
    std::vector<std::shared_ptr<Criterion>> chosen_;
    std::vector<QWidget*> levels_;
    QHBoxLayout* row_ = nullptr;
};

}  // namespace mirl
