#pragma once

// The choices of the binding editor's rule editor: one criterion per popup
// item or text field of a row, each with the word it adds to the command.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mirl {

class Criterion {
  public:
    // What the editor shows for a criterion: a popup item with a text, an
    // embedded text field, or a separator line.
    enum class DisplayKind { none, text, textField, separator };

    virtual ~Criterion() = default;

    bool isPlaceholder = false;
    bool isMirlCommand = false;

    // The word this criterion contributes to the command.
    virtual std::string playbackCommandValue() const { return {}; }
    std::size_t childrenCount() const { return children_.size(); }
    // The index must be below `childrenCount()`.
    const std::shared_ptr<Criterion>& child(std::size_t index) const { return children_.at(index); }
    void addChild(std::shared_ptr<Criterion> child) { children_.push_back(std::move(child)); }

    virtual DisplayKind displayKind() const { return DisplayKind::none; }
    // The text of a popup item; empty for the other kinds.
    virtual std::string displayValue() const { return {}; }

  private:
    std::vector<std::shared_ptr<Criterion>> children_;
};

class TextCriterion final : public Criterion {
  public:
    TextCriterion(std::string name, std::string localizedName)
        : name(std::move(name)), localizedName(std::move(localizedName)) {}

    const std::string name;
    const std::string localizedName;

    std::string playbackCommandValue() const override { return name; }
    DisplayKind displayKind() const override { return DisplayKind::text; }
    std::string displayValue() const override { return localizedName; }
};

// A typed value. The editor's text field writes its text here on every
// change, which announces "MirlKeyBindingInputChanged" so that the editor
// recomputes its action text.
class TextFieldCriterion final : public Criterion {
  public:
    static constexpr int fieldWidth = 50;
    static constexpr int fieldHeight = 18;

    const std::string& text() const { return text_; }
    void setText(std::string text);

    std::string playbackCommandValue() const override { return text_; }
    DisplayKind displayKind() const override { return DisplayKind::textField; }

  private:
    std::string text_;
};

class SeparatorCriterion final : public Criterion {
  public:
    DisplayKind displayKind() const override { return DisplayKind::separator; }
};

}  // namespace mirl
