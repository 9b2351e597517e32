/*
 * Turns a dictionary of typed values into a JSON document and back, and keeps that document on
 * disk. Each value becomes an object with one member, named after its type, so that integers,
 * reals, text and raw bytes come back as the kind they were. An entry that does not decode is kept
 * as raw JSON beside the good ones, and passing that map to write puts it back into the file. If
 * the document as a whole cannot be read, load renames it out of the way and reports that in a
 * warning.
 */
#include "platform/defaults/defaults_file.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "platform/files/file_operations.h"

namespace mirl::platform::defaults {
namespace {

using Json = nlohmann::json;

constexpr const char* formatName = "com.quorvant.mirl.defaults";
constexpr int formatVersion = 1;

// A character's position is its 6-bit value, for encoding and decoding alike, so the order is part
// of the file format.
constexpr char base64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and writes them as four characters, with '=' for those that carry
// no input. The single byte 0x4d gives the 24 bits 0x4d0000, whose sextets start 19 and 16, hence
// "TQ==".
std::string encodeBase64(const Value::Bytes& bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t chunk = (bytes[i] << 16) |
                                    (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                                    (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        text += base64Alphabet[(chunk >> 18) & 63];
        text += base64Alphabet[(chunk >> 12) & 63];
        text += i + 1 < bytes.size() ? base64Alphabet[(chunk >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? base64Alphabet[chunk & 63] : '=';
    }
    return text;
}

// Strict: the length must be a multiple of four, and whitespace or any other foreign character
// fails the whole text. Empty text gives empty bytes.
std::optional<Value::Bytes> decodeBase64(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    Value::Bytes bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t chunk = 0;
        int padding = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            std::uint32_t sextet = 0;
            // Padding is accepted only as the third or fourth character of the last group. Once
            // one '=' is seen, the next branch takes no more letters, so "TQ=x" fails.
            if (c == '=' && i + 4 == text.size() && j >= 2) {
                ++padding;
            } else if (const char* p = std::strchr(base64Alphabet, c); p && c != '\0' && !padding) {
                sextet = static_cast<std::uint32_t>(p - base64Alphabet);
            } else {
                return std::nullopt;
            }
            chunk = (chunk << 6) | sextet;
        }
        bytes.push_back(static_cast<std::uint8_t>(chunk >> 16));
        // Each '=' takes one byte off the group: "TQ==" yields 0x4d alone.
        if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(chunk >> 8));
        if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(chunk));
    }
    return bytes;
}

// The library's serialiser does the check: dump() throws a type_error on a string that is not
// valid UTF-8.
bool isValidUtf8(const std::string& text) {
    try {
        (void)Json(text).dump();
        return true;
    } catch (const Json::type_error&) {
        return false;
    }
}

// Containers recurse, so their elements carry tags of their own: an array holding the integer 5
// becomes {"array": [{"int": 5}]}. A new kind needs a case here and a matching tag in decodeValue.
Json encodeValue(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::boolean:
            return {{"bool", *value.ifBool()}};
        case Value::Kind::integer:
            return {{"int", *value.ifInteger()}};
        case Value::Kind::real:
            return {{"double", *value.ifReal()}};
        case Value::Kind::string: {
            // JSON text must be UTF-8; other bytes (a Latin-1 file name) are
            // kept exactly, as base64.
            const std::string& text = *value.ifString();
            if (isValidUtf8(text)) return {{"string", text}};
            return {{"stringBytes", encodeBase64(Value::Bytes(text.begin(), text.end()))}};
        }
        case Value::Kind::data:
            return {{"data", encodeBase64(*value.ifData())}};
        case Value::Kind::array: {
            Json elements = Json::array();
            for (const auto& element : *value.ifArray()) elements.push_back(encodeValue(element));
            return {{"array", elements}};
        }
        case Value::Kind::dictionary: {
            Json members = Json::object();
            for (const auto& [key, element] : *value.ifDictionary()) {
                members[key] = encodeValue(element);
            }
            return {{"dictionary", members}};
        }
    }
    // Only a kind outside the enumeration gets here; decodeValue refuses the resulting null
    // because it is not an object.
    return nullptr;
}

// The inverse of encodeValue. The tag and the JSON type of its body must both fit, else the result
// is empty. One bad element fails the container around it, so a nested fault makes the whole
// top-level entry unreadable instead of silently dropping a part.
std::optional<Value> decodeValue(const Json& json) {
    if (!json.is_object() || json.size() != 1) return std::nullopt;
    // The member is read through a named iterator: items() hands out a proxy
    // that lives only as long as the iterator that made it.
    const auto member = json.begin();
    const std::string& tag = member.key();
    const Json& body = member.value();
    if (tag == "bool" && body.is_boolean()) return Value(body.get<bool>());
    if (tag == "int" && body.is_number_integer()) {
        // The parser holds non-negative integers as unsigned. 9223372036854775808 is one past the
        // signed range and would turn negative in the conversion, so it is refused.
        if (body.is_number_unsigned() && body.get<std::uint64_t>() > INT64_MAX) return std::nullopt;
        return Value(body.get<std::int64_t>());
    }
    // Any JSON number will do, so a body written as 3 reads as 3.0.
    if (tag == "double" && body.is_number()) return Value(body.get<double>());
    if (tag == "string" && body.is_string()) return Value(body.get<std::string>());
    if (tag == "stringBytes" && body.is_string()) {
        auto bytes = decodeBase64(body.get<std::string>());
        if (!bytes) return std::nullopt;
        return Value(std::string(bytes->begin(), bytes->end()));
    }
    if (tag == "data" && body.is_string()) {
        auto bytes = decodeBase64(body.get<std::string>());
        if (!bytes) return std::nullopt;
        return Value(std::move(*bytes));
    }
    if (tag == "array" && body.is_array()) {
        Value::Array array;
        for (const auto& element : body) {
            auto decoded = decodeValue(element);
            if (!decoded) return std::nullopt;
            array.push_back(std::move(*decoded));
        }
        return Value(std::move(array));
    }
    if (tag == "dictionary" && body.is_object()) {
        Value::Dictionary dictionary;
        for (const auto& [key, element] : body.items()) {
            auto decoded = decodeValue(element);
            if (!decoded) return std::nullopt;
            dictionary.emplace(key, std::move(*decoded));
        }
        return Value(std::move(dictionary));
    }
    return std::nullopt;
}

// Local time as eight digits, a dash and six digits: 15 characters and the terminator, well within
// the buffer. The resolution is one second, so two calls can return the same text.
std::string timestampForFileName() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
    return buffer;
}

}  // namespace

DefaultsFile::DefaultsFile(std::filesystem::path path) : path_(std::move(path)) {}

std::string DefaultsFile::encode(const Value::Dictionary& values,
                                 const std::map<std::string, std::string>& unreadable) {
    Json members = Json::object();
    // The unreadable entries go in first, so a key that has since been given a proper value is
    // overwritten by it in the next loop.
    for (const auto& [key, raw] : unreadable) {
        members[key] = Json::parse(raw, nullptr, false);
    }
    for (const auto& [key, value] : values) members[key] = encodeValue(value);
    const Json document = {{"format", formatName}, {"version", formatVersion}, {"values", members}};
    return document.dump(2) + "\n";
}

// Empty only when the text is not JSON, or has no object under "values"; a bad entry inside that
// object costs just that entry and adds a warning.
std::optional<DefaultsFile::Contents> DefaultsFile::decode(const std::string& text) {
    // The false turns exceptions off: a syntax error gives a discarded value, tested on the next
    // line.
    const Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;
    const auto values = document.find("values");
    if (values == document.end() || !values->is_object()) return std::nullopt;

    Contents contents;
    contents.existed = true;
    for (const auto& [key, entry] : values->items()) {
        if (auto value = decodeValue(entry)) {
            contents.values.emplace(key, std::move(*value));
        } else {
            // Kept as JSON text, which encode parses again.
            contents.unreadable.emplace(key, entry.dump());
            contents.warnings.push_back("The stored value of \"" + key +
                                        "\" cannot be read; its default applies");
        }
    }
    return contents;
}

DefaultsFile::Contents DefaultsFile::load() const {
    Contents absent;
    std::error_code error;
    // A missing file is the normal first start: no warning, and nothing to move.
    if (!std::filesystem::exists(path_, error)) return absent;
    std::ifstream stream(path_, std::ios::binary);
    // A file that does not open and one that does not decode both fall through to the move below.
    // An empty file is among them, since empty text is not JSON.
    if (stream) {
        std::ostringstream buffer;
        buffer << stream.rdbuf();
        if (auto contents = decode(buffer.str())) return std::move(*contents);
    }
    // Unreadable or damaged: kept aside, so the next write cannot replace it.

    const auto aside = moveAside();
    absent.warnings.push_back(
        "The preferences file " + path_.string() + " cannot be read" +
        (aside ? "; it was moved to " + aside->string() : "; it could not be moved aside") +
        " and the defaults apply");
    return absent;
}

// Returns the new path, or nothing if the file could not be renamed.
std::optional<std::filesystem::path> DefaultsFile::moveAside() const {
    const std::string stem = path_.string() + ".unreadable-" + timestampForFileName();
    // The first try uses the bare stem, later ones append -1 to -999, for files moved aside within
    // the same second.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::filesystem::path candidate =
            attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
        try {
            // Never replaces: an older kept copy stays as it is.
            files::renameExclusive(path_, candidate);
            return candidate;
        } catch (const std::system_error& error) {
            // Only a name already taken is worth another try; other errors would most likely meet
            // the next candidate too.
            if (error.code() != std::errc::file_exists) return std::nullopt;
        }
    }
    return std::nullopt;
}

// Returns nothing on success and a message for the user on failure. The folder comes first,
// because the file cannot be created without it. std::filesystem's own errors derive from
// system_error, so the handler covers them as well.
std::optional<std::string> DefaultsFile::write(
    const Value::Dictionary& values, const std::map<std::string, std::string>& unreadable) const {
    try {
        files::createFolders(path_.parent_path());
        files::writeFileAtomically(path_, encode(values, unreadable));
        return std::nullopt;
    } catch (const std::system_error& error) {
        return "Cannot write the preferences file " + path_.string() + ": " +
               error.code().message();
    }
}

}  // namespace mirl::platform::defaults
