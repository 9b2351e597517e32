#pragma once

// Reads a keyed archive written by KeyedArchiver or by any other writer of
// the same layout (the platform archiver, Python's plistlib, ...). Every
// accessor checks kinds and bounds and answers none for anything unexpected,
// so a damaged or hostile file can only fail to decode.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "welcome-privacy-history/keyed_archive_error.h"

namespace mirl {

class KeyedUnarchiver {
  public:
    using Ref = std::uint64_t;

    // Throws KeyedArchiveError when the bytes are no keyed archive.
    explicit KeyedUnarchiver(std::string_view bytes);
    ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

    Ref root() const { return root_; }
    std::size_t objectCount() const;

    bool isNull(Ref object) const;
    // The "$classname" of an object; none for inline values and "$null".
    std::optional<std::string> className(Ref object) const;

    // A string object (inline, or an NSString / NSMutableString record).
    std::optional<std::string> string(Ref object) const;
    // The elements of an NSArray or NSMutableArray object.
    std::optional<std::vector<Ref>> arrayElements(Ref object) const;
    // The text of an NSURL object without a base URL.
    std::optional<std::string> url(Ref object) const;
    // An NSDate object's seconds since 2001-01-01 00:00:00 UTC.
    std::optional<double> date(Ref object) const;

    // Fields of a class-record object, looked up by key.
    std::optional<Ref> reference(Ref object, const std::string& key) const;
    std::optional<bool> boolean(Ref object, const std::string& key) const;
    std::optional<double> real(Ref object, const std::string& key) const;
    bool hasField(Ref object, const std::string& key) const;

  private:
    void* node(Ref object) const;
    void* field(Ref object, const std::string& key) const;
    std::optional<Ref> uid(void* value) const;

    struct PlistDeleter {
        void operator()(void* plist) const;
    };
    std::unique_ptr<void, PlistDeleter> plist_;
    std::vector<void*> objects_;
    Ref root_ = 0;
};

}  // namespace mirl
