/*
 * Runs the check on lists assembled byte by byte, so that cycles, wrong references and damaged
 * trailers can be made at will. array encodes one object, bplist joins objects and adds the offset
 * table and trailer, and each test changes one thing about an otherwise well-formed file.
 */
#include "welcome-privacy-history/binary_plist_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mirl {
namespace {

void putBigEndian(std::string& out, std::uint64_t value, std::size_t width) {
    for (std::size_t i = width; i-- > 0;) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A binary property list of the given encoded objects (4-byte offsets and
// references), rooted at object 0.
std::string bplist(const std::vector<std::string>& objects, std::uint64_t top = 0) {
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const std::string& object : objects) {
        offsets.push_back(out.size());
        out += object;
    }
    std::uint64_t table = out.size();
    for (std::uint64_t offset : offsets) putBigEndian(out, offset, 4);
    out += std::string(6, '\0');
    out += '\x04';
    out += '\x04';
    putBigEndian(out, objects.size(), 8);
    putBigEndian(out, top, 8);
    putBigEndian(out, table, 8);
    return out;
}

std::string array(const std::vector<std::uint32_t>& refs) {
    std::string out;
    if (refs.size() < 15) {
        out += static_cast<char>(0xA0 | refs.size());
    } else {
        // From 15 references on, the count moves into a four-byte integer: 1000 becomes AF 12 00
        // 00 03 E8.
        out += '\xAF';
        out += '\x12';
        putBigEndian(out, refs.size(), 4);
    }
    for (std::uint32_t ref : refs) putBigEndian(out, ref, 4);
    return out;
}

TEST(BinaryPlistCheckTest, AcceptsOrdinaryLists) {
    EXPECT_TRUE(isSafeBinaryPlist(bplist({array({1, 2}),
                                          "\x51"
                                          "a",
                                          "\x08"})));
    // A thousand references to one shared scalar come to 1001 nodes on two levels, within both
    // default limits.
    std::vector<std::string> wide = {array(std::vector<std::uint32_t>(1000, 1)), "\x09"};
    EXPECT_TRUE(isSafeBinaryPlist(bplist(wide)));
}

TEST(BinaryPlistCheckTest, RefusesDeepNestingCyclesAndBlowUps) {
    std::vector<std::string> chain;
    for (std::uint32_t i = 0; i < 100; ++i)
        chain.push_back(i + 1 < 100 ? array({i + 1}) : array({}));
    EXPECT_FALSE(isSafeBinaryPlist(bplist(chain)));
    chain.resize(10);
    // After the cut the last array still refers to object 10, which is gone, so an empty one
    // replaces it.
    chain.back() = array({});
    EXPECT_TRUE(isSafeBinaryPlist(bplist(chain)));

    EXPECT_FALSE(isSafeBinaryPlist(bplist({array({0})})));
    EXPECT_FALSE(isSafeBinaryPlist(bplist({array({1}), array({0})})));

    // Each level refers twice to the next: 2^25 nodes once expanded.
    std::vector<std::string> doubling;
    // The 26 levels stay under the depth limit of 32, so the node limit alone has to refuse this
    // list.
    for (std::uint32_t i = 0; i < 25; ++i) doubling.push_back(array({i + 1, i + 1}));
    doubling.push_back("\x08");
    EXPECT_FALSE(isSafeBinaryPlist(bplist(doubling)));
}

TEST(BinaryPlistCheckTest, RefusesBrokenTables) {
    std::string good = bplist({array({1}), "\x08"});
    ASSERT_TRUE(isSafeBinaryPlist(good));
    EXPECT_FALSE(isSafeBinaryPlist(""));
    // Losing the last byte moves the trailer back by one, so the offset size is read from a zero
    // byte.
    EXPECT_FALSE(isSafeBinaryPlist(good.substr(0, good.size() - 1)));
    EXPECT_FALSE(isSafeBinaryPlist("xplist00" + good.substr(8)));
    EXPECT_FALSE(isSafeBinaryPlist(bplist({array({5}), "\x08"})));     // reference outside
    EXPECT_FALSE(isSafeBinaryPlist(bplist({array({1}), "\x08"}, 7)));  // top outside
    EXPECT_FALSE(isSafeBinaryPlist(bplist({"\x5F\x10\xFF"})));  // string longer than the file
    EXPECT_FALSE(isSafeBinaryPlist(bplist({"\x70"})));          // unknown type

    // In order: offset size, reference size, and the low bytes of the table start and of the top
    // object. 127 is too large for each, the table starting at 14 and the list holding two
    // objects.
    for (std::size_t at : {good.size() - 26, good.size() - 25, good.size() - 1, good.size() - 9}) {
        std::string damaged = good;
        damaged[at] = '\x7F';
        EXPECT_FALSE(isSafeBinaryPlist(damaged)) << at;
    }
}

}  // namespace
}  // namespace mirl
