#include "key-bindings/key_binding_translator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>

#include "foundation/strings_table.h"
#include "key-bindings/key_binding_resources.h"
#include "key-bindings/key_text.h"
#include "key-bindings/window_commands.h"
#include "platform/mustache/mustache_template.h"

namespace mirl {
namespace {

using platform::mustache::Context;
using platform::mustache::MustacheTemplate;

const std::set<std::string> kPrefixWords = {
    "no-osd", "osd-auto", "osd-bar", "osd-msg-bar", "raw", "repeatable", "expand-properties"};

std::optional<std::string> lookup(const StringTable& table, const std::string& key) {
    auto found = table.find(key);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

std::optional<double> parseNumber(std::string_view text) {
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty() || text[0] == '+') return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Fills the template context from the action words as the command's
// argument format describes them.
void applyFormat(const std::string& format, const std::vector<std::string>& words,
                 Context& context) {
    std::vector<std::string> tokens = key_text::split(format, " ");
    for (std::size_t n = 0; n < tokens.size(); ++n) {
        const std::string& token = tokens[n];
        std::optional<std::string> word;
        if (n < words.size()) word = words[n];
        if (token.find('#') != std::string::npos) {
            std::vector<std::string> parts = key_text::split(token, "#");
            context[parts[0]] = word ? *word : parts[1];
        } else if (token.find(':') != std::string::npos) {
            std::vector<std::string> parts = key_text::split(token, ":");
            std::vector<std::string> options = key_text::split(parts[1], "|");
            context[parts[0] + "_" + (word ? *word : options.front())] = "true";
            if (word) {
                context[parts[0]] = *word;
            } else {
                context.erase(parts[0]);
            }
        } else if (!key_text::endsWith(token, "...")) {
            if (word) {
                context[token] = *word;
            } else {
                context.erase(token);
            }
        } else {
            std::string name = token.substr(0, token.size() - 3);
            std::vector<std::string> rest;
            if (n < words.size())
                rest.assign(words.begin() + static_cast<std::ptrdiff_t>(n), words.end());
            context[name] = key_text::joinedWords(rest);
        }
    }
}

void adjustSeek(Context& context) {
    auto opt = context.find("opt");
    std::vector<std::string> flags =
        key_text::split(opt == context.end() ? "relative" : opt->second, "+");
    auto any = [&](auto predicate) { return std::any_of(flags.begin(), flags.end(), predicate); };
    auto value = context.find("value");
    if (any([](const std::string& f) { return key_text::startsWith(f, "absolute"); })) {
        context["abs"] = "true";
    } else if (value != context.end() && key_text::startsWith(value->second, "-")) {
        context["bwd"] = "true";
        value->second.erase(0, 1);
    } else {
        context["fwd"] = "true";
    }
    if (any([](const std::string& f) { return key_text::endsWith(f, "percent"); })) {
        context["per"] = "true";
    } else {
        context["sec"] = "true";
    }
    if (any([](const std::string& f) { return f == "exact"; })) {
        context["exact"] = "true";
    } else if (any([](const std::string& f) { return f == "keyframes"; })) {
        context["kf"] = "true";
    }
}

void adjustContext(const std::string& command, const StringTable& l10n, Context& context) {
    if (auto property = context.find("property"); property != context.end()) {
        if (auto text = lookup(l10n, "opt." + property->second)) property->second = *text;
    }
    auto value = context.find("value");
    if (value == context.end()) return;
    if (value->second == "yes" || value->second == "no") {
        if (auto text = lookup(l10n, value->second)) {
            value->second = *text;
        } else {
            context.erase(value);
        }
    } else if (command == "add" && !key_text::startsWith(value->second, "-") &&
               !key_text::startsWith(value->second, "+")) {
        value->second = "+" + value->second;
    }
    if (command == "seek") adjustSeek(context);
}

std::string fallback(std::vector<std::string> words, const StringTable& l10n) {
    if (auto text = lookup(l10n, "cmd." + words.front())) words.front() = *text;
    return key_text::joinedWords(words);
}

// A table that cannot be read is empty: every text then falls back.
StringTable parsedTable(std::string_view text) {
    return StringsTable::parse(text).value_or(StringTable{});
}

// The window commands' labels live in their table, beside their words.
StringTable withWindowCommandLabels(StringTable table) {
    for (const WindowCommand& command : windowCommands()) {
        table.insert_or_assign("mirl." + std::string(command.word), std::string(command.label));
    }
    return table;
}

}  // namespace

const StringTable& KeyBindingTranslator::l10nDic() {
    static const StringTable table =
        withWindowCommandLabels(parsedTable(key_binding_resources::keyBindingStrings()));
    return table;
}

const StringTable& KeyBindingTranslator::playbackCmdFormat() {
    static const StringTable table = parsedTable(key_binding_resources::commandFormatStrings());
    return table;
}

std::string KeyBindingTranslator::readableCommand(const std::vector<std::string>& action,
                                                  bool isMirlCommand) {
    return readableCommand(action, isMirlCommand, l10nDic(), playbackCmdFormat());
}

std::string KeyBindingTranslator::readableCommand(const std::vector<std::string>& action,
                                                  bool isMirlCommand, const StringTable& l10n,
                                                  const StringTable& formats) {
    std::vector<std::string> words;
    for (const std::string& word : action) {
        if (!kPrefixWords.count(word)) words.push_back(word);
    }
    if (words.empty()) return {};
    const std::string& command = words.front();

    if (isMirlCommand) {
        if (auto text = lookup(l10n, "mirl." + command)) return *text;
        return fallback(words, l10n);
    }
    auto format = lookup(formats, command);
    auto templateText = lookup(l10n, "read." + command);
    if (!format || !templateText) return fallback(words, l10n);
    auto compiled = MustacheTemplate::compile(*templateText);
    if (!compiled) return fallback(words, l10n);

    Context context;
    applyFormat(*format, words, context);
    adjustContext(command, l10n, context);
    return compiled->render(context);
}

std::string KeyBindingTranslator::string(const std::vector<std::shared_ptr<Criterion>>& criteria) {
    std::vector<std::string> words;
    for (const auto& criterion : criteria) {
        if (!criterion->isPlaceholder) words.push_back(criterion->playbackCommandValue());
    }
    auto first =
        criteria.empty() ? nullptr : dynamic_cast<const TextCriterion*>(criteria.front().get());
    if (!first) return key_text::joinedWords(words);
    if (first->isMirlCommand) words.insert(words.begin(), "@mirl");

    if (first->name == "add" && !words.empty()) {
        std::optional<double> number = parseNumber(words.back());
        words.pop_back();
        std::string direction;
        if (!words.empty()) {
            direction = words.back();
            words.pop_back();
        }
        if (number) words.push_back(numberText(direction == "minus" ? -*number : *number));
    } else if (first->name == "seek") {
        if (words.size() >= 4 && words[3] == "relative") words.pop_back();
        if (words.size() >= 3) {
            if (std::optional<double> number = parseNumber(words[2])) {
                words[2] = numberText(words[1] == "backward" ? -*number : *number);
            }
        }
        if (words.size() >= 2) words.erase(words.begin() + 1);
    }
    return key_text::joinedWords(words);
}

bool KeyBindingTranslator::sameAction(const std::string& a, const std::string& b) {
    const std::vector<std::string> left = key_text::words(a);
    const std::vector<std::string> right = key_text::words(b);
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                      [](const std::string& x, const std::string& y) {
                          if (x == y) return true;
                          const auto first = parseNumber(x);
                          const auto second = parseNumber(y);
                          return first && second && *first == *second;
                      });
}

std::string KeyBindingTranslator::numberText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    double magnitude = std::fabs(value);
    bool scientific = magnitude != 0 && (magnitude < 1e-4 || magnitude >= 1e16);
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value,
                      scientific ? std::chars_format::scientific : std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (!scientific && text.find('.') == std::string::npos) text += ".0";
    return text;
}

}  // namespace mirl
