/*
 * Wraps the Linux attribute calls, putting "user." before each name and turning failures into
 * std::system_error. ENODATA, meaning no attribute of that name, is reported as a result instead:
 * absent from get() and false from remove(). A missing file is a different error and throws.
 */
#include "platform/files/extended_attributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <system_error>

namespace mirl::platform::files {

namespace {

std::string qualified(std::string_view name) { return "user." + std::string(name); }

// Takes the error as an argument, so errno is read at the call, before building the exception can
// change it.
[[noreturn]] void throwErrno(int error, const char* operation) {
    throw std::system_error(error, std::generic_category(), operation);
}

}  // namespace

std::optional<std::string> ExtendedAttributes::get(const std::filesystem::path& path,
                                                   std::string_view name) {
    std::string key = qualified(name);
    // The value can change between asking its size and reading it; ERANGE
    // means it grew, so ask again.
    while (true) {
        // A buffer size of 0 asks only for the length of the value.
        ssize_t size = getxattr(path.c_str(), key.c_str(), nullptr, 0);
        if (size < 0) {
            if (errno == ENODATA) return std::nullopt;
            throwErrno(errno, "getxattr");
        }
        std::string value(static_cast<std::size_t>(size), '\0');
        ssize_t read = getxattr(path.c_str(), key.c_str(), value.data(), value.size());
        if (read >= 0) {
            // The value may have shrunk since its size was asked: with room for 16 bytes and 5
            // read, 5 are kept and no padding.
            value.resize(static_cast<std::size_t>(read));
            return value;
        }
        // The attribute was removed between the two calls, so it is absent after all.
        if (errno == ENODATA) return std::nullopt;
        if (errno != ERANGE) throwErrno(errno, "getxattr");
    }
}

void ExtendedAttributes::set(const std::filesystem::path& path, std::string_view name,
                             std::string_view value) {
    std::string key = qualified(name);
    // Flags of 0 allow both creating and replacing. The length is passed along, so zero bytes
    // inside the value are stored too.
    if (setxattr(path.c_str(), key.c_str(), value.data(), value.size(), 0) != 0) {
        throwErrno(errno, "setxattr");
    }
}

bool ExtendedAttributes::remove(const std::filesystem::path& path, std::string_view name) {
    std::string key = qualified(name);
    if (removexattr(path.c_str(), key.c_str()) != 0) {
        if (errno == ENODATA) return false;
        throwErrno(errno, "removexattr");
    }
    return true;
}

}  // namespace mirl::platform::files
