/*
 * Builds, reads and prints the values that settings are stored as. The numeric reads convert among
 * Boolean, integer and real and give nothing for other kinds, while the array reads want elements
 * of exactly the right kind. They go through the header's getters, which return null on another
 * kind. Those getters and kind() look at the same variant, so the Kind enumerators must stay in
 * the order of the variant's types.
 */
#include "platform/defaults/value.h"

#include <charconv>
#include <cmath>

namespace mirl::platform::defaults {

Value Value::stringArray(const std::vector<std::string>& strings) {
    Array array;
    array.reserve(strings.size());
    for (const auto& string : strings) array.emplace_back(string);
    return Value(std::move(array));
}

Value Value::integerArray(const std::vector<std::int64_t>& integers) {
    Array array;
    array.reserve(integers.size());
    for (const auto integer : integers) array.emplace_back(integer);
    return Value(std::move(array));
}

bool Value::isNumber() const {
    return kind() == Kind::boolean || kind() == Kind::integer || kind() == Kind::real;
}

std::optional<bool> Value::toBool() const {
    if (const auto* b = ifBool()) return *b;
    if (const auto* i = ifInteger()) return *i != 0;
    // Any nonzero real is true, so 0.5 gives true here but 0 from toInteger. NaN compares unequal
    // to zero and is true as well.
    if (const auto* d = ifReal()) return *d != 0.0;
    return std::nullopt;
}

std::optional<std::int64_t> Value::toInteger() const {
    if (const auto* i = ifInteger()) return *i;
    if (const auto* b = ifBool()) return *b ? 1 : 0;
    if (const auto* d = ifReal()) {
        // Out-of-range or NaN doubles have no integer reading.
        if (!std::isfinite(*d) || *d >= 9.2233720368547758e18 || *d < -9.2233720368547758e18) {
            return std::nullopt;
        }
        // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2. It is undefined for a double
        // out of range, hence the check first, whose bounds differ because -2^63 fits an int64 and
        // 2^63 does not.
        return static_cast<std::int64_t>(*d);
    }
    return std::nullopt;
}

std::optional<double> Value::toDouble() const {
    if (const auto* d = ifReal()) return *d;
    // Beyond 2^53 the result may be rounded: 9007199254740993 reads as 9007199254740992.
    if (const auto* i = ifInteger()) return static_cast<double>(*i);
    if (const auto* b = ifBool()) return *b ? 1.0 : 0.0;
    return std::nullopt;
}

std::optional<std::vector<std::string>> Value::toStringArray() const {
    const Array* array = ifArray();
    if (!array) return std::nullopt;
    std::vector<std::string> result;
    result.reserve(array->size());
    for (const auto& element : *array) {
        const std::string* string = element.ifString();
        // One element of another kind fails the whole read, while an empty array gives an empty
        // vector.
        if (!string) return std::nullopt;
        result.push_back(*string);
    }
    return result;
}

std::optional<std::vector<std::int64_t>> Value::toIntegerArray() const {
    const Array* array = ifArray();
    if (!array) return std::nullopt;
    std::vector<std::int64_t> result;
    result.reserve(array->size());
    for (const auto& element : *array) {
        // This is the exact getter, not toInteger, so [1, true] gives nullopt.
        const std::int64_t* integer = element.ifInteger();
        if (!integer) return std::nullopt;
        result.push_back(*integer);
    }
    return result;
}

namespace {

std::string shortestDouble(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // Keeps whole reals apart from integers in the text: to_chars writes 3.0 as 3, which becomes
    // 3.0 again. A text like 1e+30 stays as it is, and isfinite keeps the ending off inf and nan.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::string Value::description() const {
    switch (kind()) {
        case Kind::boolean:
            return *ifBool() ? "true" : "false";
        case Kind::integer:
            return std::to_string(*ifInteger());
        case Kind::real:
            return shortestDouble(*ifReal());
        case Kind::string:
            return *ifString();
        case Kind::data:
            return "<" + std::to_string(ifData()->size()) + " bytes>";
        case Kind::array: {
            std::string text = "[";
            for (const auto& element : *ifArray()) {
                if (text.size() > 1) text += ", ";
                text += element.description();
            }
            return text + "]";
        }
        case Kind::dictionary: {
            if (ifDictionary()->empty()) return "[:]";
            std::string text = "[";
            for (const auto& [key, element] : *ifDictionary()) {
                // An entry writes at least a colon and a space, so a length above 1 means one is
                // already there. The map iterates in key order, so b: 1 and a: 2 print as [a: 2,
                // b: 1].
                if (text.size() > 1) text += ", ";
                text += key + ": " + element.description();
            }
            return text + "]";
        }
    }
    return {};
}

std::string_view Value::kindName(Kind kind) {
    switch (kind) {
        case Kind::boolean:
            return "Bool";
        case Kind::integer:
            return "Int";
        case Kind::real:
            return "Double";
        case Kind::string:
            return "String";
        case Kind::data:
            return "Data";
        case Kind::array:
            return "Array";
        case Kind::dictionary:
            return "Dictionary";
    }
    return {};
}

}  // namespace mirl::platform::defaults
