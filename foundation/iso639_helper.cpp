#include "foundation/iso639_helper.h"

#include <algorithm>
#include <locale>

#include "foundation/logger.h"
#include "foundation/strings_table.h"

namespace mirl {
// The text of the language table, built into the program.
extern const char* const kISO639Resource;
}  // namespace mirl

namespace mirl::ISO639Helper {

namespace {

std::vector<std::string> splitNames(const std::string& value) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find(';', start);
        if (end == std::string::npos) end = value.size();
        if (end > start) names.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

bool localizedLess(const std::string& a, const std::string& b) {
    static const std::locale* user = [] {
        try {
            return new std::locale("");
        } catch (const std::exception&) {
            return new std::locale();
        }
    }();
    const auto& collate = std::use_facet<std::collate<char>>(*user);
    return collate.compare(a.data(), a.data() + a.size(), b.data(), b.data() + b.size()) < 0;
}

}  // namespace

std::string Language::description() const {
    Logger::ensure(!name.empty(), "Language without a name: " + code);
    return name.front() + " (" + code + ")";
}

const std::map<std::string, std::string>& dictionary() {
    static const auto& table = *[] {
        auto parsed = StringsTable::parse(kISO639Resource);
        if (!parsed) Logger::fatal("Cannot read the ISO639 language table");
        return new std::map<std::string, std::string>(std::move(*parsed));
    }();
    return table;
}

std::vector<Language> languagesFrom(const std::map<std::string, std::string>& dictionary) {
    std::vector<Language> list;
    for (const auto& [code, names] : dictionary) list.push_back(Language{code, splitNames(names)});
    std::stable_sort(list.begin(), list.end(), [](const Language& a, const Language& b) {
        return localizedLess(a.description(), b.description());
    });
    return list;
}

const std::vector<Language>& languages() {
    static const auto& list = *new std::vector<Language>(languagesFrom(dictionary()));
    return list;
}

const Regex& descriptionRegex() {
    static const Regex& regex = *new Regex(R"(^.+?\(([a-z]{2,3})\)$)");
    return regex;
}

}  // namespace mirl::ISO639Helper
