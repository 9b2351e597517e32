/*
 * Grows a row of widgets from a tree of criteria, one widget per level. levels_ holds the widgets
 * and chosen_ the selected criterion at the same index. Adding a level selects its first item and
 * recurses into that item's children, so a new row is already a complete path. Picking another
 * item cuts both lists after that level and grows them again, and choose() takes the same route by
 * emitting the widgets' own signals.
 */
#include "settings/rule_editor_row.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>

namespace mirl {

namespace {

std::vector<std::shared_ptr<Criterion>> childrenOf(const Criterion& criterion) {
    std::vector<std::shared_ptr<Criterion>> children;
    for (std::size_t index = 0; index < criterion.childrenCount(); ++index) {
        children.push_back(criterion.child(index));
    }
    return children;
}

}  // namespace

RuleEditorRow::RuleEditorRow(std::vector<std::shared_ptr<Criterion>> criterions, QWidget* parent)
    : QWidget(parent), criterions_(std::move(criterions)) {
    setObjectName("RuleEditorRow");
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    addLevel(criterions_);
}

// Recursion ends where a criterion has no children. Only a text field that is the sole choice
// becomes a line edit; among several choices it is listed as a pop-up item.
void RuleEditorRow::addLevel(const std::vector<std::shared_ptr<Criterion>>& choices) {
    if (choices.empty()) return;
    const std::size_t level = levels_.size();
    if (choices.size() == 1 && choices[0]->displayKind() == Criterion::DisplayKind::textField) {
        auto textCriterion = std::static_pointer_cast<TextFieldCriterion>(choices[0]);
        auto* field = new QLineEdit(QString::fromStdString(textCriterion->text()));
        field->setFixedWidth(TextFieldCriterion::fieldWidth + 20);
        QObject::connect(field, &QLineEdit::textEdited, this, [textCriterion](const QString& text) {
            textCriterion->setText(text.toStdString());
        });
        row_->addWidget(field);
        levels_.push_back(field);
        chosen_.push_back(choices[0]);
        addLevel(childrenOf(*choices[0]));
        return;
    }
    auto* popUp = new QComboBox();
    std::vector<std::shared_ptr<Criterion>> items;
    for (const auto& choice : choices) {
        if (choice->displayKind() == Criterion::DisplayKind::separator) {
            popUp->insertSeparator(popUp->count());
            continue;
        }
        // The item's data is its index in items, because separators take up pop-up rows too: for
        // A, separator, B the rows are 0, 1 and 2, but B's data is 1.
        popUp->addItem(QString::fromStdString(choice->displayValue()),
                       static_cast<int>(items.size()));
        items.push_back(choice);
    }
    QObject::connect(popUp, &QComboBox::activated, this, [this, level, popUp, items](int index) {
        const int item = popUp->itemData(index).toInt();
        if (item < 0 || static_cast<std::size_t>(item) >= items.size()) return;
        chosen_.resize(level);
        chosen_.push_back(items[static_cast<std::size_t>(item)]);
        // Only the levels after this one are deleted, so the pop-up whose signal is being handled
        // stays alive.
        rebuildFrom(level + 1);
        if (rowsDidChange) rowsDidChange();
    });
    row_->addWidget(popUp);
    levels_.push_back(popUp);
    // A pop-up without selectable items leaves chosen_ one entry shorter than levels_.
    if (items.empty()) return;
    chosen_.push_back(items[0]);
    addLevel(childrenOf(*items[0]));
}

// Needs a chosen criterion at level - 1, whose children form the next level; the caller stores the
// new pick just before calling.
void RuleEditorRow::rebuildFrom(std::size_t level) {
    while (levels_.size() > level) {
        delete levels_.back();
        levels_.pop_back();
    }
    chosen_.resize(level);
    if (level > 0) addLevel(childrenOf(*chosen_[level - 1]));
}

bool RuleEditorRow::choose(std::size_t level, const std::string& displayValue) {
    if (level >= levels_.size()) return false;
    if (auto* field = qobject_cast<QLineEdit*>(levels_[level])) {
        field->setText(QString::fromStdString(displayValue));
        // setText and setCurrentIndex do not emit the signals the handlers listen to, so they are
        // emitted by hand. The pop-up's handler reports the change itself; for a text field it is
        // reported here.
        Q_EMIT field->textEdited(field->text());
        if (rowsDidChange) rowsDidChange();
        return true;
    }
    auto* popUp = static_cast<QComboBox*>(levels_[level]);
    const int index = popUp->findText(QString::fromStdString(displayValue));
    if (index < 0) return false;
    popUp->setCurrentIndex(index);
    Q_EMIT popUp->activated(index);
    return true;
}

}  // namespace mirl
