#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "settings/language_token_field_model.h"

class QHBoxLayout;
class QLineEdit;
class QStringListModel;

namespace mirl {

// A field of language tokens: each finished entry (Return, a chosen
// completion or a paste) becomes a token; a token's × or Backspace in the
// empty entry removes one. Every change that leaves only finished tokens is
// committed (duplicates dropped, undoable with Ctrl+Z, redone with
// Ctrl+Shift+Z) and reported through `action`. Ctrl+C with an empty entry
// copies the tokens as comma-separated text. Main thread only.
class LanguageTokenField : public QWidget {
  public:
    explicit LanguageTokenField(QWidget* parent = nullptr);
    ~LanguageTokenField() override;

    std::string commaSeparatedValues() const { return model_->commaSeparatedValues(); }
    void setCommaSeparatedValues(const std::string& csv) { model_->setCommaSeparatedValues(csv); }
    // Runs after each commit that changed the list (queued on the main loop).
    std::function<void(LanguageTokenField&)> action;

    // The shown tokens' display strings.
    std::vector<std::string> displayedTokens() const;
    QLineEdit& entry() const { return *entry_; }
    // What typing and pressing Return in the entry does.
    void enterText(const QString& text);
    void removeToken(std::size_t index);
    void paste(const std::string& plainText);
    std::string copy() const;
    bool undo();
    bool redo();
    LanguageTokenFieldModel& model() { return *model_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setTokens(std::vector<LangToken> tokens);
    void tokensChanged();
    void rebuildChips();
    void updateCompletions(const QString& typed);

    std::unique_ptr<LanguageTokenFieldModel> model_;
    std::vector<LangToken> tokens_;
    QHBoxLayout* chips_ = nullptr;
    QLineEdit* entry_ = nullptr;
    QStringListModel* completions_ = nullptr;
    std::vector<std::function<void()>> undoStack_;
    std::vector<std::function<void()>> redoStack_;
    bool undoing_ = false;
    bool redoing_ = false;
};

}  // namespace mirl
