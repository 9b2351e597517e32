#include "foundation/legacy_color_archive.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace mirl {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Archives are written here the way the old archiver laid them out:
//
//   header    04                     streamer version 4
//             0B "streamtyped"       signature (length, bytes); "typedstream"
//                                    instead means big-endian numbers
//             81 E8 03               system version 1000 (81: two-byte integer)
//   root      84 01 "@"              type string "@", new (84), length 1
//             84                     a new object
//             84 84 07 "NSColor" 00  a new class: its name as a new string,
//                                    then its version
//             84 84 08 "NSObject" 00 its superclass, the same way
//             85                     nil: the end of the class chain
//   contents  84 01 "c" 01           type "c", then the colour-space byte
//             84 04 "ffff" …         type "ffff", then four components: an
//                                    integral one as an integer (00, 01), any
//                                    other as 83 and a four-byte float
//             86                     the end of the object
//
// Colour spaces: 1 calibrated RGB and 2 device RGB ("ffff": red, green, blue,
// alpha), 3 calibrated white and 4 device white ("ff": white, alpha),
// 5 device CMYK ("fffff": cyan, magenta, yellow, black, alpha), 6 named.
struct Archive {
    bool bigEndian = false;
    Bytes bytes;

    Archive& raw(std::initializer_list<std::uint8_t> values) {
        bytes.insert(bytes.end(), values);
        return *this;
    }
    Archive& text(const std::string& value) {
        bytes.push_back(static_cast<std::uint8_t>(value.size()));
        bytes.insert(bytes.end(), value.begin(), value.end());
        return *this;
    }
    Archive& newString(const std::string& value) { return raw({0x84}).text(value); }
    Archive& header() {
        raw({0x04}).text(bigEndian ? "typedstream" : "streamtyped");
        return bigEndian ? raw({0x81, 0x03, 0xE8}) : raw({0x81, 0xE8, 0x03});
    }
    Archive& rootObjectOf(const std::string& className) {
        header().newString("@").raw({0x84, 0x84}).newString(className).raw({0x00});
        return raw({0x84}).newString("NSObject").raw({0x00, 0x85});
    }
    Archive& component(float value) {
        if (value == 0 || value == 1) return raw({static_cast<std::uint8_t>(value)});
        std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
        raw({0x83});
        for (int i = 0; i < 4; ++i) {
            const int shift = bigEndian ? 24 - 8 * i : 8 * i;
            bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
        }
        return *this;
    }
    Archive& color(std::uint8_t space, const std::string& types,
                   std::initializer_list<float> components) {
        rootObjectOf("NSColor").newString("c").raw({space}).newString(types);
        for (float value : components) component(value);
        return raw({0x86});
    }
};

Bytes colorArchive(std::uint8_t space, const std::string& types,
                   std::initializer_list<float> components, bool bigEndian = false) {
    Archive archive;
    archive.bigEndian = bigEndian;
    return archive.color(space, types, components).bytes;
}

TEST(LegacyColorArchiveTest, ReadsTheColoursOfEachSpace) {
    struct Case {
        const char* name;
        Bytes data;
        PlaybackColor expected;
    };
    const Case cases[] = {
        {"opaque red, calibrated RGB", colorArchive(1, "ffff", {1, 0, 0, 1}), {1, 0, 0, 1}},
        {"half grey, device RGB",
         colorArchive(2, "ffff", {0.5f, 0.5f, 0.5f, 0.75f}),
         {0.5, 0.5, 0.5, 0.75}},
        {"big-endian", colorArchive(1, "ffff", {0.25f, 1, 0.5f, 1}, true), {0.25, 1, 0.5, 1}},
        {"calibrated white", colorArchive(3, "ff", {0.25f, 1}), {0.25, 0.25, 0.25, 1}},
        {"device white, transparent", colorArchive(4, "ff", {1, 0}), {1, 1, 1, 0}},
        {"CMYK red", colorArchive(5, "fffff", {0, 1, 1, 0, 1}), {1, 0, 0, 1}},
        {"out of range clamps", colorArchive(2, "ffff", {1.5f, -0.5f, 0, 1}), {1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LegacyColorArchive::decode(c.data), c.expected);
    }
}

TEST(LegacyColorArchiveTest, AnythingButAReadableColourGivesNone) {
    Archive string;
    string.rootObjectOf("NSString").newString("+").text("Hello").raw({0x86});
    Archive named;  // catalog and colour names: no components of its own
    named.rootObjectOf("NSColor").newString("c").raw({6}).newString("@@");
    Bytes badVersion = colorArchive(1, "ffff", {1, 0, 0, 1});
    badVersion[0] = 3;
    Bytes badSignature = colorArchive(1, "ffff", {1, 0, 0, 1});
    badSignature[2] = 'S';
    Bytes wrongTypes = colorArchive(1, "ff", {1, 0});
    Bytes infinite = colorArchive(1, "ffff", {INFINITY, 0, 0, 1});
    Bytes unterminated = colorArchive(1, "ffff", {1, 0, 0, 1});
    unterminated.back() = 0x85;
    Bytes danglingReference = colorArchive(1, "ffff", {1, 0, 0, 1});
    danglingReference[16] = 0x95;  // the "@" type as a reference to nothing read yet
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"a string", string.bytes},
        {"a named colour", named.bytes},
        {"another streamer version", badVersion},
        {"another signature", badSignature},
        {"RGB with two components", wrongTypes},
        {"an infinite component", infinite},
        {"no end of object", unterminated},
        {"a reference to nothing", danglingReference},
        {"plain text", Bytes{'r', 'e', 'd'}},
    };
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LegacyColorArchive::decode(data), std::nullopt);
    }
}

TEST(LegacyColorArchiveTest, EveryCutShortArchiveGivesNone) {
    const Bytes whole = colorArchive(2, "ffff", {0.5f, 0.25f, 0.125f, 1});
    ASSERT_TRUE(LegacyColorArchive::decode(whole).has_value());
    for (std::size_t size = 0; size < whole.size(); ++size) {
        EXPECT_EQ(LegacyColorArchive::decode(Bytes(whole.begin(), whole.begin() + size)),
                  std::nullopt)
            << size << " bytes";
    }
}

// Damaged archives, byte by byte and at random: none may do more than give
// none or some colour.
TEST(LegacyColorArchiveTest, DamagedArchivesAreReadSafely) {
    const Bytes whole = colorArchive(5, "fffff", {0.5f, 0.25f, 0.125f, 0.75f, 1});
    for (std::size_t at = 0; at < whole.size(); ++at) {
        for (int value : {0x00, 0x7F, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x92, 0xFF}) {
            Bytes damaged = whole;
            damaged[at] = static_cast<std::uint8_t>(value);
            LegacyColorArchive::decode(damaged);
        }
    }
    const unsigned seed = std::random_device{}();
    std::printf("random archive seed %u\n", seed);
    std::mt19937 random(seed);
    for (int round = 0; round < 2000; ++round) {
        Bytes data = whole;
        data.resize(random() % (whole.size() + 8));
        for (int flips = 0; flips < 4; ++flips) {
            if (!data.empty()) data[random() % data.size()] = static_cast<std::uint8_t>(random());
        }
        LegacyColorArchive::decode(data);
    }
}

}  // namespace
}  // namespace mirl
