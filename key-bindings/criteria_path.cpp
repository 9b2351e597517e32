#include "key-bindings/criteria_path.h"

#include <functional>
#include <optional>

#include "key-bindings/key_binding_translator.h"
#include "key-bindings/key_text.h"

namespace mirl {

namespace {

using Criteria = std::vector<std::shared_ptr<Criterion>>;

// A text field's place in a trial path: holds the candidate without
// announcing an input change, which the real field would.
class TrialText final : public Criterion {
  public:
    std::string text;
    std::string playbackCommandValue() const override { return text; }
};

// Calls `leaf` with every path from `choices` down to a criterion without
// children, depth first in menu order, until it answers true.
bool walk(const Criteria& choices, Criteria& path,
          const std::function<bool(const Criteria&)>& leaf) {
    for (const auto& choice : choices) {
        if (choice->displayKind() == Criterion::DisplayKind::separator) continue;
        path.push_back(choice);
        Criteria children;
        for (std::size_t index = 0; index < choice->childrenCount(); ++index)
            children.push_back(choice->child(index));
        if (children.empty() ? leaf(path) : walk(children, path, leaf)) return true;
        path.pop_back();
    }
    return false;
}

// What a text field may hold, in the order tried: each single word of the
// action without a sign, then with it, so that "seek -5" reads as backward
// 5 seconds rather than forward -5; then the runs of several words (the
// values of "cycle-values").
std::vector<std::vector<std::string>> candidates(const std::vector<std::string>& words) {
    std::vector<std::string> unsignedWords, signedWords, runs;
    for (const std::string& word : words) {
        const bool hasSign = word.size() > 1 && word.front() == '-';
        unsignedWords.push_back(hasSign ? word.substr(1) : word);
        if (hasSign) signedWords.push_back(word);
    }
    for (std::size_t first = 0; first < words.size(); ++first) {
        for (std::size_t end = first + 2; end <= words.size(); ++end)
            runs.push_back(key_text::joinedWords({words.begin() + first, words.begin() + end}));
    }
    return {unsignedWords, signedWords, runs};
}

std::vector<std::size_t> textFields(const Criteria& path) {
    std::vector<std::size_t> fields;
    for (std::size_t index = 0; index < path.size(); ++index) {
        if (path[index]->displayKind() == Criterion::DisplayKind::textField)
            fields.push_back(index);
    }
    return fields;
}

std::vector<CriteriaPath::Step> steps(const Criteria& path, std::optional<std::size_t> field,
                                      const std::string& text) {
    std::vector<CriteriaPath::Step> result;
    for (std::size_t index = 0; index < path.size(); ++index)
        result.push_back({path[index], field == index ? text : std::string()});
    return result;
}

// The steps of `leaf` that compose `action`, its text field holding one of
// the candidates; empty when none does.
std::vector<CriteriaPath::Step> match(const Criteria& leaf, const std::string& action,
                                      const std::vector<std::string>& candidates) {
    const std::vector<std::size_t> fields = textFields(leaf);
    if (fields.empty()) {
        if (!KeyBindingTranslator::sameAction(KeyBindingTranslator::string(leaf), action))
            return {};
        return steps(leaf, std::nullopt, {});
    }
    if (fields.size() > 1) return {};
    Criteria trial = leaf;
    auto text = std::make_shared<TrialText>();
    trial[fields.front()] = text;
    for (const std::string& candidate : candidates) {
        text->text = candidate;
        if (KeyBindingTranslator::sameAction(KeyBindingTranslator::string(trial), action))
            return steps(leaf, fields.front(), candidate);
    }
    return {};
}

}  // namespace

std::vector<CriteriaPath::Step> CriteriaPath::find(const Criteria& topLevel,
                                                   const std::string& action) {
    const std::vector<std::string> words = key_text::words(action);
    if (words.empty()) return {};
    std::vector<Step> found;
    for (const std::vector<std::string>& tried : candidates(words)) {
        Criteria path;
        walk(topLevel, path, [&](const Criteria& leaf) {
            found = match(leaf, action, tried);
            return !found.empty();
        });
        if (!found.empty()) return found;
    }
    return found;
}

}  // namespace mirl
