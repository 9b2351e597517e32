#include "platform/mustache/mustache_template.h"

#include <string_view>

namespace mirl::platform::mustache {
namespace {

using Node = MustacheTemplate::Node;

std::string_view trim(std::string_view s) {
    std::size_t begin = s.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return {};
    std::size_t end = s.find_last_not_of(" \t\r\n");
    return s.substr(begin, end - begin + 1);
}

class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Parses up to the end of the text (when `closing` is empty) or up to the
    // tag closing the section `closing`.
    bool parse(std::vector<Node>& out, std::string_view closing) {
        while (position_ < text_.size()) {
            std::size_t open = text_.find("{{", position_);
            if (open == std::string_view::npos) {
                appendText(out, text_.substr(position_));
                position_ = text_.size();
                break;
            }
            appendText(out, text_.substr(position_, open - position_));
            bool triple = text_.compare(open, 3, "{{{") == 0;
            std::size_t contentStart = open + (triple ? 3 : 2);
            std::size_t close = text_.find(triple ? "}}}" : "}}", contentStart);
            if (close == std::string_view::npos) return false;
            std::string_view tag = text_.substr(contentStart, close - contentStart);
            position_ = close + (triple ? 3 : 2);

            if (triple) {
                if (!appendVariable(out, tag)) return false;
                continue;
            }
            char sigil = tag.empty() ? '\0' : tag[0];
            switch (sigil) {
                case '!':
                    break;
                case '#':
                case '^': {
                    std::string_view name = trim(tag.substr(1));
                    if (name.empty()) return false;
                    Node section;
                    section.kind = sigil == '#' ? Node::Kind::section : Node::Kind::invertedSection;
                    section.value = std::string(name);
                    if (!parse(section.children, name)) return false;
                    out.push_back(std::move(section));
                    break;
                }
                case '/': {
                    std::string_view name = trim(tag.substr(1));
                    return !closing.empty() && name == closing;
                }
                case '>':
                case '=':
                    return false;
                case '&':
                    if (!appendVariable(out, tag.substr(1))) return false;
                    break;
                default:
                    if (!appendVariable(out, tag)) return false;
            }
        }
        // Reaching the end inside a section means it was never closed.
        return closing.empty();
    }

  private:
    static void appendText(std::vector<Node>& out, std::string_view text) {
        if (text.empty()) return;
        if (!out.empty() && out.back().kind == Node::Kind::text) {
            out.back().value += text;
            return;
        }
        out.push_back(Node{Node::Kind::text, std::string(text), {}});
    }

    static bool appendVariable(std::vector<Node>& out, std::string_view tag) {
        std::string_view name = trim(tag);
        if (name.empty()) return false;
        out.push_back(Node{Node::Kind::variable, std::string(name), {}});
        return true;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

bool isTruthy(const Context& context, const std::string& name) {
    auto found = context.find(name);
    return found != context.end() && !found->second.empty();
}

void renderNodes(const std::vector<Node>& nodes, const Context& context, std::string& out) {
    for (const Node& node : nodes) {
        switch (node.kind) {
            case Node::Kind::text:
                out += node.value;
                break;
            case Node::Kind::variable:
                if (auto found = context.find(node.value); found != context.end()) {
                    out += found->second;
                }
                break;
            case Node::Kind::section:
                if (isTruthy(context, node.value)) renderNodes(node.children, context, out);
                break;
            case Node::Kind::invertedSection:
                if (!isTruthy(context, node.value)) renderNodes(node.children, context, out);
                break;
        }
    }
}

}  // namespace

MustacheTemplate::MustacheTemplate(std::vector<Node> nodes)
    : nodes_(std::make_shared<const std::vector<Node>>(std::move(nodes))) {}

std::optional<MustacheTemplate> MustacheTemplate::compile(const std::string& text) {
    std::vector<Node> nodes;
    Parser parser(text);
    if (!parser.parse(nodes, {})) return std::nullopt;
    return MustacheTemplate(std::move(nodes));
}

std::string MustacheTemplate::render(const Context& context) const {
    std::string out;
    renderNodes(*nodes_, context, out);
    return out;
}

}  // namespace mirl::platform::mustache
