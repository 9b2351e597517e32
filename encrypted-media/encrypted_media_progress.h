/*
 * Holds a byte count against its total and turns the two into a fraction from 0 to 1.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

namespace mirl {

struct EncryptedMediaProgress {
    std::uint64_t completedBytes = 0;
    std::uint64_t totalBytes = 0;

    double fractionCompleted() const {
        // Avoids 0/0: a job without bytes counts as complete.
        if (totalBytes == 0) return 1.0;
        return std::min(static_cast<double>(completedBytes) / static_cast<double>(totalBytes), 1.0);
    }

    friend bool operator==(const EncryptedMediaProgress&, const EncryptedMediaProgress&) = default;
};

using EncryptedMediaProgressHandler = std::function<void(const EncryptedMediaProgress&)>;

}  // namespace mirl
