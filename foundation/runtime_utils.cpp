/*
 * Runs blocks with their exceptions turned into values, and measures the edit distance of two
 * texts.
 */
#include "foundation/runtime_utils.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <typeinfo>
#include <vector>

#include "foundation/string_extensions.h"

namespace mirl::RuntimeUtils {

namespace {

std::string typeName(const std::type_info& type) {
    int status = 0;
    // The result comes from malloc(), so it is released with free(), which also accepts the null
    // of a failed call; the raw name then stands in.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return name;
}

// The scalars up to the first zero one.
std::u32string scalars(std::string_view text) {
    std::u32string all = unicodeScalars(text);
    // Without a zero scalar find() gives npos, and substr() keeps the whole text.
    return all.substr(0, all.find(U'\0'));
}

}  // namespace

// On success `error` is left as it was, so the return value decides, not whether `error` is set.
bool catchException(const std::function<void()>& block, std::optional<CaughtError>& error) {
    try {
        block();
        return true;
    } catch (const std::exception& exception) {
        error = CaughtError{typeName(typeid(exception)), 0, exception.what()};
    } catch (...) {
        error = CaughtError{"unknown", 0, ""};
    }
    return false;
}

bool silenced(const std::function<void()>& block) {
    std::optional<CaughtError> ignored;
    return catchException(block, ignored);
}

uint32_t levDistance(std::string_view a, std::string_view b) {
    std::u32string first = scalars(a), second = scalars(b);
    size_t n = first.size(), m = second.size();
    std::vector<uint32_t> table((n + 1) * (m + 1));
    // Cell (i, j) holds the distance between the first i scalars of a and the first j of b, stored
    // row by row.
    auto at = [&](size_t i, size_t j) -> uint32_t& { return table[i * (m + 1) + j]; };
    for (size_t i = 0; i <= n; ++i) at(i, 0) = static_cast<uint32_t>(i);
    for (size_t j = 0; j <= m; ++j) at(0, j) = static_cast<uint32_t>(j);
    for (size_t j = 1; j <= m; ++j) {
        for (size_t i = 1; i <= n; ++i) {
            // A mismatch costs 4 while a deletion plus an insertion costs 2, so only equal scalars
            // gain from the diagonal: "abc" to "abd" gives 2.
            uint32_t substitution = at(i - 1, j - 1) + (first[i - 1] == second[j - 1] ? 0 : 4);
            uint32_t edit = std::min(at(i - 1, j), at(i, j - 1)) + 1;
            at(i, j) = std::min(substitution, edit);
        }
    }
    return at(n, m);
}

}  // namespace mirl::RuntimeUtils
