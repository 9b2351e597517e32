/*
 * Checks the tokens, the sets and the field model with GoogleTest, without a real widget.
 * FakeField takes the widget's place: its callbacks turn shown text into tokens, count actions and
 * sort undo steps onto two stacks. The model posts its action to the main queue, so a count is up
 * to date only after runReady(), which edit(), undo() and redo() call themselves. Tests that call
 * the model directly have to run the queue before they look at the count.
 */
#include "settings/language_token_field_model.h"

#include <gtest/gtest.h>

#include "platform/dispatch/main_queue.h"

namespace mirl {
namespace {

using platform::dispatch::MainQueue;

// "Japanese" and "Javanese" share a prefix, and French has a second, non-ASCII name; the
// completion test depends on both, and on the order of the entries.
const LanguageList kLanguages = {
    {"en", {"English"}},
    {"fr", {"French", "Fran\u00E7ais"}},
    {"ja", {"Japanese"}},
    {"jv", {"Javanese"}},
};

// A token field: its text is split at line feeds into tokens, as the widget
// does; an undo manager that records undo and redo steps like the platform's.
class FakeField {
  public:
    // The model gets its own short language list, so results do not depend on the full ISO table.
    FakeField()
        : model(LanguageTokenFieldModel::Field{
                    [this](const std::string& text) { setText(text); }, [this] { return tokens; },
                    [this] { ++actions; },
                    [this](std::function<void()> step) { registerUndo(std::move(step)); }},
                &kLanguages) {}

    // Runs while the members still exist, so actions left in the queue reach this object's counter
    // and do not spill into the next test.
    ~FakeField() { MainQueue::runReady(); }

    void setText(const std::string& text) {
        tokens.clear();
        if (text.empty()) return;
        std::size_t start = 0;
        while (true) {
            std::size_t end = text.find('\n', start);
            // At the last piece end is npos, and end - start is still large enough for substr() to
            // take the whole rest. "en\n" gives two tokens, the second one empty.
            tokens.emplace_back(model.representedObjectForEditing(text.substr(start, end - start)));
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }

    // The user edits the tokens, then the field reports the change.
    void edit(std::vector<std::string> editingStrings) {
        tokens.clear();
        for (const std::string& text : editingStrings)
            tokens.emplace_back(model.representedObjectForEditing(text));
        // One mark for each token and no other text tells the model that nothing is still being
        // typed, so it commits.
        model.controlTextDidChange(marks(editingStrings.size()));
        // The action has only been queued so far; running it here lets tests read the count right
        // after edit().
        MainQueue::runReady();
    }

    std::vector<std::string> shown() const {
        std::vector<std::string> result;
        for (const std::any& token : tokens)
            result.push_back(*LanguageTokenFieldModel::displayString(token));
        return result;
    }

    void undo() {
        ASSERT_FALSE(undoStack.empty());
        auto step = std::move(undoStack.back());
        undoStack.pop_back();
        // While this is set, the step the model registers goes to redoStack instead of undoStack.
        undoing = true;
        step();
        undoing = false;
        MainQueue::runReady();
    }
    void redo() {
        ASSERT_FALSE(redoStack.empty());
        auto step = std::move(redoStack.back());
        redoStack.pop_back();
        // The flag is down here, so the step registered in turn lands on undoStack and the change
        // can be undone again.
        step();
        MainQueue::runReady();
    }

    static std::string marks(std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += "\uFFFC";
        return text;
    }

    std::vector<std::any> tokens;
    int actions = 0;
    std::vector<std::function<void()>> undoStack;
    std::vector<std::function<void()>> redoStack;
    bool undoing = false;
    // Declared last, so the tokens, stacks and flags its callbacks use are constructed before it
    // and destroyed after it.
    LanguageTokenFieldModel model;

  private:
    void registerUndo(std::function<void()> step) {
        (undoing ? redoStack : undoStack).push_back(std::move(step));
    }
};

TEST(LangTokenTest, TokensAndSets) {
    LangToken known = LangToken::from("en", kLanguages);
    EXPECT_EQ(known.code, std::optional<std::string>("en"));
    EXPECT_EQ(known.editingString, "English (en)");
    EXPECT_EQ(known.identifierString(), "en");
    // Trimming shows only in the identifier; the editing string keeps the spaces as given.
    LangToken free = LangToken::from("  Foo, Bar ", kLanguages);
    EXPECT_FALSE(free.code);
    EXPECT_EQ(free.identifierString(), "foo; bar");
    EXPECT_EQ(LangToken::from("EN", kLanguages).identifierString(), "en");
    // Lookup is case-sensitive: "EN" is free text although its identifier equals the code "en".
    EXPECT_FALSE(LangToken::from("EN", kLanguages).code);
    EXPECT_EQ(LangToken::from("EN", kLanguages), LangToken::from("EN", kLanguages));
    // Equality looks at the editing strings, here "English (en)" and "EN", so tokens with the same
    // identifier can differ.
    EXPECT_FALSE(LangToken::from("en", kLanguages) == LangToken::from("EN", kLanguages));

    EXPECT_EQ(LangSet::fromCSV(" en , ja ", kLanguages).toCommaSeparatedValues(), "en,ja");
    EXPECT_TRUE(LangSet::fromCSV("", kLanguages).langTokens.empty());
    EXPECT_EQ(LangSet::fromCSV("en,", kLanguages).langTokens.size(), 2u);
    EXPECT_EQ(LangSet::fromCSV("en,", kLanguages).toCommaSeparatedValues(), "en,");
    EXPECT_EQ(LangSet::fromCSV("en,xx", kLanguages).toNewlineSeparatedValues(), "en\nxx");
    // The number 42 is dropped without an error, which leaves two tokens.
    EXPECT_EQ(
        LangSet::fromObjectValue({std::any(known), std::any(42), std::any(free)}).langTokens.size(),
        2u);
}

TEST(LanguageTokenFieldModelTest, SettingTheValueShowsTokensWithoutNotifying) {
    FakeField field;
    field.model.setCommaSeparatedValues("en,xx");
    EXPECT_EQ(field.shown(), (std::vector<std::string>{"en", "xx"}));
    EXPECT_EQ(field.model.commaSeparatedValues(), "en,xx");
    field.model.setCommaSeparatedValues(" en ,  ja ");
    EXPECT_EQ(field.shown(), (std::vector<std::string>{"en", "ja"}));
    field.model.setCommaSeparatedValues("");
    EXPECT_TRUE(field.shown().empty());
    field.model.setCommaSeparatedValues("en,");
    EXPECT_EQ(field.model.commaSeparatedValues(), "en,");
    // Without running the queue, an action posted by mistake would not have been counted yet and
    // the check would pass regardless.
    MainQueue::runReady();
    EXPECT_EQ(field.actions, 0);
    EXPECT_TRUE(field.undoStack.empty());
}

TEST(LanguageTokenFieldModelTest, TypedTextBecomesNormalisedTokens) {
    FakeField field;
    field.edit({"EN"});
    EXPECT_EQ(field.model.commaSeparatedValues(), "en");
    EXPECT_EQ(field.shown(), std::vector<std::string>{"en"});
    // The committed token is still the free text "EN", without a code. Passing its text "en"
    // through the setter looks it up again and finds the language.
    field.model.setCommaSeparatedValues(field.model.commaSeparatedValues());
    EXPECT_TRUE(field.model.savedSet().langTokens[0].code.has_value());

    // The comma inside the second token becomes a semicolon, so the stored text still splits into
    // two pieces.
    field.edit({"en", "Foo, Bar"});
    EXPECT_EQ(field.shown(), (std::vector<std::string>{"en", "foo; bar"}));
    EXPECT_EQ(field.model.commaSeparatedValues(), "en,foo; bar");

    FakeField other;
    other.edit({"Japanese (ja)"});
    EXPECT_EQ(other.shown(), std::vector<std::string>{"ja"});
    // The field was rebuilt from the identifier "ja", and the lookup gave the token its
    // description as editing string.
    EXPECT_EQ(LanguageTokenFieldModel::editingString(other.tokens[0]),
              std::optional<std::string>("Japanese (ja)"));
    // A code in parentheses that names no language is free text of the code.
    EXPECT_EQ(other.model.representedObjectForEditing("Klingon (tlh)").identifierString(), "tlh");
    EXPECT_FALSE(other.model.representedObjectForEditing("Klingon (tlh)").code);
}

TEST(LanguageTokenFieldModelTest, AddingAnExistingLanguageMovesIt) {
    FakeField field;
    field.edit({"en", "ja"});
    ASSERT_EQ(field.actions, 1);
    // The new copy at the end lies farther from the old position 0 than the one still there, so
    // the language moves behind "ja".
    field.edit({"en", "ja", "en"});
    EXPECT_EQ(field.model.commaSeparatedValues(), "ja,en");
    EXPECT_EQ(field.shown(), (std::vector<std::string>{"ja", "en"}));
    EXPECT_EQ(field.actions, 2);

    FakeField front;
    front.edit({"en", "ja"});
    // "en" was at 0 and is now at 0 and 1; the copy at 1 stays, which gives "en,ja" again. That
    // equals the committed list, so no second action is sent, yet the extra token vanishes because
    // the field is refreshed anyway.
    front.edit({"en", "en", "ja"});
    EXPECT_EQ(front.model.commaSeparatedValues(), "en,ja");
    EXPECT_EQ(front.actions, 1);
    EXPECT_EQ(front.shown(), (std::vector<std::string>{"en", "ja"}));
}

TEST(LanguageTokenFieldModelTest, DuplicatesNeverCommittedAreKept) {
    LangSet newSet = LangSet::fromCSV("zz,zz,en", kLanguages);
    // With an empty old set there is no earlier position to measure from, so both copies of "zz"
    // stay.
    EXPECT_EQ(LanguageTokenFieldModel::filterDuplicates(newSet, LangSet{}).toCommaSeparatedValues(),
              "zz,zz,en");
    auto indexes = LanguageTokenFieldModel::countTokenIndexes(newSet);
    EXPECT_EQ(indexes["zz"], (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(indexes["en"], (std::vector<std::size_t>{2}));
    // Equal distance: the earlier copy stays.
    EXPECT_EQ(LanguageTokenFieldModel::filterDuplicates(LangSet::fromCSV("en,ja,en", kLanguages),
                                                        LangSet::fromCSV("ja,en", kLanguages))
                  .toCommaSeparatedValues(),
              "en,ja");
}

TEST(LanguageTokenFieldModelTest, CommitsOnlyWhenOnlyTokensRemain) {
    FakeField field;
    // Set directly instead of through edit(), which would have committed the token at once.
    field.tokens = {std::any(LangToken::from("en", kLanguages))};
    // "jap" is left once the mark is taken out, so the token before it stays uncommitted too.
    field.model.controlTextDidChange("\uFFFCjap");
    // None means that no editing has begun, which differs from an empty text: that would commit.
    field.model.controlTextDidChange(std::nullopt);
    EXPECT_EQ(field.model.commaSeparatedValues(), "");
    field.model.controlTextDidChange("\uFFFC");
    EXPECT_EQ(field.model.commaSeparatedValues(), "en");
    // The end of editing commits an empty field as well and so clears the list.
    field.tokens.clear();
    field.model.controlTextDidEndEditing();
    EXPECT_EQ(field.model.commaSeparatedValues(), "");
}

TEST(LanguageTokenFieldModelTest, UndoAndRedoNotifyTheTarget) {
    FakeField field;
    field.edit({"en"});
    field.edit({"en", "ja"});
    // Each edit changed the list and sent one action. Undo and redo take the same path as an edit,
    // so the count then goes to 3 and 4.
    EXPECT_EQ(field.actions, 2);
    field.undo();
    EXPECT_EQ(field.model.commaSeparatedValues(), "en");
    EXPECT_EQ(field.shown(), std::vector<std::string>{"en"});
    EXPECT_EQ(field.actions, 3);
    field.redo();
    EXPECT_EQ(field.model.commaSeparatedValues(), "en,ja");
    EXPECT_EQ(field.actions, 4);
}

TEST(LanguageTokenFieldModelTest, CompletionsLeaveOutCommittedLanguages) {
    FakeField field;
    // Both sides are lower-cased before comparing, and the results follow the order of kLanguages.
    EXPECT_EQ(field.model.completions("J"),
              (std::vector<std::string>{"Japanese (ja)", "Javanese (jv)"}));
    // Matches only the second name, "Français", and the capital Ç shows that lower-casing goes
    // beyond ASCII; the answer is still the description.
    EXPECT_EQ(field.model.completions("fran\u00C7"), std::vector<std::string>{"French (fr)"});
    EXPECT_TRUE(field.model.completions("jv").empty());  // codes are not matched
    field.edit({"ja"});
    EXPECT_EQ(field.model.completions("j"), std::vector<std::string>{"Javanese (jv)"});
    // Typed but not yet committed: still offered.
    field.tokens.emplace_back(LangToken::from("jv", kLanguages));
    EXPECT_EQ(field.model.completions("j"), std::vector<std::string>{"Javanese (jv)"});
}

TEST(LanguageTokenFieldModelTest, CopyAndPaste) {
    FakeField field;
    std::vector<std::any> tokens = {std::any(LangToken::from("en", kLanguages)),
                                    std::any(LangToken::from("Foo", kLanguages))};
    // Known tokens are copied as their code and free text in normalised form, so "Foo" becomes
    // "foo".
    EXPECT_EQ(LanguageTokenFieldModel::pasteboardText(tokens),
              std::optional<std::string>("en,foo"));
    // One element of another type is enough to withhold the text of all the others.
    tokens.emplace_back(std::string("not a token"));
    EXPECT_EQ(LanguageTokenFieldModel::pasteboardText(tokens), std::nullopt);
    auto pasted = field.model.tokensFromPasteboard("en,ja");
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(pasted[1].code, std::optional<std::string>("ja"));
    EXPECT_TRUE(field.model.tokensFromPasteboard(std::nullopt).empty());

    // The word was not in the committed list before this edit, so neither copy is dropped.
    field.edit({"word", "word"});
    EXPECT_EQ(field.model.commaSeparatedValues(), "word,word");
}

TEST(LanguageTokenFieldModelTest, AFieldGoneBeforeItsActionRunsIsNotCalled) {
    // Declared outside the block, so the counter still exists when the queue runs after the model
    // is gone.
    int actions = 0;
    {
        std::vector<std::any> tokens = {std::any(LangToken::from("en", kLanguages))};
        LanguageTokenFieldModel model(
            {[](const std::string&) {}, [&] { return tokens; }, [&] { ++actions; }, {}},
            &kLanguages);
        model.submitChanges();
        EXPECT_EQ(model.commaSeparatedValues(), "en");
    }
    // The action is still queued, but its weak reference expired with the model, so running the
    // queue does not call it.
    MainQueue::runReady();
    EXPECT_EQ(actions, 0);
}

}  // namespace
}  // namespace mirl
