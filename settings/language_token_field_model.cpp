/*
 * Keeps the committed language list and decides when, and in what form, edits in the field replace
 * it. An edit event leads to submitChanges(), which reads the field's tokens, thins out copies by
 * comparison with savedSet_ and passes the result to makeUndoableUpdate(). Edits, undo and redo
 * share that function: it stores the list, queues the action, registers the reverse step and
 * writes the list back to the field. The field is reached only through callbacks, each of which
 * may be empty.
 */
#include "settings/language_token_field_model.h"

#include <cstdlib>
#include <set>

#include "foundation/logger.h"
#include "platform/dispatch/main_queue.h"
#include "platform/text/unicode_case.h"

namespace mirl {

// The language list is kept as a bare pointer, so it has to outlive the model. Queued actions hold
// only a weak reference to alive_, which expires with the model.
LanguageTokenFieldModel::LanguageTokenFieldModel(Field field, const LanguageList* languages)
    : field_(std::move(field)), languages_(languages), alive_(std::make_shared<bool>(true)) {}

const LanguageList& LanguageTokenFieldModel::languages() const {
    return languages_ ? *languages_ : ISO639Helper::languages();
}

void LanguageTokenFieldModel::showSet(const LangSet& set) {
    if (field_.setStringValue) field_.setStringValue(set.toNewlineSeparatedValues());
}

LangSet LanguageTokenFieldModel::objectValueLangSet() const {
    return LangSet::fromObjectValue(field_.objectValue ? field_.objectValue()
                                                       : std::vector<std::any>{});
}

// Reads the committed set, not the field, so tokens that are shown but not yet committed are
// missing from the result.
std::string LanguageTokenFieldModel::commaSeparatedValues() const {
    std::string csv = savedSet_.toCommaSeparatedValues();
    Logger::log([&] { return "LTF Generated CSV from savedSet: " + csv; }, Logger::Level::verbose);
    return csv;
}

void LanguageTokenFieldModel::setCommaSeparatedValues(const std::string& csv) {
    Logger::log([&] { return "LTF Setting savedSet from CSV: " + csv; });
    // Written directly rather than through makeUndoableUpdate(), which is what keeps the action
    // and the undo step out of it.
    savedSet_ = LangSet::fromCSV(csv, languages());
    showSet(savedSet_);
}

// Commits without checking for unfinished text, so the field has to turn such text into a token
// before calling this.
void LanguageTokenFieldModel::controlTextDidEndEditing() {
    Logger::log("LTF Submitting changes from controlTextDidEndEditing()");
    submitChanges();
}

void LanguageTokenFieldModel::controlTextDidChange(
    const std::optional<std::string>& fieldEditorText) {
    if (!fieldEditorText) return;
    // U+FFFC stands for each finished token; anything else is text still
    // being typed.
    static const std::string kTokenMark = "\uFFFC";
    std::string rest;
    std::size_t start = 0;
    while (true) {
        std::size_t mark = fieldEditorText->find(kTokenMark, start);
        rest += fieldEditorText->substr(
            start, mark == std::string::npos ? std::string::npos : mark - start);
        if (mark == std::string::npos) break;
        // The mark takes several bytes in UTF-8, so the search resumes after its whole length. For
        // a mark followed by "jap", rest ends as "jap" and nothing is committed; an empty text
        // leaves rest empty and commits.
        start = mark + kTokenMark.size();
    }
    if (!rest.empty()) return;
    Logger::log("LTF Submitting changes from controlTextDidChange()");
    submitChanges();
}

void LanguageTokenFieldModel::submitChanges() {
    makeUndoableUpdate(filterDuplicates(objectValueLangSet(), savedSet_));
}

// The positions of each identifier are in ascending order; filterDuplicates() relies on this when
// it takes front() as the first copy.
std::map<std::string, std::vector<std::size_t>> LanguageTokenFieldModel::countTokenIndexes(
    const LangSet& set) {
    std::map<std::string, std::vector<std::size_t>> indexes;
    for (std::size_t i = 0; i < set.langTokens.size(); ++i)
        indexes[set.langTokens[i].identifierString()].push_back(i);
    return indexes;
}

// Of several copies of a committed token, keeps the one farthest from its old position, taken as
// the one the user just placed. With old "en,ja" and new "en,ja,en", "en" was at 0 and is now at 0
// and 2; the distances are 0 and 2, so the copy at 2 stays and the result is "ja,en".
LangSet LanguageTokenFieldModel::filterDuplicates(const LangSet& newSet, const LangSet& oldSet) {
    auto newIndexes = countTokenIndexes(newSet);
    auto oldIndexes = countTokenIndexes(oldSet);
    std::set<std::size_t> removed;
    for (const auto& [identifier, positions] : newIndexes) {
        if (positions.size() < 2) continue;
        auto old = oldIndexes.find(identifier);
        // A copy that was never committed is left alone, duplicates and all.
        if (old == oldIndexes.end()) continue;
        // Signed, because a copy may lie before the old position and an unsigned difference would
        // wrap round.
        auto oldPosition = static_cast<long long>(old->second.front());
        std::size_t kept = positions.front();
        for (std::size_t position : positions) {
            // Strictly greater, so at equal distance the earlier copy stays.
            if (std::llabs(static_cast<long long>(position) - oldPosition) >
                std::llabs(static_cast<long long>(kept) - oldPosition)) {
                kept = position;
            }
        }
        for (std::size_t position : positions) {
            if (position != kept) removed.insert(position);
        }
    }
    LangSet result;
    for (std::size_t i = 0; i < newSet.langTokens.size(); ++i) {
        if (!removed.count(i)) result.langTokens.push_back(newSet.langTokens[i]);
    }
    return result;
}

// Also the body of the undo step: called with the old set, it registers a step back to the set it
// replaces, and that step is the redo.
void LanguageTokenFieldModel::makeUndoableUpdate(const LangSet& newSet) {
    // Compared as text, so tokens that differ only in how they were typed, such as "EN" and the
    // known "en", count as no change. The field is still refreshed below.
    if (savedSet_.toCommaSeparatedValues() == newSet.toCommaSeparatedValues()) {
        Logger::log("LTF No changes to lang set");
    } else {
        // Copied before savedSet_ is overwritten, as the undo step needs the earlier list.
        LangSet oldSet = savedSet_;
        savedSet_ = newSet;
        if (field_.sendAction) {
            // The action runs after the current event; a field gone by then
            // is not called.
            platform::dispatch::MainQueue::post(
                [alive = std::weak_ptr<bool>(alive_), action = field_.sendAction] {
                    if (alive.lock()) action();
                });
        }
        if (field_.registerUndo)
            field_.registerUndo([this, oldSet] { makeUndoableUpdate(oldSet); });
    }
    // Rebuilt from the identifiers: free text shows normalised, removed
    // duplicates disappear.
    showSet(newSet);
}

std::vector<std::string> LanguageTokenFieldModel::completions(const std::string& substring) const {
    std::string typed = platform::text::toLowercase(substring);
    std::set<std::string> committed;
    for (const LangToken& token : savedSet_.langTokens) {
        if (token.code) committed.insert(*token.code);
    }
    std::vector<std::string> result;
    for (const ISO639Helper::Language& language : languages()) {
        if (committed.count(language.code)) continue;
        for (const std::string& name : language.name) {
            // With position 0, rfind() tests only for a prefix. The break below lists a language
            // once even if several of its names match, as "French" and "Français" do for "fr".
            if (platform::text::toLowercase(name).rfind(typed, 0) == 0) {
                result.push_back(language.description());
                break;
            }
        }
    }
    return result;
}

std::optional<std::string> LanguageTokenFieldModel::displayString(
    const std::any& representedObject) {
    if (const LangToken* token = std::any_cast<LangToken>(&representedObject))
        return token->identifierString();
    return std::nullopt;
}

std::optional<std::string> LanguageTokenFieldModel::editingString(
    const std::any& representedObject) {
    if (const LangToken* token = std::any_cast<LangToken>(&representedObject))
        return token->editingString;
    return std::nullopt;
}

LangToken LanguageTokenFieldModel::representedObjectForEditing(
    const std::string& editingString) const {
    // The first capture is the code, so "Japanese (ja)" is looked up as "ja" and a chosen
    // completion becomes its language. Without a usable capture the whole text is looked up, which
    // also accepts a bare code.
    std::vector<std::string> captures = ISO639Helper::descriptionRegex().captures(editingString);
    if (captures.size() >= 2 && !captures[1].empty())
        return LangToken::from(captures[1], languages());
    return LangToken::from(editingString, languages());
}

std::optional<std::string> LanguageTokenFieldModel::pasteboardText(
    const std::vector<std::any>& objects) {
    LangSet set;
    for (const std::any& object : objects) {
        const LangToken* token = std::any_cast<LangToken>(&object);
        // One foreign object voids the whole copy. An empty list is different: it gives an empty
        // text, not none.
        if (!token) return std::nullopt;
        set.langTokens.push_back(*token);
    }
    return set.toCommaSeparatedValues();
}

// Pieces are compared with the codes only; descriptions are not taken apart here as they are in
// representedObjectForEditing().
std::vector<LangToken> LanguageTokenFieldModel::tokensFromPasteboard(
    const std::optional<std::string>& plainText) const {
    if (!plainText) return {};
    return LangSet::fromCSV(*plainText, languages()).langTokens;
}

}  // namespace mirl
