/*
 * Runs both panel validators over tables of inputs and compares the kind of refusal, or its
 * absence, with the expected one. A validator throws to refuse, and a small helper turns that into
 * an optional, so accepted and refused rows pass through the same comparison. Files and a symbolic
 * link in a temporary folder back the rows that depend on what is on the disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "encrypted-media/encrypted_media_protection_error.h"
#include "encrypted-media/encrypted_media_protection_panel_validator.h"
#include "encrypted-media/encrypted_media_restoration_error.h"
#include "encrypted-media/encrypted_media_restoration_panel_validator.h"
#include "encrypted-media/encrypted_media_test_support.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using PCase = EncryptedMediaProtectionError::Case;
using RCase = EncryptedMediaRestorationError::Case;

// Only Error is caught. An exception of another type goes through and fails the test, instead of
// being taken for an accepted input.
template <typename Error, typename Check>
std::optional<typename Error::Case> refusal(Check&& check) {
    try {
        check();
    } catch (const Error& error) {
        return error.kind();
    }
    return std::nullopt;
}

class PanelValidatorTest : public testing::TemporaryFolderTest {};

TEST_F(PanelValidatorTest, ProtectionPanelRulesApplyInOrder) {
    testing::writeFile(path("clip.mp4"), {1, 2, 3});
    testing::writeFile(path("taken.mirl"), {1});
    // The link has an allowed extension and a name unlike the source's, so only following it shows
    // that it leads to the source.
    fs::create_symlink(path("clip.mp4"), path("link.mirl"));
    const EncryptedMediaProtectionPanelValidator validator(path("clip.mp4"));
    const std::string good = "twelve bytes";
    // "é" as e + combining acute and precomposed: equal in NFC.
    const std::string decomposed = "caf\x65\xcc\x81 au lait!";
    // The letter takes two bytes here and three above, so a byte by byte comparison would call the
    // two passwords different.
    const std::string precomposed = "caf\xc3\xa9 au lait!";
    struct Row {
        const char* what;
        std::string output;
        std::string password;
        std::string confirmation;
        std::optional<PCase> expected;
    };
    // The first broken rule decides: "short" and "other" are too short and also differ, and the
    // length is what gets reported. Length is counted in bytes, not characters: four characters of
    // three bytes make 12 and pass, while eleven ASCII characters make 11 and don't.
    const Row rows[] = {
        {"11 ASCII bytes", "new.mirl", "eleven byte", "eleven byte", PCase::passwordTooShort},
        {"4 characters of 3 bytes", "new.mirl", "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac",
         "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac", std::nullopt},
        {"short before mismatch", "new.mirl", "short", "other", PCase::passwordTooShort},
        {"mismatch", "new.mirl", good, "twelve bytez", PCase::passwordsDoNotMatch},
        {"NFC forms match", "new.mirl", decomposed, precomposed, std::nullopt},
        {"capital extension", "new.MIRL", good, good, std::nullopt},
        {"other extension", "new.mirl.mp4", good, good, PCase::invalidDestination},
        {"link to the source", "link.mirl", good, good, PCase::invalidDestination},
        {"existing output", "taken.mirl", good, good, PCase::outputAlreadyExists},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(refusal<EncryptedMediaProtectionError>([&] {
                      validator.validate(path(row.output), row.password, row.confirmation);
                  }),
                  row.expected);
    }
    EXPECT_EQ(EncryptedMediaProtectionPanelValidator::normalized(decomposed), precomposed);
}

TEST_F(PanelValidatorTest, RestorationPanelRulesApplyInOrder) {
    testing::writeFile(path("clip.mp4.mirl"), {1});
    testing::writeFile(path("taken.mp4"), {1});
    struct Row {
        const char* what;
        std::string extension;
        std::string output;
        std::optional<RCase> expected;
    };
    // The extension is compared without regard to case, so MP4 passes for mp4 and mov doesn't.
    // With none recorded, a bare "clip" is accepted, but the container's own extension is still
    // refused.
    const Row rows[] = {
        {"the source", "mp4", "clip.mp4.mirl", RCase::invalidDestination},
        {"capital extension", "mp4", "clip.MP4", std::nullopt},
        {"other extension", "mp4", "clip.mov", RCase::invalidDestination},
        {"container name", "", "clip.mirl", RCase::invalidDestination},
        {"no recorded extension, none given", "", "clip", std::nullopt},
        {"existing output", "mp4", "taken.mp4", RCase::outputAlreadyExists},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Built anew for each row, since the recorded extension is fixed at construction.
        const EncryptedMediaRestorationPanelValidator validator(path("clip.mp4.mirl"),
                                                                row.extension);
        EXPECT_EQ(
            refusal<EncryptedMediaRestorationError>([&] { validator.validate(path(row.output)); }),
            row.expected);
    }
}

}  // namespace
}  // namespace mirl
