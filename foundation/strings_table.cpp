/*
 * Reads the text of a table in one left-to-right pass and gathers its entries into a map. parse()
 * builds a Parser for a single call, and the helpers share one cursor, position_, which only moves
 * forward. table() asks for key, equals sign, value and semicolon in that order, and the first
 * mismatch discards the entries read so far.
 */
#include "foundation/strings_table.h"

namespace mirl::StringsTable {

namespace {

class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<std::map<std::string, std::string>> table() {
        std::map<std::string, std::string> entries;
        // Trailing blanks and comments are skipped before the end test, so they end the loop
        // instead of being read as a key. Empty text therefore gives an empty map, not nullopt.
        while (skipSpaceAndComments(), position_ < text_.size()) {
            auto key = quoted();
            if (!key || !expect('=')) return std::nullopt;
            auto value = quoted();
            if (!value || !expect(';')) return std::nullopt;
            // A repeated key keeps its last value.
            entries[*key] = *value;
        }
        return entries;
    }

  private:
    void skipSpaceAndComments() {
        while (position_ < text_.size()) {
            char c = text_[position_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++position_;
            } else if (text_.substr(position_, 2) == "/*") {
                size_t end = text_.find("*/", position_ + 2);
                position_ = end == std::string_view::npos ? text_.size() : end + 2;
            } else if (text_.substr(position_, 2) == "//") {
                size_t end = text_.find('\n', position_);
                position_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else {
                return;
            }
        }
    }

    bool expect(char c) {
        skipSpaceAndComments();
        if (position_ >= text_.size() || text_[position_] != c) return false;
        ++position_;
        return true;
    }

    std::optional<std::string> quoted() {
        if (!expect('"')) return std::nullopt;
        std::string value;
        while (position_ < text_.size()) {
            char c = text_[position_++];
            if (c == '"') return value;
            if (c == '\\' && position_ < text_.size()) {
                char escaped = text_[position_++];
                // An escape other than \n or \t stands for the character itself, which covers \"
                // and \\.
                value.push_back(escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped);
            } else {
                value.push_back(c);
            }
        }
        return std::nullopt;
    }

    std::string_view text_;
    size_t position_ = 0;
};

}  // namespace

std::optional<std::map<std::string, std::string>> parse(std::string_view text) {
    return Parser(text).table();
}

}  // namespace mirl::StringsTable
