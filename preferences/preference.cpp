#include "preferences/preference.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <tuple>

namespace mirl {
namespace {

using Value = Preference::Value;
using Key = Preference::Key;

// The kind each setting is declared with; logSettings() renders by it.
enum class Type {
    boolean,
    integer,
    float32,
    string,
    integerArray,
    stringArray,
    stringArrayArray,
    anyArray
};

struct Entry {
    Key key;
    Value value;
    Type type;
};

const std::vector<Entry>& table() {
    static const std::vector<Entry> entries = {
        {Key::actionAfterLaunch, std::int64_t{0}, Type::integer},
        {Key::alwaysOpenInNewWindow, true, Type::boolean},
        {Key::allowDuplicatePlayers, false, Type::boolean},
        {Key::enableCmdN, false, Type::boolean},
        {Key::recordPlaybackHistory, true, Type::boolean},
        {Key::recordRecentFiles, true, Type::boolean},
        {Key::trackAllFilesInRecentOpenMenu, true, Type::boolean},
        {Key::incognitoMode, true, Type::boolean},
        {Key::networkStreamMaxHeight, std::int64_t{0}, Type::integer},
        {Key::interfaceLanguage, "", Type::string},
        {Key::controlBarPositionHorizontal, 0.5f, Type::float32},
        {Key::controlBarPositionVertical, 0.1f, Type::float32},
        {Key::controlBarStickToCenter, true, Type::boolean},
        {Key::controlBarAutoHideTimeout, 2.5f, Type::float32},
        {Key::enableControlBarAutoHide, true, Type::boolean},
        {Key::controlBarToolbarButtons, Value::integerArray({0}), Type::integerArray},
        {Key::oscPosition, std::int64_t{0}, Type::integer},
        {Key::disablePlaySliderScrolling, false, Type::boolean},
        {Key::disableVolumeSliderScrolling, false, Type::boolean},
        {Key::themeMaterial, std::int64_t{0}, Type::integer},
        {Key::enableOSD, true, Type::boolean},
        {Key::disableOSDFileStartMsg, false, Type::boolean},
        {Key::disableOSDPauseResumeMsgs, false, Type::boolean},
        {Key::disableOSDSeekMsg, false, Type::boolean},
        {Key::disableOSDSpeedMsg, false, Type::boolean},
        {Key::osdAutoHideTimeout, 1.0f, Type::float32},
        {Key::osdTextSize, 20.0f, Type::float32},
        {Key::softVolume, std::int64_t{100}, Type::integer},
        {Key::arrowBtnAction, std::int64_t{0}, Type::integer},
        {Key::pauseWhenOpen, false, Type::boolean},
        {Key::fullScreenWhenOpen, false, Type::boolean},
        {Key::useLegacyFullScreen, false, Type::boolean},
        {Key::resumeLastPosition, true, Type::boolean},
        {Key::preventScreenSaver, true, Type::boolean},
        {Key::allowScreenSaverForAudio, false, Type::boolean},
        {Key::useMediaKeys, true, Type::boolean},
        {Key::useAppleRemote, false, Type::boolean},
        {Key::alwaysFloatOnTop, false, Type::boolean},
        {Key::alwaysShowOnTopIcon, false, Type::boolean},
        {Key::blackOutMonitor, false, Type::boolean},
        {Key::pauseWhenMinimized, false, Type::boolean},
        {Key::pauseWhenInactive, false, Type::boolean},
        {Key::pauseWhenLeavingFullScreen, false, Type::boolean},
        {Key::pauseWhenGoesToSleep, true, Type::boolean},
        {Key::playWhenEnteringFullScreen, false, Type::boolean},
        {Key::autoRepeat, false, Type::boolean},
        {Key::usePhysicalResolution, true, Type::boolean},
        {Key::initialWindowSizePosition, "", Type::string},
        {Key::resizeWindowTiming, std::int64_t{1}, Type::integer},
        {Key::resizeWindowOption, std::int64_t{2}, Type::integer},
        {Key::showRemainingTime, false, Type::boolean},
        {Key::scaleRemainingTime, false, Type::boolean},
        {Key::timeDisplayPrecision, std::int64_t{0}, Type::integer},
        {Key::enableThumbnailPreview, true, Type::boolean},
        {Key::maxThumbnailPreviewCacheSize, std::int64_t{500}, Type::integer},
        {Key::enableThumbnailForRemoteFiles, false, Type::boolean},
        {Key::thumbnailWidth, std::int64_t{120}, Type::integer},
        {Key::displayTimeAndBatteryInFullScreen, false, Type::boolean},
        {Key::disableAnimations, false, Type::boolean},
        {Key::videoThreads, std::int64_t{0}, Type::integer},
        {Key::hardwareDecoder, std::int64_t{1}, Type::integer},
        {Key::forceDedicatedGPU, false, Type::boolean},
        {Key::loadIccProfile, true, Type::boolean},
        {Key::enableHdrSupport, true, Type::boolean},
        {Key::enableToneMapping, false, Type::boolean},
        {Key::toneMappingTargetPeak, std::int64_t{0}, Type::integer},
        {Key::toneMappingAlgorithm, std::int64_t{0}, Type::integer},
        {Key::audioDriverEnableAVFoundation, false, Type::boolean},
        {Key::audioThreads, std::int64_t{0}, Type::integer},
        {Key::audioLanguage, "", Type::string},
        {Key::maxVolume, std::int64_t{100}, Type::integer},
        {Key::spdifAC3, false, Type::boolean},
        {Key::spdifDTS, false, Type::boolean},
        {Key::spdifDTSHD, false, Type::boolean},
        {Key::audioDevice, "auto", Type::string},
        {Key::audioDeviceDesc, "Autoselect device", Type::string},
        {Key::enableInitialVolume, false, Type::boolean},
        {Key::initialVolume, std::int64_t{100}, Type::integer},
        {Key::replayGain, std::int64_t{0}, Type::integer},
        {Key::replayGainPreamp, std::int64_t{0}, Type::integer},
        {Key::replayGainClip, false, Type::boolean},
        {Key::replayGainFallback, std::int64_t{0}, Type::integer},
        {Key::gaplessAudio, std::int64_t{1}, Type::integer},
        {Key::subAutoLoadMirl, std::int64_t{2}, Type::integer},
        {Key::subAutoLoadPriorityString, "", Type::string},
        {Key::subAutoLoadSearchPath, "./*", Type::string},
        {Key::ignoreAssStyles, false, Type::boolean},
        {Key::subOverrideLevel, std::int64_t{3}, Type::integer},
        {Key::secondarySubOverrideLevel, std::int64_t{3}, Type::integer},
        {Key::subTextFont, "sans-serif", Type::string},
        {Key::subTextSize, 55.0f, Type::float32},
        {Key::subTextColorString, "1.0/1.0/1.0/1.0", Type::string},
        {Key::subBgColorString, "0.0/0.0/0.0/0.0", Type::string},
        {Key::subBold, false, Type::boolean},
        {Key::subItalic, false, Type::boolean},
        {Key::subBlur, 0.0f, Type::float32},
        {Key::subSpacing, 0.0f, Type::float32},
        {Key::subBorderSize, 3.0f, Type::float32},
        {Key::subBorderColorString, "0.0/0.0/0.0/1.0", Type::string},
        {Key::subShadowSize, 0.0f, Type::float32},
        {Key::subShadowColorString, "0.0/0.0/0.0/0.0", Type::string},
        {Key::subAlignX, std::int64_t{1}, Type::integer},
        {Key::subAlignY, std::int64_t{2}, Type::integer},
        {Key::subMarginX, 25.0f, Type::float32},
        {Key::subMarginY, 22.0f, Type::float32},
        {Key::subPos, 100.0f, Type::float32},
        {Key::subLang, "", Type::string},
        {Key::liveCaptionsEnabled, false, Type::boolean},
        {Key::liveCaptionTargetLanguage, "off", Type::string},
        {Key::liveCaptionServiceBaseURL, "", Type::string},
        {Key::liveCaptionTranscriptionModel, "whisper-1", Type::string},
        {Key::liveCaptionSourceLanguage, "", Type::string},
        {Key::liveCaptionTranslationServiceBaseURL, "", Type::string},
        {Key::liveCaptionTranslationModel, "", Type::string},
        {Key::displayInLetterBox, true, Type::boolean},
        {Key::subScaleWithWindow, true, Type::boolean},
        {Key::defaultEncoding, "auto", Type::string},
        {Key::showBufferingThrobber, true, Type::boolean},
        {Key::showSeekingThrobber, true, Type::boolean},
        {Key::userAgent, "", Type::string},
        {Key::httpProxy, "", Type::string},
        {Key::currentInputConfigName, "Mirl Default", Type::string},
        {Key::enableAdvancedSettings, false, Type::boolean},
        {Key::usePlaybackOsd, false, Type::boolean},
        {Key::enableLogging, false, Type::boolean},
        {Key::logLevel, std::int64_t{1}, Type::integer},
        {Key::displayKeyBindingRawValues, false, Type::boolean},
        {Key::userOptions, Value(Value::Array{}), Type::stringArrayArray},
        {Key::useUserDefinedConfDir, false, Type::boolean},
        {Key::userDefinedConfDir, "~/.config/mirlplay/", Type::string},
        {Key::keepOpenOnFileEnd, true, Type::boolean},
        {Key::quitWhenNoOpenedWindow, false, Type::boolean},
        {Key::useExactSeek, std::int64_t{0}, Type::integer},
        {Key::followGlobalSeekTypeWhenAdjustSlider, false, Type::boolean},
        {Key::relativeSeekAmount, std::int64_t{3}, Type::integer},
        {Key::volumeScrollAmount, std::int64_t{3}, Type::integer},
        {Key::playbackSpeedScrollAmount, std::int64_t{3}, Type::integer},
        {Key::verticalScrollAction, std::int64_t{0}, Type::integer},
        {Key::horizontalScrollAction, std::int64_t{1}, Type::integer},
        {Key::videoViewAcceptsFirstMouse, false, Type::boolean},
        {Key::singleClickAction, std::int64_t{3}, Type::integer},
        {Key::doubleClickAction, std::int64_t{1}, Type::integer},
        {Key::rightClickAction, std::int64_t{2}, Type::integer},
        {Key::middleClickAction, std::int64_t{0}, Type::integer},
        {Key::pinchAction, std::int64_t{0}, Type::integer},
        {Key::forceTouchAction, std::int64_t{0}, Type::integer},
        {Key::watchProperties, Value(Value::Array{}), Type::stringArray},
        {Key::enableRecentDocumentsWorkaround, false, Type::boolean},
        {Key::recentDocuments, Value(Value::Array{}), Type::anyArray},
        {Key::enableHdrWorkaround, false, Type::boolean},
        {Key::enableNowPlayingArtwork, true, Type::boolean},
        {Key::enableDisplayIdle, true, Type::boolean},
        {Key::enableWrongScreenWorkaround, true, Type::boolean},
    };
    return entries;
}

const std::vector<Key>& clickActionKeys() {
    static const std::vector<Key> keys = {Key::singleClickAction, Key::doubleClickAction,
                                          Key::rightClickAction, Key::middleClickAction,
                                          Key::forceTouchAction};
    return keys;
}

bool isClickActionKey(const Key& key) {
    const auto& keys = clickActionKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

std::string Preference::Key::structureDescription() const {
    return "Key(rawValue: \"" + rawValue + "\")";
}

const std::vector<std::pair<Key, Value>>& Preference::defaultValues() {
    static const std::vector<std::pair<Key, Value>> pairs = [] {
        std::vector<std::pair<Key, Value>> result;
        for (const auto& entry : table()) result.emplace_back(entry.key, entry.value);
        return result;
    }();
    return pairs;
}

std::optional<Value> Preference::defaultValue(const Key& key) {
    for (const auto& [candidate, value] : defaultValues()) {
        if (candidate == key) return value;
    }
    return std::nullopt;
}

void Preference::registerDefaults() {
    Value::Dictionary defaults;
    for (const auto& [key, value] : defaultValues()) defaults.emplace(key.rawValue, value);
    store().registerDefaults(defaults);
}

platform::defaults::UserDefaults& Preference::store() {
    return platform::defaults::UserDefaults::standard();
}

bool Preference::boolValue(const Key& key) { return store().boolValue(key.rawValue); }
std::int64_t Preference::integer(const Key& key) { return store().integer(key.rawValue); }
float Preference::floatValue(const Key& key) { return store().floatValue(key.rawValue); }
double Preference::doubleValue(const Key& key) { return store().doubleValue(key.rawValue); }
std::optional<std::string> Preference::string(const Key& key) {
    return store().string(key.rawValue);
}
std::optional<Value::Array> Preference::array(const Key& key) {
    return store().array(key.rawValue);
}
std::optional<Value::Bytes> Preference::data(const Key& key) { return store().data(key.rawValue); }
std::optional<Value> Preference::value(const Key& key) { return store().object(key.rawValue); }

const Key& Preference::mouseClickNumberingKey() {
    static const Key key("mouseClickActionNumbering");
    return key;
}

bool Preference::isMouseClickNumberingCurrent() {
    return store().storedValue(mouseClickNumberingKey().rawValue).has_value();
}

void Preference::set(Value value, const Key& key) {
    // A click action written now is in the current numbering; the marker
    // keeps the next launch from renumbering it as an old value.
    if (isClickActionKey(key) && !isMouseClickNumberingCurrent()) {
        store().set(mouseClickNumberingKey().rawValue, Value(std::int64_t{1}));
    }
    store().set(key.rawValue, std::move(value));
}

void Preference::set(std::nullopt_t, const Key& key) { remove(key); }

void Preference::remove(const Key& key) { store().remove(key.rawValue); }

platform::defaults::UserDefaults::Observation Preference::observe(
    const Key& key, std::function<void(const Key&)> observer) {
    return store().observe(
        key.rawValue, [key, observer = std::move(observer)](const std::string&) { observer(key); });
}

template <>
std::optional<Preference::MouseClickAction> Preference::option<Preference::MouseClickAction>(
    const Key& key) {
    const std::int64_t raw = integer(key);
    // Until the launch migration has renumbered them, stored values are in
    // the old numbering; registered defaults are the same in both.
    if (!isMouseClickNumberingCurrent() && store().storedValue(key.rawValue)) {
        return preference::mouseClickActionFromMigratedRawValue(raw);
    }
    return preference::optionFromRawValue<MouseClickAction>(raw);
}

namespace {

std::string floatText(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

template <typename T>
std::pair<std::string, std::string> optionTexts(const Key& key) {
    return {std::string(preference::description(Preference::enumValue<T>(key))),
            std::string(preference::description(preference::OptionTraits<T>::defaultValue))};
}

using OptionRenderer = std::pair<std::string, std::string> (*)(const Key&);

const std::map<std::string, OptionRenderer>& optionRenderers() {
    using namespace preference;
    static const std::map<std::string, OptionRenderer> renderers = {
        {Key::actionAfterLaunch.rawValue, &optionTexts<ActionAfterLaunch>},
        {Key::arrowBtnAction.rawValue, &optionTexts<ArrowButtonAction>},
        {Key::oscPosition.rawValue, &optionTexts<OSCPosition>},
        {Key::pinchAction.rawValue, &optionTexts<PinchAction>},
        {Key::useExactSeek.rawValue, &optionTexts<SeekOption>},
        {Key::singleClickAction.rawValue, &optionTexts<MouseClickAction>},
        {Key::doubleClickAction.rawValue, &optionTexts<MouseClickAction>},
        {Key::rightClickAction.rawValue, &optionTexts<MouseClickAction>},
        {Key::middleClickAction.rawValue, &optionTexts<MouseClickAction>},
        {Key::forceTouchAction.rawValue, &optionTexts<MouseClickAction>},
        {Key::verticalScrollAction.rawValue, &optionTexts<ScrollAction>},
        {Key::horizontalScrollAction.rawValue, &optionTexts<ScrollAction>},
        {Key::themeMaterial.rawValue, &optionTexts<Theme>},
        {Key::gaplessAudio.rawValue, &optionTexts<GaplessAudioOption>},
        {Key::hardwareDecoder.rawValue, &optionTexts<HardwareDecoderOption>},
        {Key::subAutoLoadMirl.rawValue, &optionTexts<MirlAutoLoadAction>},
        {Key::replayGain.rawValue, &optionTexts<ReplayGainOption>},
        {Key::resizeWindowOption.rawValue, &optionTexts<ResizeWindowOption>},
        {Key::resizeWindowTiming.rawValue, &optionTexts<ResizeWindowTiming>},
        {Key::subAlignX.rawValue, &optionTexts<SubAlignX>},
        {Key::subAlignY.rawValue, &optionTexts<SubAlignY>},
        {Key::subOverrideLevel.rawValue, &optionTexts<SubOverrideLevel>},
        {Key::secondarySubOverrideLevel.rawValue, &optionTexts<SubOverrideLevel>},
        {Key::toneMappingAlgorithm.rawValue, &optionTexts<ToneMappingAlgorithmOption>},
        {Key::logLevel.rawValue, &optionTexts<Logger::Level>},
    };
    return renderers;
}

std::string toolbarText(const std::vector<std::int64_t>& raws) {
    std::string text = "[";
    for (const auto raw : raws) {
        if (text.size() > 1) text += ", ";
        const auto button = preference::toolBarButtonFromMigratedRawValue(raw);
        text += button ? std::string(preference::description(*button))
                       : "unknown(" + std::to_string(raw) + ")";
    }
    return text + "]";
}

std::optional<std::string> userOptionsText(const Value& value) {
    const Value::Array* pairs = value.ifArray();
    if (!pairs) return std::nullopt;
    std::string text = "[";
    for (const auto& pair : *pairs) {
        const auto strings = pair.toStringArray();
        if (!strings) return std::nullopt;
        std::string joined;
        for (const auto& piece : *strings) joined += (joined.empty() ? "" : " = ") + piece;
        text += joined;
    }
    return text + "]";
}

// Bool keys shown in the general form rather than through the Bool reader.
bool isGeneralFormBool(const Key& key) {
    return key == Key::allowDuplicatePlayers || key == Key::incognitoMode ||
           key == Key::liveCaptionsEnabled;
}

std::string typeName(const Value& value) { return std::string(Value::kindName(value.kind())); }

}  // namespace

void Preference::logSettings() {
    if (!Logger::isEmitting(Logger::Level::debug)) return;
    static const Logger::Subsystem subsystem = Logger::makeSubsystem("settings");
    const auto error = [](const std::string& message) {
        Logger::log(message, Logger::Level::error, subsystem);
    };

    static const std::set<Key> skipped = {Key::controlBarPositionHorizontal,
                                          Key::controlBarPositionVertical, Key::recentDocuments,
                                          Key::softVolume, Key::watchProperties};
    std::vector<const Entry*> entries;
    for (const auto& entry : table()) {
        if (!skipped.contains(entry.key)) entries.push_back(&entry);
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry* a, const Entry* b) { return a->key.rawValue < b->key.rawValue; });

    Logger::log("Partial list of settings changed from their default values:", Logger::Level::debug,
                subsystem);
    for (const Entry* entry : entries) {
        const Key& key = entry->key;
        const Value& defaultValue = entry->value;
        const auto current = value(key);
        if (!current) {
            error("Value for " + key.structureDescription() + " is nil");
            continue;
        }
        if (*current == defaultValue) continue;

        std::string currentText;
        std::string defaultText;
        if (const auto renderer = optionRenderers().find(key.rawValue);
            renderer != optionRenderers().end()) {
            std::tie(currentText, defaultText) = renderer->second(key);
        } else if (entry->type == Type::boolean && !isGeneralFormBool(key)) {
            currentText = boolValue(key) ? "true" : "false";
            defaultText = defaultValue.toBool().value_or(false) ? "true" : "false";
        } else if (entry->type == Type::float32) {
            currentText = floatText(floatValue(key));
            defaultText = floatText(static_cast<float>(defaultValue.toDouble().value_or(0)));
        } else if (key == Key::controlBarToolbarButtons) {
            const auto raws = current->toIntegerArray();
            if (!raws) {
                error("Value for " + key.structureDescription() + " is of type " +
                      typeName(*current) + " and cannot be cast to [Int]");
                continue;
            }
            currentText = toolbarText(*raws);
            defaultText =
                toolbarText(defaultValue.toIntegerArray().value_or(std::vector<std::int64_t>{}));
        } else if (key == Key::userOptions) {
            const auto text = userOptionsText(*current);
            if (!text) {
                error("Value for " + key.structureDescription() + " is of type " +
                      typeName(*current) + " and cannot be cast to [[String]]");
                continue;
            }
            currentText = *text;
            defaultText = "[]";
        } else {
            currentText = current->description();
            defaultText = defaultValue.description();
        }
        if (currentText == defaultText) continue;

        const bool plain = defaultText.empty() || defaultText == "false" || defaultText == "true" ||
                           defaultText == "[]";
        Logger::log(
            key.rawValue + " = " + currentText + (plain ? "" : " (default: " + defaultText + ")"),
            Logger::Level::debug, subsystem);
    }
}

}  // namespace mirl
