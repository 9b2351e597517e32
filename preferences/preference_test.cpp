/*
 * Checks the preference layer through its public calls: registered defaults, typed reads with
 * their fallbacks, observers, and the mapping of stored numbers to option enums. Cases on the
 * PreferencesTest fixture start from a fresh in-memory store, so what one writes never reaches the
 * next; the plain TEST cases look only at key strings and pure helper functions. The table of
 * defaults drives the first test by index. A second table, in the options test, relies on
 * readOption to turn a key into the enum type it is read as.
 */
#include "preferences/preference.h"

#include <gtest/gtest.h>

#include <utility>

#include "preferences/preferences_test_support.h"

namespace mirl {
namespace {

using Value = Preference::Value;
using Key = Preference::Key;
using namespace preference;

// Every registered setting with its default, in registration order.
const std::vector<std::pair<std::string, Value>> expectedDefaults = {
    {"actionAfterLaunch", Value(std::int64_t{0})},
    {"alwaysOpenInNewWindow", Value(true)},
    {"allowDuplicatePlayers", Value(false)},
    {"enableCmdN", Value(false)},
    {"recordPlaybackHistory", Value(true)},
    {"recordRecentFiles", Value(true)},
    {"trackAllFilesInRecentOpenMenu", Value(true)},
    {"incognitoMode", Value(true)},
    {"networkStreamMaxHeight", Value(std::int64_t{0})},
    {"interfaceLanguage", Value("")},
    {"controlBarPositionHorizontal", Value(0.5f)},
    {"controlBarPositionVertical", Value(0.1f)},
    {"controlBarStickToCenter", Value(true)},
    {"controlBarAutoHideTimeout", Value(2.5f)},
    {"enableControlBarAutoHide", Value(true)},
    {"controlBarToolbarButtons", Value::integerArray({0})},
    {"oscPosition", Value(std::int64_t{0})},
    {"disablePlaySliderScrolling", Value(false)},
    {"disableVolumeSliderScrolling", Value(false)},
    {"themeMaterial", Value(std::int64_t{0})},
    {"enableOSD", Value(true)},
    {"disableOSDFileStartMsg", Value(false)},
    {"disableOSDPauseResumeMsgs", Value(false)},
    {"disableOSDSeekMsg", Value(false)},
    {"disableOSDSpeedMsg", Value(false)},
    {"osdAutoHideTimeout", Value(1.0f)},
    {"osdTextSize", Value(20.0f)},
    {"softVolume", Value(std::int64_t{100})},
    {"arrowBtnAction", Value(std::int64_t{0})},
    {"pauseWhenOpen", Value(false)},
    {"fullScreenWhenOpen", Value(false)},
    {"useLegacyFullScreen", Value(false)},
    {"resumeLastPosition", Value(true)},
    {"preventScreenSaver", Value(true)},
    {"allowScreenSaverForAudio", Value(false)},
    {"useMediaKeys", Value(true)},
    {"useAppleRemote", Value(false)},
    {"alwaysFloatOnTop", Value(false)},
    {"alwaysShowOnTopIcon", Value(false)},
    {"blackOutMonitor", Value(false)},
    {"pauseWhenMinimized", Value(false)},
    {"pauseWhenInactive", Value(false)},
    {"pauseWhenLeavingFullScreen", Value(false)},
    {"pauseWhenGoesToSleep", Value(true)},
    {"playWhenEnteringFullScreen", Value(false)},
    {"autoRepeat", Value(false)},
    {"usePhysicalResolution", Value(false)},
    {"initialWindowSizePosition", Value("")},
    {"resizeWindowTiming", Value(std::int64_t{1})},
    {"resizeWindowOption", Value(std::int64_t{2})},
    {"showRemainingTime", Value(false)},
    {"scaleRemainingTime", Value(false)},
    {"timeDisplayPrecision", Value(std::int64_t{0})},
    {"enableThumbnailPreview", Value(true)},
    {"maxThumbnailPreviewCacheSize", Value(std::int64_t{500})},
    {"enableThumbnailForRemoteFiles", Value(false)},
    {"thumbnailWidth", Value(std::int64_t{120})},
    {"displayTimeAndBatteryInFullScreen", Value(false)},
    {"disableAnimations", Value(false)},
    {"videoThreads", Value(std::int64_t{0})},
    {"hardwareDecoder", Value(std::int64_t{1})},
    {"forceDedicatedGPU", Value(false)},
    {"loadIccProfile", Value(true)},
    {"enableHdrSupport", Value(true)},
    {"enableToneMapping", Value(false)},
    {"toneMappingTargetPeak", Value(std::int64_t{0})},
    {"toneMappingAlgorithm", Value(std::int64_t{0})},
    {"audioDriverEnableAVFoundation", Value(false)},
    {"audioThreads", Value(std::int64_t{0})},
    {"audioLanguage", Value("")},
    {"maxVolume", Value(std::int64_t{100})},
    {"spdifAC3", Value(false)},
    {"spdifDTS", Value(false)},
    {"spdifDTSHD", Value(false)},
    {"audioDevice", Value("auto")},
    {"audioDeviceDesc", Value("Autoselect device")},
    {"enableInitialVolume", Value(false)},
    {"initialVolume", Value(std::int64_t{100})},
    {"replayGain", Value(std::int64_t{0})},
    {"replayGainPreamp", Value(std::int64_t{0})},
    {"replayGainClip", Value(false)},
    {"replayGainFallback", Value(std::int64_t{0})},
    {"gaplessAudio", Value(std::int64_t{1})},
    {"subAutoLoadMirl", Value(std::int64_t{2})},
    {"subAutoLoadPriorityString", Value("")},
    {"subAutoLoadSearchPath", Value("./*")},
    {"ignoreAssStyles", Value(false)},
    {"subOverrideLevel", Value(std::int64_t{3})},
    {"secondarySubOverrideLevel", Value(std::int64_t{3})},
    {"subTextFont", Value("sans-serif")},
    {"subTextSize", Value(55.0f)},
    {"subTextColorString", Value("1.0/1.0/1.0/1.0")},
    {"subBgColorString", Value("0.0/0.0/0.0/0.0")},
    {"subBold", Value(false)},
    {"subItalic", Value(false)},
    {"subBlur", Value(0.0f)},
    {"subSpacing", Value(0.0f)},
    {"subBorderSize", Value(3.0f)},
    {"subBorderColorString", Value("0.0/0.0/0.0/1.0")},
    {"subShadowSize", Value(0.0f)},
    {"subShadowColorString", Value("0.0/0.0/0.0/0.0")},
    {"subAlignX", Value(std::int64_t{1})},
    {"subAlignY", Value(std::int64_t{2})},
    {"subMarginX", Value(25.0f)},
    {"subMarginY", Value(22.0f)},
    {"subPos", Value(100.0f)},
    {"subLang", Value("")},
    {"liveCaptionsEnabled", Value(false)},
    {"liveCaptionTargetLanguage", Value("off")},
    {"liveCaptionServiceBaseURL", Value("")},
    {"liveCaptionTranscriptionModel", Value("whisper-1")},
    {"liveCaptionSourceLanguage", Value("")},
    {"liveCaptionTranslationServiceBaseURL", Value("")},
    {"liveCaptionTranslationModel", Value("")},
    {"displayInLetterBox", Value(true)},
    {"subScaleWithWindow", Value(true)},
    {"defaultEncoding", Value("auto")},
    {"showBufferingThrobber", Value(true)},
    {"showSeekingThrobber", Value(true)},
    {"userAgent", Value("")},
    {"httpProxy", Value("")},
    {"currentInputConfigName", Value("Mirl Default")},
    {"enableAdvancedSettings", Value(false)},
    {"usePlaybackOsd", Value(false)},
    {"enableLogging", Value(false)},
    {"logLevel", Value(std::int64_t{1})},
    {"displayKeyBindingRawValues", Value(false)},
    {"userOptions", Value(Value::Array{})},
    {"useUserDefinedConfDir", Value(false)},
    {"userDefinedConfDir", Value("~/.config/mirlplay/")},
    {"keepOpenOnFileEnd", Value(true)},
    {"quitWhenNoOpenedWindow", Value(false)},
    {"useExactSeek", Value(std::int64_t{0})},
    {"followGlobalSeekTypeWhenAdjustSlider", Value(false)},
    {"relativeSeekAmount", Value(std::int64_t{3})},
    {"volumeScrollAmount", Value(std::int64_t{3})},
    {"playbackSpeedScrollAmount", Value(std::int64_t{3})},
    {"verticalScrollAction", Value(std::int64_t{0})},
    {"horizontalScrollAction", Value(std::int64_t{1})},
    {"videoViewAcceptsFirstMouse", Value(false)},
    {"singleClickAction", Value(std::int64_t{3})},
    {"doubleClickAction", Value(std::int64_t{1})},
    {"rightClickAction", Value(std::int64_t{2})},
    {"middleClickAction", Value(std::int64_t{0})},
    {"pinchAction", Value(std::int64_t{0})},
    {"forceTouchAction", Value(std::int64_t{0})},
    {"watchProperties", Value(Value::Array{})},
    {"enableRecentDocumentsWorkaround", Value(false)},
    {"recentDocuments", Value(Value::Array{})},
    {"enableHdrWorkaround", Value(false)},
    {"enableNowPlayingArtwork", Value(true)},
    {"enableDisplayIdle", Value(true)},
    {"enableWrongScreenWorkaround", Value(true)},
};

// Walks the registered list and the table side by side, so a setting that is added, dropped, moved
// or given another default fails here until the table agrees.
TEST_F(PreferencesTest, EveryKeyHasItsRegisteredDefaultInOrder) {
    const auto& defaults = Preference::defaultValues();
    // Stops the test on a mismatch, because the loop below uses one index for both lists and would
    // run past the end of a shorter table.
    ASSERT_EQ(defaults.size(), expectedDefaults.size());
    // The literal count also notices a change made to the list and the table alike; it has to be
    // raised or lowered together with them.
    ASSERT_EQ(defaults.size(), 153u);
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        // Puts the setting's name into a failure message, which would otherwise show only the
        // differing values.
        SCOPED_TRACE(expectedDefaults[i].first);
        // Comparing by position rather than by lookup is what makes the registration order part of
        // the check.
        EXPECT_EQ(defaults[i].first.rawValue, expectedDefaults[i].first);
        EXPECT_EQ(defaults[i].second, expectedDefaults[i].second);
        // What a reader sees when nothing is stored.
        EXPECT_EQ(Preference::value(Key(expectedDefaults[i].first)), expectedDefaults[i].second);
        // The key is built from a plain string here, so finding the default shows that the lookup
        // goes by the raw string and does not need the static constant.
        EXPECT_EQ(Preference::defaultValue(Key(expectedDefaults[i].first)),
                  expectedDefaults[i].second);
    }
}

// These two keys are missing from the table of defaults, so their absence shows as an empty
// optional. doubleValue cannot express absence and gives 0.0, so a caller that must tell a stored
// position of 0.0 from none has to ask value instead.
TEST_F(PreferencesTest, TheTwoPlayerWrittenKeysReadAsAbsentUntilWritten) {
    for (const Key* key : {&Key::mirlLastPlayedFilePath, &Key::mirlLastPlayedFilePosition}) {
        EXPECT_FALSE(Preference::value(*key).has_value());
        EXPECT_FALSE(Preference::defaultValue(*key).has_value());
        EXPECT_FALSE(Preference::string(*key).has_value());
        EXPECT_EQ(Preference::doubleValue(*key), 0.0);
    }
    // From here on the same accessors must return what was written, which proves that the empty
    // answers above came from the empty store and not from the keys.
    Preference::set("file:///media/a.mkv", Key::mirlLastPlayedFilePath);
    Preference::set(12.5, Key::mirlLastPlayedFilePosition);
    EXPECT_EQ(Preference::string(Key::mirlLastPlayedFilePath), "file:///media/a.mkv");
    EXPECT_EQ(Preference::doubleValue(Key::mirlLastPlayedFilePosition), 12.5);
    // Writing nullopt takes the stored value away. With no default behind it the key reads as
    // absent again, not as an empty string.
    Preference::set(std::nullopt, Key::mirlLastPlayedFilePath);
    EXPECT_FALSE(Preference::value(Key::mirlLastPlayedFilePath).has_value());
}

// Equality and hash must both depend on the raw string alone: if equal keys hashed differently, a
// key made at run time would miss entries filed under the static constant in a hash container.
TEST_F(PreferencesTest, KeysCompareByRawStringAndPrintInStructureForm) {
    EXPECT_EQ(Key("logLevel"), Key::logLevel);
    EXPECT_EQ(Key::alwaysOpenInNewWindow.rawValue, "alwaysOpenInNewWindow");
    EXPECT_EQ(std::hash<Key>()(Key("logLevel")), std::hash<std::string>()("logLevel"));
    EXPECT_EQ(Key::logLevel.structureDescription(), "Key(rawValue: \"logLevel\")");
}

// Copied while the program's statics are built, before main: the linker puts
// this file's statics ahead of the preference library's.
const Key keyCopiedBeforeMain = Key::alwaysOpenInNewWindow;
// Holds one key with a registered default and one without, so that both kinds are copied during
// static initialisation.
const std::vector<Key> keysCopiedBeforeMain = {Key::logLevel, Key::mirlLastPlayedFilePosition};

// The language leaves the order of dynamic initialisation between source files open, so a key
// constant may be copied by another file's static before main. The constants must already hold
// their strings by then, or these copies would not carry the expected names. No store is needed,
// hence the plain TEST.
TEST(PreferenceKeysTest, KeysAreBuiltBeforeTheStaticsOfOtherFiles) {
    EXPECT_EQ(keyCopiedBeforeMain.rawValue, "alwaysOpenInNewWindow");
    // Guards the two index accesses that follow.
    ASSERT_EQ(keysCopiedBeforeMain.size(), 2u);
    EXPECT_EQ(keysCopiedBeforeMain[0].rawValue, "logLevel");
    EXPECT_EQ(keysCopiedBeforeMain[1].rawValue, "mirlLastPlayedFilePosition");
}

// The raw string is the name a value is stored under, so changing it would leave values saved
// earlier unreachable. The table of defaults pins the other names; these two are not in it and are
// pinned here.
TEST(PreferenceKeysTest, KeysWithoutDefaultKeepTheRawStringsTheyAreStoredUnder) {
    EXPECT_EQ(Key::mirlLastPlayedFilePath.rawValue, "mirlLastPlayedFilePath");
    EXPECT_EQ(Key::mirlLastPlayedFilePosition.rawValue, "mirlLastPlayedFilePosition");
}

// Goes through three situations in turn: nothing stored but a default registered, neither stored
// value nor default, and a stored value of the wrong kind.
TEST_F(PreferencesTest, AccessorsReadDefaultsAndFallBackOnAbsentOrMistypedValues) {
    EXPECT_EQ(Preference::floatValue(Key::controlBarPositionVertical), 0.1f);
    // integerArray has just built an array, so the result of ifArray can be dereferenced
    // unchecked. Wrapping it in an optional lets a missing preference fail the comparison without
    // being dereferenced itself.
    EXPECT_EQ(Preference::array(Key::controlBarToolbarButtons),
              std::optional(*Value::integerArray({0}).ifArray()));
    EXPECT_EQ(Preference::string(Key::interfaceLanguage), "");
    EXPECT_EQ(Preference::string(Key::liveCaptionTranscriptionModel), "whisper-1");
    EXPECT_EQ(Preference::integer(Key::maxThumbnailPreviewCacheSize), 500);
    EXPECT_TRUE(Preference::boolValue(Key::incognitoMode));

    // A key made at run time has no default.
    const Key legacy("subTextColor");
    // Without a default the scalar accessors below give false or zero, while value, array and data
    // give an empty optional.
    EXPECT_FALSE(Preference::value(legacy).has_value());
    EXPECT_FALSE(Preference::boolValue(legacy));
    EXPECT_EQ(Preference::integer(legacy), 0);
    EXPECT_EQ(Preference::floatValue(legacy), 0.0f);
    EXPECT_FALSE(Preference::array(legacy).has_value());
    EXPECT_FALSE(Preference::data(legacy).has_value());

    // One value of the wrong kind gives its default; its neighbours keep theirs.
    Preference::set("loud", Key::maxVolume);
    // 150 differs from the default of 100, so reading it back proves that the stored value was
    // used.
    Preference::set(150, Key::initialVolume);
    Preference::set(7, Key::userAgent);
    // The stored "loud" is no integer, so the read gives the registered 100 and not the 0 that a
    // key without a default would give.
    EXPECT_EQ(Preference::integer(Key::maxVolume), 100);
    EXPECT_EQ(Preference::integer(Key::initialVolume), 150);
    // The stored 7 is not turned into the text "7"; a number under a string key counts as the
    // wrong kind and gives the default.
    EXPECT_EQ(Preference::string(Key::userAgent), "");
    // The default is false, so only the stored value can make the next read true, and after the
    // removal the default shows through again.
    Preference::set(true, Key::pauseWhenOpen);
    EXPECT_TRUE(Preference::boolValue(Key::pauseWhenOpen));
    Preference::remove(Key::pauseWhenOpen);
    EXPECT_FALSE(Preference::boolValue(Key::pauseWhenOpen));
}

// Expects one call for each change of the observed key, removal included, and none for another
// key. Writing light gives the first entry; removing it uncovers the default 0, which reads as
// dark, and gives the second.
TEST_F(PreferencesTest, ObserversFollowTheirKey) {
    std::vector<std::string> seen;
    // The callback keeps a reference to seen, which is declared first and therefore outlives the
    // observation when the test ends.
    auto observation = Preference::observe(Key::themeMaterial, [&](const Key& key) {
        // Reads the preference from inside the callback, so the entries are right only if the
        // store already holds the new state when observers are called.
        seen.push_back(key.rawValue + "=" +
                       std::string(description(Preference::enumValue<Theme>(key))));
    });
    Preference::set(Theme::light, Key::themeMaterial);
    Preference::set(true, Key::pauseWhenOpen);
    Preference::remove(Key::themeMaterial);
    // Comparing the whole list also rules out a call at the moment of observing, a repeated call,
    // and an entry for pauseWhenOpen.
    EXPECT_EQ(seen, (std::vector<std::string>{"themeMaterial=light", "themeMaterial=dark"}));
}

// One row of the options test: the raw value to store, and the text its option should read as. The
// key is a pointer to a static constant, which outlives the table.
struct OptionCase {
    const Key* key;
    Value stored;
    std::string expected;  // the description of what enumValue reads
};

// enumValue takes the enum as a template argument, which cannot be chosen from a key at run time,
// so this chain of comparisons names the type for each key. A key newly added to the options test
// needs a branch here.
std::string readOption(const Key& key) {
    // Both scroll keys share one enum but not one default: 0 for vertical and 1 for horizontal.
    // That is why a value of the wrong kind reads as volume for the first and seek for the second.
    if (key == Key::verticalScrollAction || key == Key::horizontalScrollAction) {
        return std::string(description(Preference::enumValue<ScrollAction>(key)));
    }
    if (key == Key::themeMaterial)
        return std::string(description(Preference::enumValue<Theme>(key)));
    if (key == Key::arrowBtnAction) {
        return std::string(description(Preference::enumValue<ArrowButtonAction>(key)));
    }
    if (key == Key::toneMappingAlgorithm) {
        return std::string(description(Preference::enumValue<ToneMappingAlgorithmOption>(key)));
    }
    if (key == Key::resizeWindowTiming) {
        return std::string(description(Preference::enumValue<ResizeWindowTiming>(key)));
    }
    if (key == Key::resizeWindowOption) {
        return std::string(description(Preference::enumValue<ResizeWindowOption>(key)));
    }
    if (key == Key::gaplessAudio) {
        return std::string(description(Preference::enumValue<GaplessAudioOption>(key)));
    }
    if (key == Key::hardwareDecoder) {
        return std::string(description(Preference::enumValue<HardwareDecoderOption>(key)));
    }
    if (key == Key::subAutoLoadMirl) {
        return std::string(description(Preference::enumValue<MirlAutoLoadAction>(key)));
    }
    if (key == Key::subOverrideLevel) {
        return std::string(description(Preference::enumValue<SubOverrideLevel>(key)));
    }
    if (key == Key::useExactSeek)
        return std::string(description(Preference::enumValue<SeekOption>(key)));
    if (key == Key::logLevel)
        return std::string(description(Preference::enumValue<Logger::Level>(key)));
    if (key == Key::singleClickAction) {
        return std::string(description(Preference::enumValue<MouseClickAction>(key)));
    }
    // No row expects this text, so a key without a branch fails its comparison and does not pass
    // unnoticed.
    return "?";
}

TEST_F(PreferencesTest, OptionsReadTheirCaseOrTheirStandIn) {
    const std::vector<OptionCase> cases = {
        {&Key::verticalScrollAction, 3, "volume"},
        {&Key::verticalScrollAction, 4, "playbackSpeed"},
        {&Key::horizontalScrollAction, 2, "none"},
        {&Key::themeMaterial, 1, "dark"},
        {&Key::themeMaterial, 2, "light"},
        {&Key::themeMaterial, 3, "dark"},
        {&Key::themeMaterial, 4, "system"},
        {&Key::arrowBtnAction, 1, "speed"},
        {&Key::arrowBtnAction, 2, "seek"},
        {&Key::toneMappingAlgorithm, 9, "auto"},
        {&Key::toneMappingAlgorithm, 7, "linear"},
        {&Key::toneMappingAlgorithm, 5, "bt.2390"},
        {&Key::resizeWindowTiming, 5, "onlyWhenOpen"},
        {&Key::resizeWindowTiming, 0, "always"},
        {&Key::resizeWindowOption, -1, "1.0"},
        {&Key::resizeWindowOption, 0, "-1.0"},
        {&Key::gaplessAudio, 3, "weak"},
        {&Key::gaplessAudio, 2, "yes"},
        {&Key::hardwareDecoder, 2, "auto-copy"},
        {&Key::subAutoLoadMirl, 8, "mirl"},
        {&Key::subOverrideLevel, 4, "no"},
        {&Key::useExactSeek, 2, "auto"},
        {&Key::logLevel, 3, "error"},
        {&Key::logLevel, 9, "debug"},
        {&Key::singleClickAction, 2, "pause"},
        {&Key::singleClickAction, 9, "none"},
        // Stored with the wrong kind: the registered default's case.
        {&Key::verticalScrollAction, "seek", "volume"},
        {&Key::horizontalScrollAction, "x", "seek"},
        {&Key::resizeWindowOption, Value::Array{}, "1.0"},
    };
    // Has to be stored before the loop, because the fixture's store starts without it and the
    // singleClickAction rows are to be read with it in place.
    Preference::set(std::int64_t{1}, Preference::mouseClickNumberingKey());
    // Several rows share a key and overwrite each other, so each row is stored and read before the
    // next one is touched.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key->rawValue + " = " + c.stored.description());
        Preference::set(c.stored, *c.key);
        EXPECT_EQ(readOption(*c.key), c.expected);
    }
    // Theme has a gap at 3: enumValue covers it with dark, while option returns nothing, so a
    // caller can tell an unknown number from a real choice. 4 lies past the gap and is a case of
    // its own.
    Preference::set(3, Key::themeMaterial);
    EXPECT_FALSE(Preference::option<Theme>(Key::themeMaterial).has_value());
    Preference::set(4, Key::themeMaterial);
    EXPECT_EQ(Preference::option<Theme>(Key::themeMaterial), Theme::system);
}

// Pins what the default numbers mean, for instance 2 as normalSize for the window size and 2 as
// bottom for subAlignY. Renumbering an enum would change the meaning of its default and of values
// already stored.
TEST_F(PreferencesTest, NothingStoredReadsTheRegisteredCase) {
    EXPECT_EQ(Preference::enumValue<ActionAfterLaunch>(Key::actionAfterLaunch),
              ActionAfterLaunch::welcomeWindow);
    EXPECT_EQ(Preference::enumValue<ResizeWindowOption>(Key::resizeWindowOption),
              ResizeWindowOption::normalSize);
    // The click defaults 3, 1 and 2 lie in the range that the old and the current click numbering
    // share, so they mean the same in both.
    EXPECT_EQ(Preference::enumValue<MouseClickAction>(Key::singleClickAction),
              MouseClickAction::hideOSC);
    EXPECT_EQ(Preference::enumValue<MouseClickAction>(Key::doubleClickAction),
              MouseClickAction::fullscreen);
    EXPECT_EQ(Preference::enumValue<MouseClickAction>(Key::rightClickAction),
              MouseClickAction::pause);
    EXPECT_EQ(Preference::enumValue<SubAlignY>(Key::subAlignY), SubAlignY::bottom);
    EXPECT_EQ(Preference::enumValue<GaplessAudioOption>(Key::gaplessAudio),
              GaplessAudioOption::weak);
    EXPECT_EQ(Preference::enumValue<Logger::Level>(Key::logLevel), Logger::Level::debug);
}

// These helpers work on their arguments alone, so no store is set up.
TEST(PreferenceOptionsTest, HelpersOfTheOptions) {
    // 1 and 3 are dropped; 0, 2 and 4 keep their numbers and are not closed up to 0, 1, 2.
    EXPECT_EQ(migrateToolbarButtonRawValues({0, 1, 2, 3, 4}), (std::vector<std::int64_t>{0, 2, 4}));
    // The buttons stay in the order given: 4 before 0 is not sorted.
    EXPECT_EQ(migrateToolbarButtonRawValues({4, 0}), (std::vector<std::int64_t>{4, 0}));
    EXPECT_TRUE(migrateToolbarButtonRawValues({}).empty());
    // Agrees with the migration above: 2 survives it and names a button, while 1 is dropped by it
    // and names none.
    EXPECT_EQ(toolBarButtonFromMigratedRawValue(2), ToolBarButton::fullScreen);
    EXPECT_FALSE(toolBarButtonFromMigratedRawValue(1).has_value());
    EXPECT_EQ(localizationKey(ToolBarButton::fullScreen), "osc_toolbar.full_screen");
    EXPECT_EQ(localizationKey(GaplessAudioOption::weak), "gaplessAudio.weak");

    // The -1.0 of fitScreen is a marker and not a scale; multiplying a window size by it would
    // give a negative size. The others are true factors.
    const std::vector<std::pair<ResizeWindowOption, double>> ratios = {
        {ResizeWindowOption::fitScreen, -1.0},
        {ResizeWindowOption::halfSize, 0.5},
        {ResizeWindowOption::normalSize, 1.0},
        {ResizeWindowOption::oneAndHalfSize, 1.5},
        {ResizeWindowOption::doubleSize, 2.0}};
    // Exact comparison works because each of these ratios has an exact binary representation.
    for (const auto& [option, expected] : ratios) EXPECT_EQ(ratio(option), expected);

    // The levels build on each other: disabled loads nothing by name, playbackFuzzy loads by name
    // but skips the application's own matching, and mirl turns that matching on.
    EXPECT_FALSE(shouldLoadSubsContainingVideoName(MirlAutoLoadAction::disabled));
    EXPECT_TRUE(shouldLoadSubsContainingVideoName(MirlAutoLoadAction::playbackFuzzy));
    EXPECT_FALSE(shouldLoadSubsMatchedByMirl(MirlAutoLoadAction::playbackFuzzy));
    EXPECT_TRUE(shouldLoadSubsMatchedByMirl(MirlAutoLoadAction::mirl));

    // The position in this list is not the stored number: playbackSpeed is at index 3 but is
    // stored as 4, and a stored 3 has no case and reads as volume.
    EXPECT_EQ(allCases<ScrollAction>(),
              (std::vector<ScrollAction>{ScrollAction::volume, ScrollAction::seek,
                                         ScrollAction::none, ScrollAction::playbackSpeed}));
    EXPECT_EQ(allCases<MouseClickAction>().size(), 6u);
}

// Old 4 becomes 0, and the numbers after it move down by one: 5 to 4, 6 to 5, 7 to 6. Numbers
// outside the old range, such as -1, pass unchanged. The mapping must be applied only once to a
// value, since a second pass would turn 5 into 4 and then into 0.
TEST(PreferenceOptionsTest, OldClickNumberingMapsOntoTheCurrentOne) {
    const std::vector<std::pair<std::int64_t, std::int64_t>> cases = {
        {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 4}, {6, 5}, {7, 6}, {-1, -1}};
    for (const auto& [old, current] : cases)
        EXPECT_EQ(migrateMouseClickRawValue(old), current) << old;
    // Takes numbers that are already migrated: 5 and 6 here are what old 6 and 7 became.
    EXPECT_EQ(mouseClickActionFromMigratedRawValue(5), MouseClickAction::abLoop);
    EXPECT_EQ(mouseClickActionFromMigratedRawValue(6), MouseClickAction::resetSpeed);
    // 7 exists only in the old numbering, so it names no action once migrated.
    EXPECT_FALSE(mouseClickActionFromMigratedRawValue(7).has_value());
}

}  // namespace
}  // namespace mirl
