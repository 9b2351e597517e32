#pragma once

// Writes a keyed archive: the object graph of a binary property list with
// "$archiver" = "NSKeyedArchiver", "$version" = 100000, "$top" = {"root":
// reference} and "$objects", the flat list of archived objects. Object 0 is
// "$null"; strings are stored inline and shared; every other object is a
// dictionary of its fields plus "$class", a reference to a shared class
// record {"$classname", "$classes"}.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace mirl {

class KeyedArchiver {
  public:
    // A reference to an object of the archive (its index in "$objects").
    struct Ref {
        std::uint64_t index = 0;
        bool operator==(const Ref&) const = default;
    };
    using Value = std::variant<Ref, bool, double, std::int64_t>;
    using Fields = std::vector<std::pair<std::string, Value>>;

    KeyedArchiver();
    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver&) = delete;
    KeyedArchiver& operator=(const KeyedArchiver&) = delete;

    static constexpr Ref null{0};

    Ref encodeString(const std::string& text);
    // An object of `classes.front()`; `classes` lists it and its ancestors.
    Ref encodeObject(const std::vector<std::string>& classes, const Fields& fields);
    // An array object ("NS.objects") of the given class chain.
    Ref encodeArray(const std::vector<std::string>& classes, const std::vector<Ref>& elements);
    // A URL object holding its absolute text.
    Ref encodeURL(const std::string& absoluteText);
    // A date object, in seconds since 2001-01-01 00:00:00 UTC.
    Ref encodeDate(double secondsSinceReferenceDate);

    // The binary property list of the archive with `root` as its root.
    std::string finish(Ref root);

  private:
    struct Objects;
    Ref add(void* node);
    Ref classRecord(const std::vector<std::string>& classes);

    Objects* objects_;
    std::map<std::string, Ref> strings_;
    std::map<std::string, Ref> classes_;
};

}  // namespace mirl
