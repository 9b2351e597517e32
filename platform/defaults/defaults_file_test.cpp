/*
 * Passes values through encode() and decode() in memory, without touching the disk, and compares
 * what comes back. Round trips check that content and kind both survive, while hand-written texts
 * check that a bad whole is refused but a bad entry is only set apart. The last tests cover the
 * conversions and text forms of Value itself.
 */
#include "platform/defaults/defaults_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mirl::platform::defaults {
namespace {

// -9007199254740993 is -(2^53 + 1), which a double would round to -9007199254740992, so the
// comparison fails if an integer ever passes through a double.
TEST(DefaultsFileTest, EveryKindSurvivesTheRoundTripWithItsKind) {
    const Value::Dictionary values = {
        {"bool", true},
        {"int", std::int64_t{-9007199254740993}},  // not representable as a double
        {"zeroInt", 0},
        {"double", 0.1},
        {"wholeDouble", 2.0},
        {"float", 0.1f},
        {"string", "caf\xc3\xa9 \"quoted\"\n"},
        {"emptyString", ""},
        {"latin1", "caf\xe9.mkv"},
        {"data", Value::Bytes{0x00, 0xff, 0x10, 0x80, 0x7f}},
        {"emptyData", Value::Bytes{}},
        {"ints", Value::integerArray({0, 2, 4})},
        {"strings", Value::stringArray({"a", "b"})},
        {"nested", Value(Value::Array{Value::stringArray({"opt", "1"}), Value::Array{}})},
        {"mixed", Value(Value::Array{1, "x", false})},
        {"dictionary", Value(Value::Dictionary{{"k", 1}, {"d", Value::Dictionary{}}})},
    };
    const auto decoded = DefaultsFile::decode(DefaultsFile::encode(values, {}));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(decoded->unreadable.empty());
    EXPECT_EQ(decoded->values, values);
    // A whole double could be printed as 2 and read back as an integer. The kind is checked
    // separately so the test does not depend on how Value compares numbers.
    EXPECT_EQ(decoded->values.at("wholeDouble").kind(), Value::Kind::real);
    EXPECT_EQ(decoded->values.at("zeroInt").kind(), Value::Kind::integer);
    // The float is widened to a double when stored; narrowing it again must give exactly the same
    // float.
    EXPECT_EQ(static_cast<float>(*decoded->values.at("float").ifReal()), 0.1f);
}

TEST(DefaultsFileTest, TextThatIsNoDefaultsObjectIsRejectedWhole) {
    // Valid JSON is not enough: the top level must be an object holding "values", and that must be
    // an object too.
    for (const char* text :
         {"", "{", "[]", "null", "{\"values\": []}", "{\"other\": {}}", "\xff\xfe garbage"}) {
        EXPECT_FALSE(DefaultsFile::decode(text).has_value()) << text;
    }
}

// 18446744073709551615 is 2^64 - 1, above the int64 limit of 9223372036854775807, and the bare 7
// names no kind, which spoils its whole array.
TEST(DefaultsFileTest, AnUnreadableEntryIsKeptApartAndTheOthersLoad) {
    const auto decoded = DefaultsFile::decode(R"({"values": {
        "good": {"int": 3},
        "unknownKind": {"colour": "red"},
        "wrongBody": {"int": "three"},
        "badData": {"data": "not base64!"},
        "badElement": {"array": [{"int": 1}, 7]},
        "tooBig": {"int": 18446744073709551615}
    }})");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->values, (Value::Dictionary{{"good", 3}}));
    EXPECT_EQ(decoded->unreadable.size(), 5u);
    EXPECT_EQ(decoded->warnings.size(), 5u);
    // Written back, the unreadable entries come out as they went in.
    const auto again =
        DefaultsFile::decode(DefaultsFile::encode(decoded->values, decoded->unreadable));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->unreadable, decoded->unreadable);
}

TEST(DefaultsFileTest, Base64PaddingOfEveryLengthRoundTrips) {
    // Lengths 0 to 7 meet each remainder modulo 3 at least twice: one byte left over takes two
    // padding signs, two take one, and none takes none.
    for (std::size_t length = 0; length < 8; ++length) {
        Value::Bytes bytes;
        for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 37));
        const Value::Dictionary values = {{"d", bytes}};
        const auto decoded = DefaultsFile::decode(DefaultsFile::encode(values, {}));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->values, values) << length;
    }
}

// A fraction is dropped, and text is not parsed as a number. NaN and 1e300 have no int64
// counterpart, so they give nothing.
TEST(ValueTest, NumericReadsConvertBetweenNumbersOnly) {
    EXPECT_EQ(Value(1).toBool(), true);
    EXPECT_EQ(Value(0.0).toBool(), false);
    EXPECT_EQ(Value(true).toInteger(), 1);
    EXPECT_EQ(Value(2.9).toInteger(), 2);
    EXPECT_EQ(Value(3).toDouble(), 3.0);
    EXPECT_FALSE(Value("1").toBool().has_value());
    EXPECT_FALSE(Value("1").toInteger().has_value());
    EXPECT_FALSE(Value(std::numeric_limits<double>::quiet_NaN()).toInteger().has_value());
    EXPECT_FALSE(Value(1e300).toInteger().has_value());
    EXPECT_FALSE(Value(Value::Array{1, "a"}).toIntegerArray().has_value());
    EXPECT_EQ(Value::integerArray({1, 2}).toIntegerArray(), (std::vector<std::int64_t>{1, 2}));
}

TEST(ValueTest, DescriptionsAreTheGeneralTextForm) {
    EXPECT_EQ(Value(true).description(), "true");
    EXPECT_EQ(Value(-3).description(), "-3");
    EXPECT_EQ(Value(55.0).description(), "55.0");
    EXPECT_EQ(Value(0.25).description(), "0.25");
    EXPECT_EQ(Value("x y").description(), "x y");
    EXPECT_EQ(Value::integerArray({0, 2}).description(), "[0, 2]");
    EXPECT_EQ(Value(Value::Array{}).description(), "[]");
    EXPECT_EQ(Value(Value::Bytes{1, 2}).description(), "<2 bytes>");
    EXPECT_EQ(Value(Value::Dictionary{{"a", 1}}).description(), "[a: 1]");
}

}  // namespace
}  // namespace mirl::platform::defaults
