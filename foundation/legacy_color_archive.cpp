#include "foundation/legacy_color_archive.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirl::LegacyColorArchive {

namespace {

// Head bytes, read as signed: -128...-111 are tags, larger values are small
// integers; a reference to an earlier string or object counts from -110.
constexpr int kInteger2 = -127;
constexpr int kInteger4 = -126;
constexpr int kFloatingPoint = -125;
constexpr int kNew = -124;
constexpr int kNil = -123;
constexpr int kEndOfObject = -122;
constexpr int kFirstTag = -128;
constexpr int kLastTag = -111;
constexpr int kFirstReference = kLastTag + 1;

constexpr int kStreamerVersion = 4;
// Deeper class chains than any colour has are taken for damage.
constexpr int kMaxClassDepth = 32;

struct Malformed {};

class TypedStream {
  public:
    explicit TypedStream(std::span<const std::uint8_t> data) : data_(data) {}

    void readHeader() {
        if (head() != kStreamerVersion) throw Malformed{};
        const std::string signature = unsharedString(head());
        if (signature == "streamtyped") {
            littleEndian_ = true;
        } else if (signature != "typedstream") {
            throw Malformed{};
        }
        integer(head());  // the writing system's version
    }

    int head() { return static_cast<std::int8_t>(bytes(1)[0]); }

    std::int64_t integer(int head) {
        if (head == kInteger2) return static_cast<std::int16_t>(unsignedValue(2));
        if (head == kInteger4) return static_cast<std::int32_t>(unsignedValue(4));
        if (head >= kFirstTag && head <= kLastTag) throw Malformed{};
        return head;
    }

    // A type string or a class name: new (and remembered) or a reference.
    std::optional<std::string> sharedString() {
        const int first = head();
        if (first == kNil) return std::nullopt;
        if (first == kNew) return strings_.emplace_back(unsharedString(head()));
        return strings_.at(reference(first));
    }

    // The class names of a new object, its own class first; the chain ends
    // with nil or with a class met before.
    std::vector<std::string> classChain() {
        std::vector<std::string> names;
        for (int depth = 0; depth < kMaxClassDepth; ++depth) {
            const int first = head();
            if (first == kNil) return names;
            if (first != kNew) {
                names.push_back(classes_.at(reference(first)));
                return names;
            }
            const auto name = sharedString();
            if (!name) throw Malformed{};
            integer(head());  // the class version
            classes_.push_back(*name);
            names.push_back(*name);
        }
        throw Malformed{};
    }

    // A "c" value: one byte as written.
    int character() { return static_cast<std::int8_t>(bytes(1)[0]); }

    // An "f" value: integral ones are written as integers.
    double floatValue() {
        const int first = head();
        if (first != kFloatingPoint) return static_cast<double>(integer(first));
        return std::bit_cast<float>(static_cast<std::uint32_t>(unsignedValue(4)));
    }

  private:
    std::span<const std::uint8_t> bytes(std::size_t count) {
        if (data_.size() - position_ < count) throw Malformed{};
        const auto taken = data_.subspan(position_, count);
        position_ += count;
        return taken;
    }

    std::uint64_t unsignedValue(std::size_t count) {
        const auto taken = bytes(count);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t byte = littleEndian_ ? taken[count - 1 - i] : taken[i];
            value = value << 8 | byte;
        }
        return value;
    }

    std::string unsharedString(int lengthHead) {
        const std::int64_t length = integer(lengthHead);
        if (length < 0) throw Malformed{};
        const auto taken = bytes(static_cast<std::size_t>(length));
        return std::string(taken.begin(), taken.end());
    }

    std::size_t reference(int first) {
        const std::int64_t number = integer(first) - kFirstReference;
        if (number < 0) throw Malformed{};
        return static_cast<std::size_t>(number);
    }

    std::span<const std::uint8_t> data_;
    std::size_t position_ = 0;
    bool littleEndian_ = false;
    std::vector<std::string> strings_;
    std::vector<std::string> classes_;
};

// The colour spaces of the archive and the components each writes.
enum ColorSpace {
    calibratedRGB = 1,
    deviceRGB = 2,
    calibratedWhite = 3,
    deviceWhite = 4,
    deviceCMYK = 5
};

std::optional<std::string> componentTypes(int space) {
    switch (space) {
        case calibratedRGB:
        case deviceRGB:
            return "ffff";
        case calibratedWhite:
        case deviceWhite:
            return "ff";
        case deviceCMYK:
            return "fffff";
        default:
            return std::nullopt;
    }
}

double clamped(double component) { return std::clamp(component, 0.0, 1.0); }

// Calibrated and device spaces are taken alike: the stored values are what
// the user picked, and no profile of the old machine is at hand.
PlaybackColor deviceRGBColor(int space, const std::vector<double>& c) {
    switch (space) {
        case calibratedWhite:
        case deviceWhite:
            return {clamped(c[0]), clamped(c[0]), clamped(c[0]), clamped(c[1])};
        case deviceCMYK: {
            const double black = 1 - clamped(c[3]);
            return {(1 - clamped(c[0])) * black, (1 - clamped(c[1])) * black,
                    (1 - clamped(c[2])) * black, clamped(c[4])};
        }
        default:
            return {clamped(c[0]), clamped(c[1]), clamped(c[2]), clamped(c[3])};
    }
}

std::optional<PlaybackColor> readColor(TypedStream& stream) {
    stream.readHeader();
    if (stream.sharedString() != "@") return std::nullopt;
    if (stream.head() != kNew) return std::nullopt;
    const auto classes = stream.classChain();
    if (classes.empty() || classes.front() != "NSColor") return std::nullopt;
    if (stream.sharedString() != "c") return std::nullopt;
    const int space = stream.character();
    const auto types = componentTypes(space);
    if (!types || stream.sharedString() != *types) return std::nullopt;
    std::vector<double> components;
    for (std::size_t i = 0; i < types->size(); ++i) {
        const double value = stream.floatValue();
        if (!std::isfinite(value)) return std::nullopt;
        components.push_back(value);
    }
    if (stream.head() != kEndOfObject) return std::nullopt;
    return deviceRGBColor(space, components);
}

}  // namespace

std::optional<PlaybackColor> decode(std::span<const std::uint8_t> data) {
    TypedStream stream(data);
    try {
        return readColor(stream);
    } catch (const Malformed&) {
        return std::nullopt;
    } catch (const std::out_of_range&) {  // a reference to nothing read before
        return std::nullopt;
    }
}

}  // namespace mirl::LegacyColorArchive
