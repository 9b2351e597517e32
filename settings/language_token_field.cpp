/*
 * Shows the token list as a row of buttons in front of a line edit and turns key presses, clicks
 * and clipboard text into changes of tokens_. Such a change is made in tokens_ first; the model
 * then reads it through objectValue, commits it and answers through setStringValue with a cleaned
 * list that replaces tokens_. So tokens_ is the working copy, and the model's saved set the
 * committed one. The undo and redo stacks live here, but the model makes their steps.
 */
#include "settings/language_token_field.h"

#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>
#include <QToolButton>

#include "platform/dispatch/main_queue.h"

namespace mirl {

LanguageTokenField::LanguageTokenField(QWidget* parent) : QWidget(parent) {
    setObjectName("LanguageTokenField");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(4);
    chips_ = new QHBoxLayout();
    chips_->setSpacing(3);
    row->addLayout(chips_);
    entry_ = new QLineEdit();
    entry_->setFrame(false);
    entry_->setMinimumWidth(80);
    row->addWidget(entry_, 1);
    completions_ = new QStringListModel(this);
    auto* completer = new QCompleter(completions_, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // updateCompletions() has already chosen the matches, so the popup lists them as they are.
    // Filtering by prefix again would drop "French (fr)" when the typed text matched another of
    // the language's names.
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    entry_->setCompleter(completer);
    entry_->installEventFilter(this);
    QObject::connect(entry_, &QLineEdit::textEdited, this,
                     [this](const QString& typed) { updateCompletions(typed); });
    // Return emits returnPressed before editingFinished, so enterText() has emptied the entry when
    // the handler below runs, and the text does not become a second token.
    QObject::connect(entry_, &QLineEdit::returnPressed, this, [this] {
        if (!entry_->text().isEmpty()) enterText(entry_->text());
    });
    // Leaving the field keeps what was typed: the unfinished text becomes a
    // token and the list is committed, as Return would have done.
    QObject::connect(entry_, &QLineEdit::editingFinished, this, [this] {
        if (!entry_->text().isEmpty()) {
            tokens_.push_back(model_->representedObjectForEditing(entry_->text().toStdString()));
            entry_->clear();
            rebuildChips();
        }
        model_->controlTextDidEndEditing();
    });
    QObject::connect(completer, qOverload<const QString&>(&QCompleter::activated), this,
                     [this](const QString& chosen) {
                         // Posted so that it runs after the completer's signal has been handled in
                         // full. If the entry is empty by then, its text has already been taken,
                         // and nothing more is added.
                         platform::dispatch::MainQueue::post([this, chosen] {
                             if (!entry_->text().isEmpty()) enterText(chosen);
                         });
                     });

    LanguageTokenFieldModel::Field field;
    field.setStringValue = [this](const std::string& value) {
        std::vector<LangToken> tokens;
        std::size_t begin = 0;
        // An empty value means no tokens, while a trailing line feed means a last empty token: for
        // "en\n" begin reaches 3, equal to the size, and one more pass adds it. At 4 the loop
        // ends.
        while (!value.empty() && begin <= value.size()) {
            const std::size_t end = std::min(value.find('\n', begin), value.size());
            tokens.push_back(model_->representedObjectForEditing(value.substr(begin, end - begin)));
            begin = end + 1;
        }
        setTokens(std::move(tokens));
    };
    field.objectValue = [this] {
        std::vector<std::any> objects;
        for (const LangToken& token : tokens_) objects.emplace_back(token);
        return objects;
    };
    field.sendAction = [this] {
        if (action) action(*this);
    };
    field.registerUndo = [this](std::function<void()> step) {
        // The model registers a step during undo and redo too. One made while undoing is the redo
        // step; one made while redoing must leave the remaining redo steps in place; one from an
        // ordinary edit makes them obsolete.
        if (undoing_) {
            redoStack_.push_back(std::move(step));
        } else {
            if (!redoing_) redoStack_.clear();
            undoStack_.push_back(std::move(step));
        }
    };
    // The callbacks above use model_ only when called, and the model's constructor calls none of
    // them, so they can be built before it exists.
    model_ = std::make_unique<LanguageTokenFieldModel>(std::move(field));
}

LanguageTokenField::~LanguageTokenField() = default;

std::vector<std::string> LanguageTokenField::displayedTokens() const {
    std::vector<std::string> shown;
    for (const LangToken& token : tokens_)
        shown.push_back(LanguageTokenFieldModel::displayString(token).value_or(""));
    return shown;
}

void LanguageTokenField::enterText(const QString& text) {
    entry_->clear();
    tokens_.push_back(model_->representedObjectForEditing(text.toStdString()));
    tokensChanged();
}

void LanguageTokenField::removeToken(std::size_t index) {
    if (index >= tokens_.size()) return;
    tokens_.erase(tokens_.begin() + static_cast<std::ptrdiff_t>(index));
    tokensChanged();
}

void LanguageTokenField::paste(const std::string& plainText) {
    for (LangToken& token : model_->tokensFromPasteboard(plainText))
        tokens_.push_back(std::move(token));
    tokensChanged();
}

std::string LanguageTokenField::copy() const {
    // All elements are LangToken values, so pasteboardText() does give a text here; without tokens
    // it is empty.
    std::vector<std::any> objects(tokens_.begin(), tokens_.end());
    return LanguageTokenFieldModel::pasteboardText(objects).value_or("");
}

bool LanguageTokenField::undo() {
    if (undoStack_.empty()) return false;
    // The step is kept in a local while it runs: the set it passes on by reference is stored
    // inside the step, so it has to live until the call returns.
    auto step = std::move(undoStack_.back());
    undoStack_.pop_back();
    // The model calls registerUndo within step(), not later, so the flag is needed only around
    // this call.
    undoing_ = true;
    step();
    undoing_ = false;
    return true;
}

bool LanguageTokenField::redo() {
    if (redoStack_.empty()) return false;
    auto step = std::move(redoStack_.back());
    redoStack_.pop_back();
    redoing_ = true;
    step();
    redoing_ = false;
    return true;
}

bool LanguageTokenField::eventFilter(QObject* watched, QEvent* event) {
    if (watched != entry_ || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Both keys are consumed even when there is nothing to undo or redo, so the line edit's own
    // text undo does not see them, whatever the entry holds.
    if (key->matches(QKeySequence::Undo)) return undo(), true;
    if (key->matches(QKeySequence::Redo)) return redo(), true;
    // With text in the entry, Backspace, Copy and Paste keep their usual meaning for that text.
    if (entry_->text().isEmpty()) {
        if (key->key() == Qt::Key_Backspace && !tokens_.empty()) {
            removeToken(tokens_.size() - 1);
            return true;
        }
        if (key->matches(QKeySequence::Copy)) {
            QApplication::clipboard()->setText(QString::fromStdString(copy()));
            return true;
        }
        if (key->matches(QKeySequence::Paste)) {
            paste(QApplication::clipboard()->text().toStdString());
            return true;
        }
    }
    return false;
}

// Takes the list the model hands back. Going through tokensChanged() here would commit again, and
// since each commit ends by showing its list, the two would call each other without end.
void LanguageTokenField::setTokens(std::vector<LangToken> tokens) {
    tokens_ = std::move(tokens);
    rebuildChips();
}

void LanguageTokenField::tokensChanged() {
    rebuildChips();
    // Only finished tokens are left: the field editor holds just the
    // stand-ins of the tokens.
    model_->controlTextDidChange(std::string());
}

void LanguageTokenField::rebuildChips() {
    while (QLayoutItem* item = chips_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (std::size_t index = 0; index < tokens_.size(); ++index) {
        auto* chip = new QToolButton();
        const std::string shown =
            LanguageTokenFieldModel::displayString(tokens_[index]).value_or("");
        chip->setText(QString::fromStdString(shown) + "  ×");
        chip->setToolTip(QString::fromStdString(tokens_[index].editingString));
        chip->setStyleSheet(
            "QToolButton { border-radius: 8px; padding: 1px 6px; "
            "background: palette(midlight); }");
        // The captured index is the chip's position when it was built, so the chips have to be
        // rebuilt whenever tokens_ changes, or a click would remove another token.
        QObject::connect(chip, &QToolButton::clicked, this, [this, index] { removeToken(index); });
        chips_->addWidget(chip);
    }
}

void LanguageTokenField::updateCompletions(const QString& typed) {
    QStringList list;
    // The model treats an empty prefix as matching every name, so without this check an emptied
    // entry would be offered all uncommitted languages.
    if (!typed.isEmpty()) {
        for (const std::string& completion : model_->completions(typed.toStdString())) {
            list << QString::fromStdString(completion);
        }
    }
    completions_->setStringList(list);
}

}  // namespace mirl
