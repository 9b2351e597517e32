/*
 * Exercises the attribute calls on real files, so the outcome depends on the file system
 * underneath. The fixture first stores a probe attribute in its scratch folder and skips its tests
 * where that is not supported. The /proc test stands outside the fixture and so runs whatever the
 * probe finds.
 */
#include "platform/files/extended_attributes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

#include "platform/files/files_test_support.h"

namespace mirl::platform::files {
namespace {

using testing::ScratchFolder;
using testing::writeText;

class ExtendedAttributesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = scratch_ / "file";
        writeText(path_, "x");
        try {
            ExtendedAttributes::set(path_, "mirl.probe", "1");
        } catch (const std::system_error& error) {
            // A skip in SetUp() keeps the test body from running. Other errors are rethrown, so
            // they fail the test instead of hiding behind a skip.
            if (error.code().value() == ENOTSUP) {
                GTEST_SKIP() << "the temporary folder keeps no user attributes";
            }
            throw;
        }
    }
    ScratchFolder scratch_;
    std::filesystem::path path_;
};

// The explicit length of 16 keeps the zero bytes of the stamp; built from the literal alone, the
// string would end after its first byte.
TEST_F(ExtendedAttributesTest, SetGetReplaceRemove) {
    // Sixteen bytes of binary time stamp, as a last-used date is stored.
    std::string stamp("\x01\x00\x00\x00\x00\x00\x00\x00\xff\x00\x00\x00\x00\x00\x00\x00", 16);
    ExtendedAttributes::set(path_, "lastuseddate#PS", stamp);
    EXPECT_EQ(ExtendedAttributes::get(path_, "lastuseddate#PS"), stamp);
    // Going from 16 bytes to 5 shows that a replacement leaves no tail of the old value.
    ExtendedAttributes::set(path_, "lastuseddate#PS", "short");
    EXPECT_EQ(ExtendedAttributes::get(path_, "lastuseddate#PS"), "short");
    ExtendedAttributes::set(path_, "empty", "");
    EXPECT_EQ(ExtendedAttributes::get(path_, "empty"), "");
    EXPECT_TRUE(ExtendedAttributes::remove(path_, "lastuseddate#PS"));
    EXPECT_EQ(ExtendedAttributes::get(path_, "lastuseddate#PS"), std::nullopt);
    // A second removal finds nothing, which is a result and not an error.
    EXPECT_FALSE(ExtendedAttributes::remove(path_, "lastuseddate#PS"));
}

TEST_F(ExtendedAttributesTest, MissingFileIsAnError) {
    try {
        // A missing file (ENOENT) must stay distinct from a file without the attribute, for which
        // get() returns an absent value.
        ExtendedAttributes::get(scratch_ / "missing", "x");
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
    }
    EXPECT_THROW(ExtendedAttributes::set(scratch_ / "missing", "x", "y"), std::system_error);
}

TEST(ExtendedAttributesUnsupportedTest, ProcFilesReportNotSupported) {
    // Files of /proc keep no user attributes: the failure is an error
    // value the caller can test, not a crash.
    try {
        ExtendedAttributes::set("/proc/self/status", "mirl.test", "x");
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        // The code can differ with the system and the rights of the user, so any of these three
        // passes.
        EXPECT_TRUE(error.code().value() == ENOTSUP || error.code().value() == EACCES ||
                    error.code().value() == EPERM)
            << error.code().value();
    }
}

}  // namespace
}  // namespace mirl::platform::files
