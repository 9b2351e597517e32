#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mirl::platform::defaults {

// One stored setting: a Boolean, a 64-bit integer, a double, a text, raw
// bytes, or an array or dictionary of such values. Single-precision settings
// are kept as the double of their float, so they read back as the same float.
class Value {
  public:
    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value>;
    using Bytes = std::vector<std::uint8_t>;

    enum class Kind { boolean, integer, real, string, data, array, dictionary };

    Value() : storage_(false) {}
    Value(bool value) : storage_(value) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) Value(T value) : storage_(static_cast<std::int64_t>(value)) {}
    Value(double value) : storage_(value) {}
    Value(float value) : storage_(static_cast<double>(value)) {}
    Value(std::string value) : storage_(std::move(value)) {}
    Value(std::string_view value) : storage_(std::string(value)) {}
    Value(const char* value) : storage_(std::string(value)) {}
    Value(Bytes value) : storage_(std::move(value)) {}
    Value(Array value) : storage_(std::move(value)) {}
    Value(Dictionary value) : storage_(std::move(value)) {}

    static Value stringArray(const std::vector<std::string>& strings);
    static Value integerArray(const std::vector<std::int64_t>& integers);

    Kind kind() const { return static_cast<Kind>(storage_.index()); }
    bool isNumber() const;

    // Exact reads: the value only when it is of that kind.
    const bool* ifBool() const { return std::get_if<bool>(&storage_); }
    const std::int64_t* ifInteger() const { return std::get_if<std::int64_t>(&storage_); }
    const double* ifReal() const { return std::get_if<double>(&storage_); }
    const std::string* ifString() const { return std::get_if<std::string>(&storage_); }
    const Bytes* ifData() const { return std::get_if<Bytes>(&storage_); }
    const Array* ifArray() const { return std::get_if<Array>(&storage_); }
    const Dictionary* ifDictionary() const { return std::get_if<Dictionary>(&storage_); }

    // Numeric reads accept any number or Boolean, as a setting written as an
    // integer may be read as a Boolean and the other way round.
    std::optional<bool> toBool() const;
    std::optional<std::int64_t> toInteger() const;
    std::optional<double> toDouble() const;
    // Arrays whose every element is of that kind.
    std::optional<std::vector<std::string>> toStringArray() const;
    std::optional<std::vector<std::int64_t>> toIntegerArray() const;

    // The general text form used in logs: true/false, decimal numbers, texts
    // as they are, arrays as [a, b], dictionaries as [k: v], bytes as <n bytes>.
    std::string description() const;
    static std::string_view kindName(Kind kind);

    bool operator==(const Value& other) const = default;

  private:
    std::variant<bool, std::int64_t, double, std::string, Bytes, Array, Dictionary> storage_;
};

}  // namespace mirl::platform::defaults
