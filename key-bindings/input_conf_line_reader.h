/*
 * Hands a regular file's lines to a callback in order; a missing path or a folder returns false
 * without a call.
 */
#pragma once
// TEMPORARY until the foundation line reader lands.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
namespace mirl {
inline bool readInputConfLines(const std::string& path,
                               const std::function<void(std::string_view)>& f) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Reused for each line, so the view given to `f` holds only during that call.
    std::string line;
    while (std::getline(in, line)) f(line);
    return true;
}
}  // namespace mirl
