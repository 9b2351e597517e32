// The live-caption settings as every reader sees them, the media policy and
// the removal of leftover audio files.
#include "live-captions/live_caption_preferences.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "live-captions/live_caption_policy.h"
#include "live-captions/live_caption_temporary_files.h"
#include "preferences/preferences_test_support.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using P = LiveCaptionPreferences;

// Adds nothing to the shared fixture but a suite name for these tests.
class LiveCaptionPreferencesTest : public PreferencesTest {};

TEST_F(LiveCaptionPreferencesTest, NothingStoredGivesTheDefaults) {
    EXPECT_FALSE(P::isEnabled());
    EXPECT_EQ(P::transcriptionModel(), "whisper-1");
    EXPECT_EQ(P::sourceLanguageCode(), std::nullopt);
    // This read also runs the migration, here with no stored target to clear.
    EXPECT_EQ(P::targetLanguageCode(), "off");
    EXPECT_EQ(P::transcriptionServiceBaseURLString(), "");
    EXPECT_EQ(P::translationServiceBaseURLString(), "");
    EXPECT_EQ(P::translationModel(), "");
}

TEST_F(LiveCaptionPreferencesTest, ValuesAreTrimmedAndBlanksFallBack) {
    // Both setters store an empty string; only the transcription model has a default to fall back
    // on.
    P::setTranscriptionModel("   ");
    P::setTranslationModel("  \n");
    EXPECT_EQ(P::transcriptionModel(), "whisper-1");
    EXPECT_EQ(P::translationModel(), "");
    P::setTranscriptionServiceBaseURLString("  http://127.0.0.1:9/  ");
    EXPECT_EQ(P::transcriptionServiceBaseURLString(), "http://127.0.0.1:9/");

    // Goes round setSourceLanguageCode with the literal key, so the test also pins the key's name.
    // " AUTO " is stored as "AUTO" and still means none.
    P::setStoredString(" AUTO ", "liveCaptionSourceLanguage");
    EXPECT_EQ(P::sourceLanguageCode(), std::nullopt);
    P::setSourceLanguageCode(" en-US ");
    EXPECT_EQ(P::sourceLanguageCode(), "en-US");
    P::setSourceLanguageCode(std::nullopt);
    // Shows that the key stays, holding an empty string; a removed key would give no value and
    // fail the comparison.
    EXPECT_EQ(Preference::string(Preference::Key("liveCaptionSourceLanguage")), "");
    EXPECT_EQ(P::sourceLanguageCode(), std::nullopt);
}

TEST_F(LiveCaptionPreferencesTest, AChosenTargetIsStoredAsGivenAndReadTrimmed) {
    P::setTargetLanguageCode(" ja ");
    // The blanks survive storage and disappear only in targetLanguageCode.
    EXPECT_EQ(Preference::string(Preference::Key("liveCaptionTargetLanguage")), " ja ");
    EXPECT_EQ(P::targetLanguageCode(), "ja");
}

// Runs the same "zh-Hans" through the migration twice, with and without the older flag, to show
// that the flag decides.
TEST_F(LiveCaptionPreferencesTest, TheMigrationClearsOnlyAnOldAutomaticTarget) {
    const Preference::Key target("liveCaptionTargetLanguage");
    const Preference::Key rule("liveCaptionDidMigrateLanguageDefaultRule");
    const Preference::Key migrated("liveCaptionDidMigrateDefaultTargetLanguage");
    Preference::set(Preference::Value("zh-Hans"), target);
    Preference::set(Preference::Value(true), migrated);
    // The read itself triggers the migration, so the flag checked on the following line is its
    // side effect.
    EXPECT_EQ(P::targetLanguageCode(), "off");
    EXPECT_TRUE(Preference::boolValue(rule));

    // The first read set the rule flag; left in place, it would end the migration early and the
    // second half would prove nothing. The target is stored again because the first half removed
    // it.
    Preference::remove(rule);
    Preference::remove(migrated);
    Preference::set(Preference::Value("zh-Hans"), target);
    EXPECT_EQ(P::targetLanguageCode(), "zh-Hans");
    EXPECT_TRUE(Preference::boolValue(rule));
}

TEST(LiveCaptionPolicyTest, RefusesProtectedContentHostsInAnyCase) {
    EXPECT_TRUE(LiveCaptionPolicy::networkPolicyAllowsSubtitleHosts("https://example.com/a.m3u8"));
    EXPECT_FALSE(
        LiveCaptionPolicy::networkPolicyAllowsSubtitleHosts("https://license.WIDEVINE.test/x"));
    // The pattern stands in the query, not the host: the whole URL text is searched.
    EXPECT_FALSE(
        LiveCaptionPolicy::networkPolicyAllowsSubtitleHosts("https://a.test/?h=playready"));
}

TEST(LiveCaptionTemporaryFilesTest, RemovesOnlyOwnedRegularFiles) {
    // The process ID keeps test runs going on at the same time out of each other's folder.
    const auto folder =
        fs::temp_directory_path() / ("mirl-caption-cleanup-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    // Prefix and extension both fit, so only being a directory saves this entry. The call creates
    // the parent folder as well.
    fs::create_directories(folder / "mirl-live-caption-x.wav");
    // The first two must go, which shows that the extension's case is ignored and that .ts counts.
    // The others each miss on one point: the extension, the capital M in the prefix, or the
    // leading dot.
    for (const auto* name :
         {"mirl-live-caption-1.WAV", "mirl-live-caption-2.ts", "mirl-live-caption-1.mp3",
          "Mirl-live-caption-1.wav", ".mirl-live-caption-hidden.wav"}) {
        // The temporary stream closes at the end of the statement, so each file is complete before
        // the clean-up runs.
        std::ofstream(folder / name) << "x";
    }
    EXPECT_EQ(LiveCaptionTemporaryFiles::removeOwnedFiles(folder), 2);
    EXPECT_FALSE(fs::exists(folder / "mirl-live-caption-1.WAV"));
    EXPECT_TRUE(fs::exists(folder / "mirl-live-caption-1.mp3"));
    EXPECT_TRUE(fs::exists(folder / "Mirl-live-caption-1.wav"));
    EXPECT_TRUE(fs::exists(folder / ".mirl-live-caption-hidden.wav"));
    EXPECT_TRUE(fs::is_directory(folder / "mirl-live-caption-x.wav"));
    // A missing folder counts as nothing removed rather than as an error.
    EXPECT_EQ(LiveCaptionTemporaryFiles::removeOwnedFiles(folder / "missing"), 0);
    fs::remove_all(folder);
}

TEST(LiveCaptionTemporaryFilesTest, TheFolderIsTheUsersAlone) {
    const auto folder = LiveCaptionTemporaryFiles::folder();
    // Masking leaves just the nine access bits, which must be exactly 0700; a folder with 0750
    // would fail.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(LiveCaptionTemporaryFiles::makePath("mirl-live-caption-", ".wav")
                    .filename()
                    .string()
                    .starts_with("mirl-live-caption-"));
}

}  // namespace
}  // namespace mirl
