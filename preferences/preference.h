#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/defaults/user_defaults.h"
#include "platform/defaults/value.h"
#include "preferences/preference_options.h"

namespace mirl {

// Typed access to every setting. All code reads and writes settings here,
// by key, never through the store directly. A key that was never written
// reads its registered default; a stored value of the wrong kind reads as
// that default too.
class Preference {
  public:
    Preference() = delete;

    using Value = platform::defaults::Value;

    // A setting's name. The named constants below are the settings of the
    // application; any other raw string makes a key too (legacy keys).
    struct Key {
        std::string rawValue;

        explicit Key(std::string raw) : rawValue(std::move(raw)) {}
        bool operator==(const Key& other) const = default;
        auto operator<=>(const Key& other) const = default;

        // How a message prints a key: Key(rawValue: "logLevel").
        std::string structureDescription() const;

        static const Key actionAfterLaunch;
        static const Key alwaysOpenInNewWindow;
        static const Key allowDuplicatePlayers;
        static const Key enableCmdN;
        static const Key recordPlaybackHistory;
        static const Key recordRecentFiles;
        static const Key trackAllFilesInRecentOpenMenu;
        static const Key incognitoMode;
        static const Key networkStreamMaxHeight;
        static const Key interfaceLanguage;
        static const Key controlBarPositionHorizontal;
        static const Key controlBarPositionVertical;
        static const Key controlBarStickToCenter;
        static const Key controlBarAutoHideTimeout;
        static const Key enableControlBarAutoHide;
        static const Key controlBarToolbarButtons;
        static const Key oscPosition;
        static const Key disablePlaySliderScrolling;
        static const Key disableVolumeSliderScrolling;
        static const Key themeMaterial;
        static const Key enableOSD;
        static const Key disableOSDFileStartMsg;
        static const Key disableOSDPauseResumeMsgs;
        static const Key disableOSDSeekMsg;
        static const Key disableOSDSpeedMsg;
        static const Key osdAutoHideTimeout;
        static const Key osdTextSize;
        static const Key softVolume;
        static const Key arrowBtnAction;
        static const Key pauseWhenOpen;
        static const Key fullScreenWhenOpen;
        static const Key useLegacyFullScreen;
        static const Key resumeLastPosition;
        static const Key preventScreenSaver;
        static const Key allowScreenSaverForAudio;
        static const Key useMediaKeys;
        static const Key useAppleRemote;
        static const Key alwaysFloatOnTop;
        static const Key alwaysShowOnTopIcon;
        static const Key blackOutMonitor;
        static const Key pauseWhenMinimized;
        static const Key pauseWhenInactive;
        static const Key pauseWhenLeavingFullScreen;
        static const Key pauseWhenGoesToSleep;
        static const Key playWhenEnteringFullScreen;
        static const Key autoRepeat;
        static const Key usePhysicalResolution;
        static const Key initialWindowSizePosition;
        static const Key resizeWindowTiming;
        static const Key resizeWindowOption;
        static const Key showRemainingTime;
        static const Key scaleRemainingTime;
        static const Key timeDisplayPrecision;
        static const Key enableThumbnailPreview;
        static const Key maxThumbnailPreviewCacheSize;
        static const Key enableThumbnailForRemoteFiles;
        static const Key thumbnailWidth;
        static const Key displayTimeAndBatteryInFullScreen;
        static const Key disableAnimations;
        static const Key videoThreads;
        static const Key hardwareDecoder;
        static const Key forceDedicatedGPU;
        static const Key loadIccProfile;
        static const Key enableHdrSupport;
        static const Key enableToneMapping;
        static const Key toneMappingTargetPeak;
        static const Key toneMappingAlgorithm;
        static const Key audioDriverEnableAVFoundation;
        static const Key audioThreads;
        static const Key audioLanguage;
        static const Key maxVolume;
        static const Key spdifAC3;
        static const Key spdifDTS;
        static const Key spdifDTSHD;
        static const Key audioDevice;
        static const Key audioDeviceDesc;
        static const Key enableInitialVolume;
        static const Key initialVolume;
        static const Key replayGain;
        static const Key replayGainPreamp;
        static const Key replayGainClip;
        static const Key replayGainFallback;
        static const Key gaplessAudio;
        static const Key subAutoLoadMirl;
        static const Key subAutoLoadPriorityString;
        static const Key subAutoLoadSearchPath;
        static const Key ignoreAssStyles;
        static const Key subOverrideLevel;
        static const Key secondarySubOverrideLevel;
        static const Key subTextFont;
        static const Key subTextSize;
        static const Key subTextColorString;
        static const Key subBgColorString;
        static const Key subBold;
        static const Key subItalic;
        static const Key subBlur;
        static const Key subSpacing;
        static const Key subBorderSize;
        static const Key subBorderColorString;
        static const Key subShadowSize;
        static const Key subShadowColorString;
        static const Key subAlignX;
        static const Key subAlignY;
        static const Key subMarginX;
        static const Key subMarginY;
        static const Key subPos;
        static const Key subLang;
        static const Key liveCaptionsEnabled;
        static const Key liveCaptionTargetLanguage;
        static const Key liveCaptionServiceBaseURL;
        static const Key liveCaptionTranscriptionModel;
        static const Key liveCaptionSourceLanguage;
        static const Key liveCaptionTranslationServiceBaseURL;
        static const Key liveCaptionTranslationModel;
        static const Key displayInLetterBox;
        static const Key subScaleWithWindow;
        static const Key defaultEncoding;
        static const Key showBufferingThrobber;
        static const Key showSeekingThrobber;
        static const Key userAgent;
        static const Key httpProxy;
        static const Key currentInputConfigName;
        static const Key enableAdvancedSettings;
        static const Key usePlaybackOsd;
        static const Key enableLogging;
        static const Key logLevel;
        static const Key displayKeyBindingRawValues;
        static const Key userOptions;
        static const Key useUserDefinedConfDir;
        static const Key userDefinedConfDir;
        static const Key keepOpenOnFileEnd;
        static const Key quitWhenNoOpenedWindow;
        static const Key useExactSeek;
        static const Key followGlobalSeekTypeWhenAdjustSlider;
        static const Key relativeSeekAmount;
        static const Key volumeScrollAmount;
        static const Key playbackSpeedScrollAmount;
        static const Key verticalScrollAction;
        static const Key horizontalScrollAction;
        static const Key videoViewAcceptsFirstMouse;
        static const Key singleClickAction;
        static const Key doubleClickAction;
        static const Key rightClickAction;
        static const Key middleClickAction;
        static const Key pinchAction;
        static const Key forceTouchAction;
        static const Key watchProperties;
        static const Key enableRecentDocumentsWorkaround;
        static const Key recentDocuments;
        static const Key enableHdrWorkaround;
        static const Key enableNowPlayingArtwork;
        static const Key enableDisplayIdle;
        static const Key enableWrongScreenWorkaround;
        static const Key mirlLastPlayedFilePath;
        static const Key mirlLastPlayedFilePosition;
    };

    using ActionAfterLaunch = preference::ActionAfterLaunch;
    using ArrowButtonAction = preference::ArrowButtonAction;
    using OSCPosition = preference::OSCPosition;
    using PinchAction = preference::PinchAction;
    using SeekOption = preference::SeekOption;
    using MouseClickAction = preference::MouseClickAction;
    using ScrollAction = preference::ScrollAction;
    using Theme = preference::Theme;
    using GaplessAudioOption = preference::GaplessAudioOption;
    using HardwareDecoderOption = preference::HardwareDecoderOption;
    using MirlAutoLoadAction = preference::MirlAutoLoadAction;
    using ReplayGainOption = preference::ReplayGainOption;
    using ResizeWindowOption = preference::ResizeWindowOption;
    using ResizeWindowTiming = preference::ResizeWindowTiming;
    using SubAlignX = preference::SubAlignX;
    using SubAlignY = preference::SubAlignY;
    using SubOverrideLevel = preference::SubOverrideLevel;
    using ToneMappingAlgorithmOption = preference::ToneMappingAlgorithmOption;
    using ToolBarButton = preference::ToolBarButton;

    // The registered defaults, in registration order: every named key but
    // mirlLastPlayedFilePath and mirlLastPlayedFilePosition, which read as
    // absent until the player writes them.
    static const std::vector<std::pair<Key, Value>>& defaultValues();
    static std::optional<Value> defaultValue(const Key& key);
    // Puts defaultValues() into the store's registration domain. The first
    // launch step, before anything reads a setting.
    static void registerDefaults();

    static bool boolValue(const Key& key);
    static std::int64_t integer(const Key& key);
    static float floatValue(const Key& key);
    static double doubleValue(const Key& key);
    static std::optional<std::string> string(const Key& key);
    static std::optional<Value::Array> array(const Key& key);
    static std::optional<Value::Bytes> data(const Key& key);
    static std::optional<Value> value(const Key& key);

    // The option stored under the key, or nothing when the stored integer
    // names no case of T.
    template <typename T>
    static std::optional<T> option(const Key& key) {
        return preference::optionFromRawValue<T>(integer(key));
    }
    // As option(), with T's stand-in when the integer names no case.
    template <typename T>
    static T enumValue(const Key& key) {
        return option<T>(key).value_or(preference::OptionTraits<T>::defaultValue);
    }

    static void set(Value value, const Key& key);
    template <typename T>
    requires std::is_enum_v<T>
    static void set(T option, const Key& key) {
        set(Value(static_cast<std::int64_t>(option)), key);
    }
    // Removes the stored value; the registered default shows through again.
    static void set(std::nullopt_t, const Key& key);
    static void remove(const Key& key);

    // Runs `observer` after each change of the key, on the changing thread.
    [[nodiscard]] static platform::defaults::UserDefaults::Observation observe(
        const Key& key, std::function<void(const Key&)> observer);

    // Logs, under "settings", the settings that differ from their defaults.
    static void logSettings();

    // The store behind the accessors: the standard user defaults.
    static platform::defaults::UserDefaults& store();

    // Written once the click-action keys hold the current numbering; see
    // LegacyMigration. Never registered, so its absence can be seen.
    static const Key& mouseClickNumberingKey();
    static bool isMouseClickNumberingCurrent();
};

template <>
std::optional<Preference::MouseClickAction> Preference::option<Preference::MouseClickAction>(
    const Key& key);

// Defined after the class so every file that includes this header
// initialises them before its own statics.
inline const Preference::Key Preference::Key::actionAfterLaunch{"actionAfterLaunch"};
inline const Preference::Key Preference::Key::alwaysOpenInNewWindow{"alwaysOpenInNewWindow"};
inline const Preference::Key Preference::Key::allowDuplicatePlayers{"allowDuplicatePlayers"};
inline const Preference::Key Preference::Key::enableCmdN{"enableCmdN"};
inline const Preference::Key Preference::Key::recordPlaybackHistory{"recordPlaybackHistory"};
inline const Preference::Key Preference::Key::recordRecentFiles{"recordRecentFiles"};
inline const Preference::Key Preference::Key::trackAllFilesInRecentOpenMenu{
    "trackAllFilesInRecentOpenMenu"};
inline const Preference::Key Preference::Key::incognitoMode{"incognitoMode"};
inline const Preference::Key Preference::Key::networkStreamMaxHeight{"networkStreamMaxHeight"};
inline const Preference::Key Preference::Key::interfaceLanguage{"interfaceLanguage"};
inline const Preference::Key Preference::Key::controlBarPositionHorizontal{
    "controlBarPositionHorizontal"};
inline const Preference::Key Preference::Key::controlBarPositionVertical{
    "controlBarPositionVertical"};
inline const Preference::Key Preference::Key::controlBarStickToCenter{"controlBarStickToCenter"};
inline const Preference::Key Preference::Key::controlBarAutoHideTimeout{
    "controlBarAutoHideTimeout"};
inline const Preference::Key Preference::Key::enableControlBarAutoHide{"enableControlBarAutoHide"};
inline const Preference::Key Preference::Key::controlBarToolbarButtons{"controlBarToolbarButtons"};
inline const Preference::Key Preference::Key::oscPosition{"oscPosition"};
inline const Preference::Key Preference::Key::disablePlaySliderScrolling{
    "disablePlaySliderScrolling"};
inline const Preference::Key Preference::Key::disableVolumeSliderScrolling{
    "disableVolumeSliderScrolling"};
inline const Preference::Key Preference::Key::themeMaterial{"themeMaterial"};
inline const Preference::Key Preference::Key::enableOSD{"enableOSD"};
inline const Preference::Key Preference::Key::disableOSDFileStartMsg{"disableOSDFileStartMsg"};
inline const Preference::Key Preference::Key::disableOSDPauseResumeMsgs{
    "disableOSDPauseResumeMsgs"};
inline const Preference::Key Preference::Key::disableOSDSeekMsg{"disableOSDSeekMsg"};
inline const Preference::Key Preference::Key::disableOSDSpeedMsg{"disableOSDSpeedMsg"};
inline const Preference::Key Preference::Key::osdAutoHideTimeout{"osdAutoHideTimeout"};
inline const Preference::Key Preference::Key::osdTextSize{"osdTextSize"};
inline const Preference::Key Preference::Key::softVolume{"softVolume"};
inline const Preference::Key Preference::Key::arrowBtnAction{"arrowBtnAction"};
inline const Preference::Key Preference::Key::pauseWhenOpen{"pauseWhenOpen"};
inline const Preference::Key Preference::Key::fullScreenWhenOpen{"fullScreenWhenOpen"};
inline const Preference::Key Preference::Key::useLegacyFullScreen{"useLegacyFullScreen"};
inline const Preference::Key Preference::Key::resumeLastPosition{"resumeLastPosition"};
inline const Preference::Key Preference::Key::preventScreenSaver{"preventScreenSaver"};
inline const Preference::Key Preference::Key::allowScreenSaverForAudio{"allowScreenSaverForAudio"};
inline const Preference::Key Preference::Key::useMediaKeys{"useMediaKeys"};
inline const Preference::Key Preference::Key::useAppleRemote{"useAppleRemote"};
inline const Preference::Key Preference::Key::alwaysFloatOnTop{"alwaysFloatOnTop"};
inline const Preference::Key Preference::Key::alwaysShowOnTopIcon{"alwaysShowOnTopIcon"};
inline const Preference::Key Preference::Key::blackOutMonitor{"blackOutMonitor"};
inline const Preference::Key Preference::Key::pauseWhenMinimized{"pauseWhenMinimized"};
inline const Preference::Key Preference::Key::pauseWhenInactive{"pauseWhenInactive"};
inline const Preference::Key Preference::Key::pauseWhenLeavingFullScreen{
    "pauseWhenLeavingFullScreen"};
inline const Preference::Key Preference::Key::pauseWhenGoesToSleep{"pauseWhenGoesToSleep"};
inline const Preference::Key Preference::Key::playWhenEnteringFullScreen{
    "playWhenEnteringFullScreen"};
inline const Preference::Key Preference::Key::autoRepeat{"autoRepeat"};
inline const Preference::Key Preference::Key::usePhysicalResolution{"usePhysicalResolution"};
inline const Preference::Key Preference::Key::initialWindowSizePosition{
    "initialWindowSizePosition"};
inline const Preference::Key Preference::Key::resizeWindowTiming{"resizeWindowTiming"};
inline const Preference::Key Preference::Key::resizeWindowOption{"resizeWindowOption"};
inline const Preference::Key Preference::Key::showRemainingTime{"showRemainingTime"};
inline const Preference::Key Preference::Key::scaleRemainingTime{"scaleRemainingTime"};
inline const Preference::Key Preference::Key::timeDisplayPrecision{"timeDisplayPrecision"};
inline const Preference::Key Preference::Key::enableThumbnailPreview{"enableThumbnailPreview"};
inline const Preference::Key Preference::Key::maxThumbnailPreviewCacheSize{
    "maxThumbnailPreviewCacheSize"};
inline const Preference::Key Preference::Key::enableThumbnailForRemoteFiles{
    "enableThumbnailForRemoteFiles"};
inline const Preference::Key Preference::Key::thumbnailWidth{"thumbnailWidth"};
inline const Preference::Key Preference::Key::displayTimeAndBatteryInFullScreen{
    "displayTimeAndBatteryInFullScreen"};
inline const Preference::Key Preference::Key::disableAnimations{"disableAnimations"};
inline const Preference::Key Preference::Key::videoThreads{"videoThreads"};
inline const Preference::Key Preference::Key::hardwareDecoder{"hardwareDecoder"};
inline const Preference::Key Preference::Key::forceDedicatedGPU{"forceDedicatedGPU"};
inline const Preference::Key Preference::Key::loadIccProfile{"loadIccProfile"};
inline const Preference::Key Preference::Key::enableHdrSupport{"enableHdrSupport"};
inline const Preference::Key Preference::Key::enableToneMapping{"enableToneMapping"};
inline const Preference::Key Preference::Key::toneMappingTargetPeak{"toneMappingTargetPeak"};
inline const Preference::Key Preference::Key::toneMappingAlgorithm{"toneMappingAlgorithm"};
inline const Preference::Key Preference::Key::audioDriverEnableAVFoundation{
    "audioDriverEnableAVFoundation"};
inline const Preference::Key Preference::Key::audioThreads{"audioThreads"};
inline const Preference::Key Preference::Key::audioLanguage{"audioLanguage"};
inline const Preference::Key Preference::Key::maxVolume{"maxVolume"};
inline const Preference::Key Preference::Key::spdifAC3{"spdifAC3"};
inline const Preference::Key Preference::Key::spdifDTS{"spdifDTS"};
inline const Preference::Key Preference::Key::spdifDTSHD{"spdifDTSHD"};
inline const Preference::Key Preference::Key::audioDevice{"audioDevice"};
inline const Preference::Key Preference::Key::audioDeviceDesc{"audioDeviceDesc"};
inline const Preference::Key Preference::Key::enableInitialVolume{"enableInitialVolume"};
inline const Preference::Key Preference::Key::initialVolume{"initialVolume"};
inline const Preference::Key Preference::Key::replayGain{"replayGain"};
inline const Preference::Key Preference::Key::replayGainPreamp{"replayGainPreamp"};
inline const Preference::Key Preference::Key::replayGainClip{"replayGainClip"};
inline const Preference::Key Preference::Key::replayGainFallback{"replayGainFallback"};
inline const Preference::Key Preference::Key::gaplessAudio{"gaplessAudio"};
inline const Preference::Key Preference::Key::subAutoLoadMirl{"subAutoLoadMirl"};
inline const Preference::Key Preference::Key::subAutoLoadPriorityString{
    "subAutoLoadPriorityString"};
inline const Preference::Key Preference::Key::subAutoLoadSearchPath{"subAutoLoadSearchPath"};
inline const Preference::Key Preference::Key::ignoreAssStyles{"ignoreAssStyles"};
inline const Preference::Key Preference::Key::subOverrideLevel{"subOverrideLevel"};
inline const Preference::Key Preference::Key::secondarySubOverrideLevel{
    "secondarySubOverrideLevel"};
inline const Preference::Key Preference::Key::subTextFont{"subTextFont"};
inline const Preference::Key Preference::Key::subTextSize{"subTextSize"};
inline const Preference::Key Preference::Key::subTextColorString{"subTextColorString"};
inline const Preference::Key Preference::Key::subBgColorString{"subBgColorString"};
inline const Preference::Key Preference::Key::subBold{"subBold"};
inline const Preference::Key Preference::Key::subItalic{"subItalic"};
inline const Preference::Key Preference::Key::subBlur{"subBlur"};
inline const Preference::Key Preference::Key::subSpacing{"subSpacing"};
inline const Preference::Key Preference::Key::subBorderSize{"subBorderSize"};
inline const Preference::Key Preference::Key::subBorderColorString{"subBorderColorString"};
inline const Preference::Key Preference::Key::subShadowSize{"subShadowSize"};
inline const Preference::Key Preference::Key::subShadowColorString{"subShadowColorString"};
inline const Preference::Key Preference::Key::subAlignX{"subAlignX"};
inline const Preference::Key Preference::Key::subAlignY{"subAlignY"};
inline const Preference::Key Preference::Key::subMarginX{"subMarginX"};
inline const Preference::Key Preference::Key::subMarginY{"subMarginY"};
inline const Preference::Key Preference::Key::subPos{"subPos"};
inline const Preference::Key Preference::Key::subLang{"subLang"};
inline const Preference::Key Preference::Key::liveCaptionsEnabled{"liveCaptionsEnabled"};
inline const Preference::Key Preference::Key::liveCaptionTargetLanguage{
    "liveCaptionTargetLanguage"};
inline const Preference::Key Preference::Key::liveCaptionServiceBaseURL{
    "liveCaptionServiceBaseURL"};
inline const Preference::Key Preference::Key::liveCaptionTranscriptionModel{
    "liveCaptionTranscriptionModel"};
inline const Preference::Key Preference::Key::liveCaptionSourceLanguage{
    "liveCaptionSourceLanguage"};
inline const Preference::Key Preference::Key::liveCaptionTranslationServiceBaseURL{
    "liveCaptionTranslationServiceBaseURL"};
inline const Preference::Key Preference::Key::liveCaptionTranslationModel{
    "liveCaptionTranslationModel"};
inline const Preference::Key Preference::Key::displayInLetterBox{"displayInLetterBox"};
inline const Preference::Key Preference::Key::subScaleWithWindow{"subScaleWithWindow"};
inline const Preference::Key Preference::Key::defaultEncoding{"defaultEncoding"};
inline const Preference::Key Preference::Key::showBufferingThrobber{"showBufferingThrobber"};
inline const Preference::Key Preference::Key::showSeekingThrobber{"showSeekingThrobber"};
inline const Preference::Key Preference::Key::userAgent{"userAgent"};
inline const Preference::Key Preference::Key::httpProxy{"httpProxy"};
inline const Preference::Key Preference::Key::currentInputConfigName{"currentInputConfigName"};
inline const Preference::Key Preference::Key::enableAdvancedSettings{"enableAdvancedSettings"};
inline const Preference::Key Preference::Key::usePlaybackOsd{"usePlaybackOsd"};
inline const Preference::Key Preference::Key::enableLogging{"enableLogging"};
inline const Preference::Key Preference::Key::logLevel{"logLevel"};
inline const Preference::Key Preference::Key::displayKeyBindingRawValues{
    "displayKeyBindingRawValues"};
inline const Preference::Key Preference::Key::userOptions{"userOptions"};
inline const Preference::Key Preference::Key::useUserDefinedConfDir{"useUserDefinedConfDir"};
inline const Preference::Key Preference::Key::userDefinedConfDir{"userDefinedConfDir"};
inline const Preference::Key Preference::Key::keepOpenOnFileEnd{"keepOpenOnFileEnd"};
inline const Preference::Key Preference::Key::quitWhenNoOpenedWindow{"quitWhenNoOpenedWindow"};
inline const Preference::Key Preference::Key::useExactSeek{"useExactSeek"};
inline const Preference::Key Preference::Key::followGlobalSeekTypeWhenAdjustSlider{
    "followGlobalSeekTypeWhenAdjustSlider"};
inline const Preference::Key Preference::Key::relativeSeekAmount{"relativeSeekAmount"};
inline const Preference::Key Preference::Key::volumeScrollAmount{"volumeScrollAmount"};
inline const Preference::Key Preference::Key::playbackSpeedScrollAmount{
    "playbackSpeedScrollAmount"};
inline const Preference::Key Preference::Key::verticalScrollAction{"verticalScrollAction"};
inline const Preference::Key Preference::Key::horizontalScrollAction{"horizontalScrollAction"};
inline const Preference::Key Preference::Key::videoViewAcceptsFirstMouse{
    "videoViewAcceptsFirstMouse"};
inline const Preference::Key Preference::Key::singleClickAction{"singleClickAction"};
inline const Preference::Key Preference::Key::doubleClickAction{"doubleClickAction"};
inline const Preference::Key Preference::Key::rightClickAction{"rightClickAction"};
inline const Preference::Key Preference::Key::middleClickAction{"middleClickAction"};
inline const Preference::Key Preference::Key::pinchAction{"pinchAction"};
inline const Preference::Key Preference::Key::forceTouchAction{"forceTouchAction"};
inline const Preference::Key Preference::Key::watchProperties{"watchProperties"};
inline const Preference::Key Preference::Key::enableRecentDocumentsWorkaround{
    "enableRecentDocumentsWorkaround"};
inline const Preference::Key Preference::Key::recentDocuments{"recentDocuments"};
inline const Preference::Key Preference::Key::enableHdrWorkaround{"enableHdrWorkaround"};
inline const Preference::Key Preference::Key::enableNowPlayingArtwork{"enableNowPlayingArtwork"};
inline const Preference::Key Preference::Key::enableDisplayIdle{"enableDisplayIdle"};
inline const Preference::Key Preference::Key::enableWrongScreenWorkaround{
    "enableWrongScreenWorkaround"};
inline const Preference::Key Preference::Key::mirlLastPlayedFilePath{"mirlLastPlayedFilePath"};
inline const Preference::Key Preference::Key::mirlLastPlayedFilePosition{
    "mirlLastPlayedFilePosition"};

}  // namespace mirl

template <>
struct std::hash<mirl::Preference::Key> {
    std::size_t operator()(const mirl::Preference::Key& key) const noexcept {
        return std::hash<std::string>()(key.rawValue);
    }
};
