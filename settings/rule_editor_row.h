#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "key-bindings/criteria_path.h"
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

    const std::vector<std::shared_ptr<Criterion>>& criterions() const { return criterions_; }
    // The chosen criterion of every level, in order; empty while the row
    // shows no choice.
    const std::vector<std::shared_ptr<Criterion>>& criteria() const { return chosen_; }
    // Called after every change of the row by the user.
    std::function<void()> rowsDidChange;
    // Chooses, at the level, the item whose text is `displayValue`; false
    // when there is none. A text-field level takes the text instead.
    bool choose(std::size_t level, const std::string& displayValue);
    // Shows the given choices, one per level from the first, without
    // telling `rowsDidChange`: the row follows an action text here rather
    // than composing one.
    void showChoices(const std::vector<CriteriaPath::Step>& steps);
    // Shows no choice at all, for an action the tree cannot compose.
    void showNoChoice();

  private:
    void removeLevelsFrom(std::size_t level);
    // The levels from `level` on anew, after the choice before it.
    void rebuildFrom(std::size_t level);
    void addLevel(const std::vector<std::shared_ptr<Criterion>>& choices);

    std::vector<std::shared_ptr<Criterion>> criterions_;
    std::vector<std::shared_ptr<Criterion>> chosen_;
    std::vector<QWidget*> levels_;
    // While `showChoices` runs: the choices still to make, one per level.
    std::vector<CriteriaPath::Step> shown_;
    QHBoxLayout* row_ = nullptr;
};

}  // namespace mirl
