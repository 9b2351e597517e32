#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace mirl {

// The in-memory bytes of a plain value (native byte order).
template <class T>
requires std::is_trivially_copyable_v<T> std::vector<uint8_t> bytesOf(const T& value) {
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// The elements' bytes laid end to end.
template <class T>
requires std::is_trivially_copyable_v<T> std::vector<uint8_t> bytesOf(
    const std::vector<T>& values) {
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Reads exactly sizeof(T) bytes at the descriptor's offset (which advances
// by what was read); none when fewer came.
template <class T>
requires std::is_trivially_copyable_v<T> std::optional<T> readValue(int fileDescriptor) {
    unsigned char buffer[sizeof(T)];
    size_t got = 0;
    while (got < sizeof(T)) {
        ssize_t count = ::read(fileDescriptor, buffer + got, sizeof(T) - got);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return std::nullopt;
        got += static_cast<size_t>(count);
    }
    T value;
    std::memcpy(&value, buffer, sizeof(T));
    return value;
}

}  // namespace mirl
