#pragma once

// A small Mustache renderer for the texts the application builds from
// templates (readable key-binding descriptions, on-screen message details).
// Supports variables ({{name}}, {{{name}}}, {{& name}}), sections
// ({{#name}}...{{/name}}), inverted sections ({{^name}}...{{/name}}) and
// comments ({{! ...}}) over a flat context of strings. Output is plain text:
// nothing is HTML-escaped. A name is truthy when it is present and not empty.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirl::platform::mustache {

using Context = std::map<std::string, std::string>;

class MustacheTemplate {
  public:
    // The compiled template, or none when the text is not a valid template
    // (an unclosed tag, a section closed by another name or never closed,
    // an empty name, or a tag this renderer does not support: partials and
    // delimiter changes).
    static std::optional<MustacheTemplate> compile(const std::string& text);

    std::string render(const Context& context) const;

    struct Node;

  private:
    explicit MustacheTemplate(std::vector<Node> nodes);
    std::shared_ptr<const std::vector<Node>> nodes_;
};

struct MustacheTemplate::Node {
    enum class Kind { text, variable, section, invertedSection };
    Kind kind = Kind::text;
    std::string value;  // literal text, or the name of a variable or section
    std::vector<Node> children;
};

}  // namespace mirl::platform::mustache
