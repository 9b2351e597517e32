#pragma once

// What the language token field does, apart from drawing: it edits an
// ordered list of languages, offers completions from the language names,
// drops duplicates in favour of where the user put the newest copy, commits
// with undo, copies and pastes tokens as comma-separated text, and exchanges
// its value with its owner as one comma-separated string. The token field
// widget forwards its events here and shows what the model hands back.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/lang_token.h"

namespace mirl {

class LanguageTokenFieldModel {
  public:
    // What the model needs of its widget.
    struct Field {
        // Replaces the field's text; the field splits it at line feeds into
        // tokens, each made by representedObjectForEditing().
        std::function<void(const std::string& stringValue)> setStringValue;
        // The field's current tokens (its object value).
        std::function<std::vector<std::any>()> objectValue;
        // Sends the field's action to its target; empty without one.
        std::function<void()> sendAction;
        // Registers an undo step with the field's undo manager; empty without
        // one. Performing the step while undoing registers the redo.
        std::function<void(std::function<void()> undo)> registerUndo;
    };

    explicit LanguageTokenFieldModel(Field field, const LanguageList* languages = nullptr);

    const LangSet& savedSet() const { return savedSet_; }
    LangSet objectValueLangSet() const;

    // The committed list as stored in the settings.
    std::string commaSeparatedValues() const;
    // Shows the list; neither notifies the target nor registers an undo.
    void setCommaSeparatedValues(const std::string& csv);

    void controlTextDidEndEditing();
    // `fieldEditorText` is the plain text of the field editor (tokens stand
    // as U+FFFC), none while no editing has begun. Commits when the field
    // holds only finished tokens.
    void controlTextDidChange(const std::optional<std::string>& fieldEditorText);
    void submitChanges();

    static std::map<std::string, std::vector<std::size_t>> countTokenIndexes(const LangSet& set);
    static LangSet filterDuplicates(const LangSet& newSet, const LangSet& oldSet);
    void makeUndoableUpdate(const LangSet& newSet);

    // Descriptions of the languages whose names begin with the typed text,
    // leaving out those already committed.
    std::vector<std::string> completions(const std::string& substring) const;

    static std::optional<std::string> displayString(const std::any& representedObject);
    static std::optional<std::string> editingString(const std::any& representedObject);
    // A description ("English (en)") gives the language of its code; any
    // other text gives the token of that text.
    LangToken representedObjectForEditing(const std::string& editingString) const;
    // The text a copy puts on the pasteboard; none unless every object is a
    // token (nothing is written then).
    static std::optional<std::string> pasteboardText(const std::vector<std::any>& objects);
    // The tokens a paste of that text gives.
    std::vector<LangToken> tokensFromPasteboard(const std::optional<std::string>& plainText) const;

  private:
    const LanguageList& languages() const;
    void showSet(const LangSet& set);

    Field field_;
    const LanguageList* languages_;
    LangSet savedSet_;
    std::shared_ptr<bool> alive_;
};

}  // namespace mirl
