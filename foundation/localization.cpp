#include "foundation/localization.h"

#include <cctype>

#include "foundation/lock.h"

namespace mirl::Localization {

namespace {

std::map<std::string, std::string> englishTable() {
    return {
        {"alert.title_warning", "Warning"},
        {"alert.title_info", "Information"},
        {"alert.title_error", "Error"},
        {"general.ok", "OK"},
        {"general.cancel", "Cancel"},
        {"subencoding.auto", "Auto detect"},
        {"input.value_is_empty", "Value is empty."},
        {"input.already_exists", "Value already exists."},
        {"alert.fatal_error",
         "MirlPlay ran into an error it cannot recover from and has to quit:\n%@"},
        {"alert.error_finding_file", "Cannot find the %@ file."},
        {"alert.wrong_url_format", "The URL is not in a valid format."},
        {"alert.unsupported_url", "This kind of URL is not supported."},
        {"alert.no_such_file", "There is no such file or folder."},
        {"alert.nothing_to_open", "There is nothing that can be opened."},
        {"alert.unsupported_audio", "This audio file is not supported."},
        {"alert.unsupported_sub", "This subtitle file is not supported."},
        {"alert.error_open", "The file could not be opened."},
        {"alert.error_deleting_file", "The file could not be deleted."},
        {"alert.set_default.success", "MirlPlay is now the default player for these file types."},
        {"alert.target_peak.bad_value", "The target peak must be a number."},
        {"alert.config.cannot_create", "The configuration file could not be created."},
        {"alert.config.cannot_write", "The configuration file could not be written."},
        {"alert.keybinding_config.error", "The key binding configuration file cannot be read."},
        {"alert.duplicate_config", "A configuration with this name already exists."},
        {"alert.delete_history.title", "Delete History"},
        {"alert.delete_history.message", "Delete the selected items from the playback history?"},
        {"alert.config.file_existing.title", "File Exists"},
        {"alert.config.file_existing.message",
         "A configuration file with this name exists already. Replace it?"},
        {"alert.jump_to.title", "Jump to"},
        {"alert.jump_to.message", "Enter a time such as 1:30 or 90."},
        {"alert.config.new.title", "New Configuration"},
        {"alert.config.new.message", "Enter a name for the new configuration."},
        {"alert.config.duplicate.title", "Duplicate Configuration"},
        {"alert.config.duplicate.message", "Enter a name for the copy."},
        {"alert.config.rename.title", "Rename Configuration"},
        {"alert.config.rename.message", "Enter a new name for the configuration."},
    };
}

Atomic<std::map<std::string, std::string>>& table() {
    static auto& instance = *new Atomic<std::map<std::string, std::string>>(englishTable());
    return instance;
}

}  // namespace

std::string string(const std::string& key, const std::optional<std::string>& comment) {
    auto text = table().withLock([&](auto& entries) -> std::optional<std::string> {
        auto entry = entries.find(key);
        if (entry == entries.end()) return std::nullopt;
        return entry->second;
    });
    if (text) return *text;
    if (comment && !comment->empty()) return *comment;
    return key;
}

void registerStrings(const std::map<std::string, std::string>& entries) {
    table().withLock([&](auto& current) {
        for (const auto& [key, text] : entries) current[key] = text;
    });
}

std::string format(std::string_view text, const std::vector<std::string>& arguments) {
    std::string result;
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result.push_back(text[i]);
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            result.push_back('%');
            ++i;
            continue;
        }
        size_t j = i + 1;
        std::optional<size_t> position;
        size_t digits = j;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
            ++digits;
        if (digits > j && digits < text.size() && text[digits] == '$') {
            position = std::stoul(std::string(text.substr(j, digits - j)));
            j = digits + 1;
        }
        while (j < text.size() && (text[j] == 'l' || text[j] == 'h' || text[j] == 'q')) ++j;
        if (j < text.size() &&
            std::string_view("@sdiufgx").find(text[j]) != std::string_view::npos) {
            size_t index = position ? *position - 1 : next++;
            if (index < arguments.size()) result += arguments[index];
            i = j;
        } else {
            result.push_back('%');
        }
    }
    return result;
}

}  // namespace mirl::Localization
