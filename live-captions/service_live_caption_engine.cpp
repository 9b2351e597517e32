/*
 * Cuts four-second windows of audio behind the playback position, has them transcribed and, if
 * wanted, translated, and hands the delegate the resulting cues. A session prepares the
 * transcriber, then the translator, then the audio tap; after that a loop runs one poll at a time
 * until the session is reset. A seek stops the loop and returns a token, and polling resumes when
 * that token is handed back. Answers to session and poll steps carry the generation numbers they
 * began with and are dropped once those have changed. The public class forwards to a shared core
 * that callbacks hold weakly.
 */
#include "live-captions/service_live_caption_engine.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "foundation/localization.h"
#include "foundation/string_extensions.h"
#include "live-captions/live_caption_cue_builder.h"
#include "live-captions/live_caption_debug.h"
#include "live-captions/live_caption_policy.h"
#include "live-captions/live_caption_preferences.h"
#include "live-captions/live_caption_service_error.h"
#include "live-captions/live_caption_service_factory.h"
#include "live-captions/live_caption_text.h"
#include "live-captions/live_caption_translator.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/timer.h"
#include "platform/files/random_uuid.h"

namespace mirl {

namespace {

using live_caption_text::characterCount;
using live_caption_text::fixed;
using platform::dispatch::MainQueue;
using platform::dispatch::Timer;
using Level = Logger::Level;
namespace fs = std::filesystem;

// Length in seconds of each audio window, and the step by which the cursor moves after a cue. The
// log texts below spell out 4.0 and 2.0 by hand, so they need changing along with this value and
// the poll interval.
constexpr double kSampleDuration = 4.0;
// Passed to the segment builder as the time a caption stays on screen, separate from the length of
// the audio it came from.
constexpr double kDisplayHoldDuration = 5.0;
// Counted from the end of one poll to the start of the next, so a slow request stretches the
// rhythm instead of letting polls pile up.
constexpr auto kPollInterval = std::chrono::milliseconds(2000);
// Gives the tap time to gather sound after it is installed, before the first poll of a session
// asks for a clip.
constexpr auto kAudioSettleWait = std::chrono::milliseconds(2500);
constexpr std::int64_t kSilentPollsBeforeHint = 2;
// A peak below this counts as silence, but only together with enough tap callbacks; see
// emptyTranscript.
constexpr float kSilentPeakThreshold = 0.0001f;
constexpr std::int64_t kStalledPollsBeforeHint = 4;
constexpr int kMaxCueCount = 120;

void log(const std::string& message, Level level) { LiveCaptionDebug::log(message, level); }

std::string localized(const char* key, const char* english) {
    return Localization::string(key, std::string(english));
}

std::string flag(bool value) { return value ? "true" : "false"; }

// Accepts an empty file, and takes the error code overload so that a file already gone cannot
// throw inside a callback.
void removeFile(const LiveCaptionAudioCapture::File& file) {
    if (!file) return;
    std::error_code ignored;
    fs::remove(*file, ignored);
}

// Work that others wait for, ended once.
struct PendingWork {
    bool finished = false;
    std::vector<std::function<void()>> waiters;

    // Runs the waiter at once, before returning, if the work has already ended. Callers must
    // therefore have their own state in order before they call this.
    void whenFinished(std::function<void()> next) {
        if (finished) {
            next();
        } else {
            waiters.push_back(std::move(next));
        }
    }
    void finish() {
        // Set before the waiters run, so a waiter that registers another one sees it run at once
        // instead of being left in the list.
        finished = true;
        // Emptying the list before the calls means that a waiter may call back into this object
        // without disturbing the loop, and that a second finish runs nobody twice.
        for (auto& waiter : std::exchange(waiters, {})) waiter();
    }
};

// Snapshot of both counters taken when a poll step begins. Comparing it with the current values
// later tells whether a reset, a seek or a newer loop came in between.
struct PollContext {
    std::int64_t sessionGeneration = 0;
    std::int64_t pollGeneration = 0;
};

// Gives 0 for a missing item or asset. The callback writes to a local by reference, so it counts
// only if peekInfo calls it before returning.
std::size_t trackCount(const std::shared_ptr<platform::media::PlayerItem>& item) {
    std::size_t count = 0;
    if (const auto asset = item ? item->asset() : nullptr) {
        asset->peekInfo(
            [&](const platform::media::AssetInfo& info) { count = info.tracks.size(); });
    }
    return count;
}

// Needs a non-null item; pollOnce checks that first. An item of unknown status is accepted once
// its tracks are known, so extraction need not wait for the player to report that it is ready.
bool isPlayerItemReadyForAudioExtraction(const std::shared_ptr<platform::media::PlayerItem>& item) {
    switch (item->status()) {
        case platform::media::PlayerItemStatus::readyToPlay:
            return true;
        case platform::media::PlayerItemStatus::failed:
            return false;
        case platform::media::PlayerItemStatus::unknown:
            return trackCount(item) > 0;
    }
    return false;
}

// Tells a file that cannot be opened, which gives nullopt, from an empty one, which gives an empty
// string.
std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

// Holds the whole session state apart from the public object, so that pending callbacks can keep a
// weak pointer to it and find out that the engine has gone. It refers back to the engine only to
// name it to the delegate.
struct ServiceLiveCaptionEngine::Core : std::enable_shared_from_this<Core> {
    LiveCaptionEngine& owner;
    std::shared_ptr<LiveCaptionTranscribing> transcriptionProvider;
    std::shared_ptr<LiveCaptionTranslating> injectedTranslationProvider;
    std::shared_ptr<LiveCaptionAudioCapture> capture;
    std::shared_ptr<LiveCaptionTranslating> activeTranslationProvider;

    // The cancellation started by the latest seek. Resuming and finishing a session both wait for
    // it, because providers cancel by session id and not by single request.
    std::shared_ptr<PendingWork> seekCancellation;
    Timer settleTimer;
    Timer pollTimer;

    std::shared_ptr<platform::media::Asset> asset;
    std::shared_ptr<platform::media::PlayerItem> playerItem;
    PlaybackTime playbackTime;
    // End, in media seconds, of the audio already turned into a cue. Only a committed segment
    // moves it on; a window that failed or had no text leaves it alone.
    double lastSampleEnd = 0;
    std::vector<SubtitleSupport::Cue> cues;
    bool isRunning = false;
    // The three counters only grow. A reset raises all three, a seek raises the poll and seek
    // counters, and a new polling loop raises the poll counter alone.
    std::int64_t sessionGeneration = 0;
    std::int64_t pollGeneration = 0;
    std::int64_t seekGeneration = 0;
    // While this is set no polling may start; ready and startPollingIfClear both give way to the
    // seek, and resumeAfterCancellation clears it.
    std::optional<LiveCaptionSeekToken> pendingSeekToken;
    bool providerReady = false;
    std::optional<LiveCaptionProviderSession> providerSession;
    std::optional<LiveCaptionProviderCapabilities> providerCapabilities;
    // Copied from the preferences at start, so a change of target language takes effect with the
    // next session.
    std::string sessionTargetLanguageCode = "off";
    // Set when captions go on without the translation that was asked for. It replaces the
    // listening text and is put on each later segment.
    std::optional<std::string> translationUnavailableStatus;
    std::int64_t nextSequence = 0;
    std::int64_t stalledPollCount = 0;
    std::int64_t silentAudioPollCount = 0;
    // Last text reported, kept to suppress repeats. It is cleared whenever the display is cleared,
    // or the same text could not be shown again.
    std::optional<std::string> lastStatusMessage;

    Core(LiveCaptionEngine& owner, std::shared_ptr<LiveCaptionTranscribing> transcription,
         std::shared_ptr<LiveCaptionTranslating> translation,
         std::shared_ptr<LiveCaptionAudioCapture> capture)
        : owner(owner),
          transcriptionProvider(std::move(transcription)),
          injectedTranslationProvider(std::move(translation)),
          capture(std::move(capture)) {}

    // Runs `action` on the core later only while the engine still exists.
    template <typename Action>
    auto weakly(Action action) {
        // Once the core is gone the wrapped action is skipped without a word, and so is any
        // completion it would have called. Steps that must still delete a file or call finish
        // therefore lock a weak pointer by hand.
        return [weak = weak_from_this(), action = std::move(action)](auto&&... args) mutable {
            if (const auto self = weak.lock()) action(*self, std::forward<decltype(args)>(args)...);
        };
    }

    // --- status ---------------------------------------------------------

    void sendStatus(const std::optional<std::string>& status) {
        if (const auto delegate = owner.delegate.lock()) delegate->liveCaptionEngine(owner, status);
    }
    void sendCues() {
        if (const auto delegate = owner.delegate.lock()) delegate->liveCaptionEngine(owner, cues);
    }
    // Repeated text is dropped, so the polling loop can report its state each time round without
    // sending the delegate the same message. The log gets only the length, not the text.
    void reportTransientStatus(const std::string& text) {
        if (lastStatusMessage == text) return;
        lastStatusMessage = text;
        log("status changed characters=" + std::to_string(characterCount(text)), Level::warning);
        sendStatus(text);
    }
    void reportTransientStatus(const char* key, const char* english) {
        reportTransientStatus(localized(key, english));
    }

    // --- generations ----------------------------------------------------

    bool isSessionCurrent(std::int64_t generation) const {
        return isRunning && generation == sessionGeneration;
    }
    PollContext currentPollContext() const { return {sessionGeneration, pollGeneration}; }
    // Stricter than isSessionCurrent: the providers must be ready, and no seek or newer loop may
    // have begun since the context was taken.
    bool isPollCurrent(const PollContext& context) const {
        return isRunning && providerReady && context.sessionGeneration == sessionGeneration &&
               context.pollGeneration == pollGeneration;
    }
    // Leaves out providerReady on purpose of the seek path, since a seek may begin and end while
    // the providers are still being prepared.
    bool isCurrentSeek(const LiveCaptionSeekToken& token) const {
        return isRunning && pendingSeekToken == token &&
               token.sessionGeneration == sessionGeneration &&
               token.seekGeneration == seekGeneration && token.pollGeneration == pollGeneration;
    }

    // Blank text, "off" and "none" mean no translation, whatever their case or outer spaces; " OFF
    // " counts as "off".
    static bool translationIsEnabled(const std::string& code) {
        const auto text = lowercased(live_caption_text::trimmed(code));
        return !text.empty() && text != "off" && text != "none";
    }
    // Makes codes comparable: "zh_Hans" becomes "zh-hans". Subtags are kept, so "zh" and "zh-Hans"
    // remain different languages.
    static std::string normalizedLanguageCode(const std::string& code) {
        auto text = live_caption_text::trimmed(code);
        for (auto& c : text) {
            if (c == '_') c = '-';
        }
        return lowercased(text);
    }
    static bool supportsTranslationTarget(const std::string& target,
                                          const LiveCaptionTranslationCapabilities& capabilities) {
        // An empty list means that the service names no limits, not that it supports nothing.
        if (capabilities.supportedTargetLanguageCodes.empty()) return true;
        const auto wanted = normalizedLanguageCode(target);
        for (const auto& code : capabilities.supportedTargetLanguageCodes) {
            if (normalizedLanguageCode(code) == wanted) return true;
        }
        return false;
    }
    // Puts the cursor one window before the new position, so the first poll there is not held
    // back. A seek to 10 gives 6, a seek to 2 gives 0, and NaN also gives 0.
    static double resetCursor(double afterSeekTo) {
        const double end = afterSeekTo - kSampleDuration;
        return std::isnan(end) || end < 0 ? 0 : end;
    }

    // --- sessions -------------------------------------------------------

    void start(std::shared_ptr<platform::media::Asset> newAsset,
               std::shared_ptr<platform::media::PlayerItem> item, PlaybackTime time) {
        // Ends the previous session first, even if the new source is then refused. The generation
        // read further down is thus already the new one.
        resetSession(true);
        log("start requested asset=" +
                (newAsset ? Logger::privacySafeURL(newAsset->url()) : std::string("none")) +
                " playerItemTracks=" + std::to_string(trackCount(item)),
            Level::debug);
        // A refused or missing asset leaves the engine stopped, with the reason shown. The player
        // item may be null; later steps check for it.
        if (!newAsset || !LiveCaptionPolicy::validateAssetForLiveCaptionExtraction(*newAsset)) {
            log("start blocked by network policy", Level::warning);
            sendStatus(localized("live_caption.policy_blocked",
                                 "Live captions cannot use this media source."));
            return;
        }
        // Built before any state is stored, so an error while creating the session or reading the
        // source language leaves the engine as the reset left it.
        std::optional<LiveCaptionProviderSession> session;
        try {
            session.emplace(platform::files::randomUuidText(false),
                            LiveCaptionPreferences::sourceLanguageCode());
        } catch (...) {
            sendStatus(LiveCaptionErrorInfo::of(std::current_exception()).description);
            return;
        }
        asset = std::move(newAsset);
        playerItem = std::move(item);
        playbackTime = std::move(time);
        lastSampleEnd = 0;
        cues.clear();
        const auto target = LiveCaptionPreferences::targetLanguageCode();
        providerSession = session;
        providerCapabilities.reset();
        sessionTargetLanguageCode = target;
        translationUnavailableStatus.reset();
        nextSequence = 0;
        // An injected translator wins over the one from the factory. A null translator is allowed
        // from here on and means plain captions.
        if (translationIsEnabled(target)) {
            activeTranslationProvider =
                injectedTranslationProvider
                    ? injectedTranslationProvider
                    : LiveCaptionServiceFactory::makeDefaultTranslator(target);
        } else {
            activeTranslationProvider.reset();
        }
        // Must be set before the posted step runs, since that step gives up at once when the
        // engine is not running.
        isRunning = true;
        reportTransientStatus("live_caption.starting", "Starting live captions…");
        const auto generation = sessionGeneration;
        // Posted, so start returns before a provider is called. A reset or another start in the
        // meantime changes the generation and turns this step into nothing.
        MainQueue::post(
            weakly([generation](Core& self) { self.beginAfterProviderReady(generation); }));
    }

    // Drops all session state at once, then ends the session at the providers in the background.
    // With finishProvider false, or with no session, the providers are not told anything.
    void resetSession(bool finishProvider) {
        log("stop finishProvider=" + flag(finishProvider), Level::debug);
        // Copies what the shutdown below needs, because the lines that follow clear these members.
        const auto session = providerSession;
        const auto translation = activeTranslationProvider;
        const auto cancellation = seekCancellation;
        isRunning = false;
        // Raising the counters is what disarms answers still on their way; cancelling the timers
        // alone would not stop a provider callback.
        ++sessionGeneration;
        ++pollGeneration;
        ++seekGeneration;
        settleTimer.cancel();
        pollTimer.cancel();
        seekCancellation.reset();
        pendingSeekToken.reset();
        asset.reset();
        playerItem.reset();
        playbackTime = nullptr;
        lastSampleEnd = 0;
        cues.clear();
        lastStatusMessage.reset();
        providerReady = false;
        providerSession.reset();
        providerCapabilities.reset();
        sessionTargetLanguageCode = "off";
        translationUnavailableStatus.reset();
        activeTranslationProvider.reset();
        nextSequence = 0;
        stalledPollCount = 0;
        silentAudioPollCount = 0;
        capture->uninstall();
        if (!finishProvider || !session) return;
        // The old session's requests end before it is finished, after any
        // cancellation a seek started.
        const auto transcription = transcriptionProvider;
        const auto id = session->id;
        // The order is cancel transcription, cancel translation, finish transcription, finish
        // translation, each step waiting for the one before. The lambdas own the providers and the
        // id and do not touch the core, so the chain completes even when the engine is being
        // destroyed.
        const auto finishAll = [transcription, translation, id] {
            transcription->cancel(id, [transcription, translation, id] {
                const auto finishTranscription = [transcription, translation, id] {
                    transcription->finish(id, [translation, id] {
                        if (translation) translation->finish(id, {});
                    });
                };
                if (translation) {
                    translation->cancel(id, finishTranscription);
                } else {
                    finishTranscription();
                }
            });
        };
        if (cancellation) {
            cancellation->whenFinished(finishAll);
        } else {
            finishAll();
        }
    }

    // --- provider readiness ---------------------------------------------

    void beginAfterProviderReady(std::int64_t generation) {
        // First of the chain that prepares a session: transcriber capabilities, transcriber
        // prepare, translator capabilities, translator prepare, ready. Each link checks the
        // generation again, because a reset can come between any two.
        if (!isSessionCurrent(generation) || !providerSession) return;
        reportTransientStatus("live_caption.connecting_service",
                              "Connecting to the live-caption service…");
        transcriptionProvider->capabilities(weakly(
            [generation](Core& self,
                         platform::dispatch::Outcome<LiveCaptionProviderCapabilities> outcome) {
                if (!self.isSessionCurrent(generation)) return;
                if (!outcome.succeeded())
                    return self.transcriptionFailure(generation, outcome.error());
                self.prepareTranscription(generation, outcome.value());
            }));
    }

    void prepareTranscription(std::int64_t generation,
                              const LiveCaptionProviderCapabilities& capabilities) {
        std::optional<LiveCaptionProviderSession> session;
        try {
            // WAV is the one format the poll sends, so a service without it is refused here and
            // not at the first window.
            const auto& formats = capabilities.acceptedAudioFormats;
            if (std::find(formats.begin(), formats.end(), LiveCaptionAudioFormat::wav) ==
                formats.end()) {
                throw LiveCaptionServiceError::invalidRequest(
                    localized("live_caption.provider_wav_unsupported",
                              "The live-caption service does not accept WAV audio."));
            }
            if (capabilities.maximumAudioBytes < 1) {
                throw LiveCaptionServiceError::invalidRequest(
                    localized("live_caption.provider_audio_limit_invalid",
                              "The live-caption service reported an invalid audio-size limit."));
            }
            // Rebuilds the session under the same id, dropping the source language when the
            // service takes no hint. Requests and the translator then use this version too.
            session.emplace(providerSession->id, capabilities.supportsSourceLanguageHint
                                                     ? providerSession->sourceLanguageCode
                                                     : std::nullopt);
        } catch (...) {
            return transcriptionFailure(generation, std::current_exception());
        }
        // Stored before prepare is called; transcribeWindow reads the size limit from here.
        providerCapabilities = capabilities;
        providerSession = session;
        transcriptionProvider->prepare(
            *session, weakly([generation, session = *session](
                                 Core& self, platform::dispatch::Outcome<std::monostate> outcome) {
                if (!self.isSessionCurrent(generation)) return;
                if (!outcome.succeeded())
                    return self.transcriptionFailure(generation, outcome.error());
                self.prepareTranslation(generation, session);
            }));
    }

    void prepareTranslation(std::int64_t generation, const LiveCaptionProviderSession& session) {
        const auto translation = activeTranslationProvider;
        // Without a translator the session is ready as soon as the transcriber is.
        if (!translation) return ready(generation);
        translation->capabilities(
            weakly([generation, session, translation](
                       Core& self,
                       platform::dispatch::Outcome<LiveCaptionTranslationCapabilities> outcome) {
                if (!self.isSessionCurrent(generation)) return;
                if (!outcome.succeeded()) {
                    return self.translationFailure(generation, translation, session,
                                                   outcome.error());
                }
                // An unsupported target does not stop the captions. The translator has not been
                // prepared for this session yet, so it is simply let go, and the saved text
                // explains why captions stay untranslated.
                if (!supportsTranslationTarget(self.sessionTargetLanguageCode, outcome.value())) {
                    self.translationUnavailableStatus = localized(
                        "live_caption.translation_target_unsupported",
                        "The translation service does not support the selected target language.");
                    self.activeTranslationProvider.reset();
                    return self.ready(generation);
                }
                translation->prepare(
                    session, self.weakly([generation, session, translation](
                                             Core& self,
                                             platform::dispatch::Outcome<std::monostate> prepared) {
                        if (!self.isSessionCurrent(generation)) return;
                        if (!prepared.succeeded()) {
                            return self.translationFailure(generation, translation, session,
                                                           prepared.error());
                        }
                        self.ready(generation);
                    }));
            }));
    }

    // Ends the preparation without a retry. isRunning stays true but providerReady stays false, so
    // no poll can begin until a new start.
    void transcriptionFailure(std::int64_t generation, const std::exception_ptr& error) {
        if (!isSessionCurrent(generation)) return;
        const auto info = LiveCaptionErrorInfo::of(error);
        log("caption provider prepare failed domain=" + info.domain +
                " code=" + std::to_string(info.code),
            Level::warning);
        sendStatus(info.description);
    }

    void translationFailure(std::int64_t generation,
                            const std::shared_ptr<LiveCaptionTranslating>& translation,
                            const LiveCaptionProviderSession& session,
                            const std::exception_ptr& error) {
        if (!isSessionCurrent(generation)) return;
        const auto info = LiveCaptionErrorInfo::of(error);
        log("translation provider prepare failed domain=" + info.domain +
                " code=" + std::to_string(info.code),
            Level::warning);
        // Unlike a transcriber failure, this one only costs the translation. The translator is
        // cancelled and finished first, then the session goes on without it. The callback owns the
        // translator, so finish is still called if the core has gone by then.
        translation->cancel(session.id,
                            [translation, id = session.id,
                             then = weakly([generation, text = info.description](Core& self) {
                                 if (!self.isSessionCurrent(generation)) return;
                                 self.translationUnavailableStatus = text;
                                 self.activeTranslationProvider.reset();
                                 self.ready(generation);
                             })]() mutable { translation->finish(id, then); });
    }

    void ready(std::int64_t generation) {
        if (!isSessionCurrent(generation)) return;
        sendStatus(std::nullopt);
        // Forgets the last text along with clearing the display, so the next report is not taken
        // for a repeat.
        lastStatusMessage.reset();
        providerReady = true;
        const auto context = currentPollContext();
        log("caption provider ready", Level::debug);
        // A seek that began during preparation owns the next step: its resume installs the tap and
        // starts the loop, now that providerReady is true.
        if (pendingSeekToken) return;
        // With nothing to attach a tap to, there is also no sound to wait for, so polling starts
        // at once.
        if (!playerItem || !asset) return startPollingIfClear(context);
        reportTransientStatus("live_caption.preparing_audio",
                              "Preparing playback audio for live captions…");
        capture->install(playerItem, asset, weakly([context](Core& self, bool installed) {
                             if (!self.isPollCurrent(context) || self.pendingSeekToken) {
                                 self.capture->uninstall();
                                 return;
                             }
                             log("audio tap installed=" + flag(installed) +
                                     " mode=" + (self.capture->isInstalled() ? "mtTap" : "none"),
                                 Level::debug);
                             // A tap that could not be installed does not end the session. The
                             // same wait and the same polling follow, and only the status text
                             // differs.
                             if (!installed) {
                                 self.reportTransientStatus(
                                     "live_caption.reading_video_audio",
                                     "Reading this video’s audio track for live captions…");
                             }
                             // A seek does not cancel this timer. It raises the poll counter
                             // instead, so the context no longer matches and the callback returns.
                             self.settleTimer = Timer::oneShot(
                                 kAudioSettleWait, self.weakly([context](Core& self) {
                                     if (!self.isPollCurrent(context)) return;
                                     self.startPollingIfClear(context);
                                 }));
                         }));
    }

    void startPollingIfClear(const PollContext& context) {
        if (!isPollCurrent(context) || pendingSeekToken) return;
        // The reason for missing translation is shown in place of the listening text, so the
        // viewer sees it before the first cue.
        if (translationUnavailableStatus) {
            reportTransientStatus(*translationUnavailableStatus);
        } else {
            reportTransientStatus("live_caption.listening", "Listening for speech…");
        }
        beginPolling();
    }

    // --- polling --------------------------------------------------------

    void beginPolling() {
        // Raised before the context is taken: an older loop sees a strange number and ends, while
        // the new one carries the current number.
        ++pollGeneration;
        const auto context = currentPollContext();
        log("begin polling generation=" + std::to_string(context.pollGeneration) +
                " interval=2.0s sample=4.0s",
            Level::debug);
        pollTimer.cancel();
        MainQueue::post(weakly([context](Core& self) { self.loop(context); }));
    }

    void loop(const PollContext& context) {
        if (!isPollCurrent(context)) return loopEnded(context);
        // The next timer is set only when the poll reports that it has finished, so polls never
        // overlap within a loop. Each path through a poll must call finish once; a path that
        // forgot it would end captions silently.
        pollOnce(context, weakly([context](Core& self) {
                     if (!self.isPollCurrent(context)) return self.loopEnded(context);
                     self.pollTimer = Timer::oneShot(
                         kPollInterval, self.weakly([context](Core& self) { self.loop(context); }));
                 }));
    }

    static void loopEnded(const PollContext& context) {
        log("polling loop ended generation=" + std::to_string(context.pollGeneration),
            Level::verbose);
    }

    // Takes one window through checks, extraction, transcription and commit. A skipped poll still
    // calls finish, which keeps the loop alive for the next try.
    void pollOnce(const PollContext& context, std::function<void()> finish) {
        if (!isPollCurrent(context) || !asset || !playbackTime) {
            log("poll skipped: engine not ready", Level::verbose);
            return finish();
        }
        // Checked again on each poll and not only at start, so a change in what the policy allows
        // also stops extraction in a running session.
        if (!LiveCaptionPolicy::validateAssetForLiveCaptionExtraction(*asset)) {
            log("poll skipped: policy blocked asset", Level::verbose);
            return finish();
        }
        if (playerItem && !isPlayerItemReadyForAudioExtraction(playerItem)) {
            log("poll skipped: playerItem not ready status=" +
                    std::to_string(static_cast<int>(playerItem->status())) +
                    " tracks=" + std::to_string(trackCount(playerItem)),
                Level::verbose);
            return finish();
        }
        const double t = playbackTime();
        const double start = t - kSampleDuration;
        // The window ends at the playback position: at 10 seconds it starts at 6. Near the
        // beginning, or with NaN, it starts at 0.
        const double windowStart = std::isnan(start) || start < 0 ? 0 : start;
        // Waits until the new window hardly overlaps the last one used. After a cue from 6 to 10
        // the cursor is 10: at 12 the window starts at 8, and 10 is above 8.2, so the poll is
        // skipped. At 14 it starts at 10, and 10 is not above 10.2, so it runs.
        if (lastSampleEnd > windowStart + 0.2) {
            log("poll skipped: waiting for new audio window current=" + fixed(t) +
                    " lastSampleEnd=" + fixed(lastSampleEnd),
                Level::verbose);
            return finish();
        }
        log("poll sample window start=" + fixed(windowStart) + " duration=4.0", Level::verbose);
        // A short buffer is no reason to give up the poll; the clip is asked for below in either
        // case.
        if (capture->isInstalled() && capture->bufferedSeconds() < 3.0) {
            ++stalledPollCount;
            if (capture->processCallCount() == 0 && stalledPollCount < kStalledPollsBeforeHint) {
                reportTransientStatus("live_caption.buffering_audio",
                                      "Buffering audio for live captions…");
            }
            log("tap buffering; will try video asset audio fallback buffered=" +
                    fixed(capture->bufferedSeconds()) +
                    "s processCalls=" + std::to_string(capture->processCallCount()) +
                    " stalled=" + std::to_string(stalledPollCount),
                Level::warning);
        }
        stalledPollCount = 0;
        // Locks the core by hand because the clip may arrive after the engine is gone or a seek
        // has begun. The file must be deleted and finish called even then. From here on, whoever
        // ends the poll also removes the file.
        capture->extractAudioClip(playerItem, asset, windowStart, kSampleDuration,
                                  [weak = weak_from_this(), context, windowStart,
                                   finish](LiveCaptionAudioCapture::File file) {
                                      const auto self = weak.lock();
                                      if (!self || !self->isPollCurrent(context)) {
                                          removeFile(file);
                                          return finish();
                                      }
                                      self->transcribeWindow(context, windowStart, file, finish);
                                  });
    }

    void transcribeWindow(const PollContext& context, double windowStart,
                          const LiveCaptionAudioCapture::File& file, std::function<void()> finish) {
        // No clip means that the cursor stays where it is, so the next poll tries again with the
        // window that playback has reached by then.
        if (!file) {
            log("audio extract failed windowStart=" + fixed(windowStart), Level::warning);
            reportTransientStatus("live_caption.audio_unavailable",
                                  "Could not read this video’s audio track for live captions.");
            return finish();
        }
        log("audio clip ready " + Logger::privacySafeURL(file->string()), Level::verbose);
        // Shown only before the first cue, so that the status does not come and go with each
        // window once captions are on screen.
        if (cues.empty()) {
            reportTransientStatus("live_caption.transcribing", "Transcribing live captions…");
        }
        // Taken before anything else can fail, so a number is never used twice in a session,
        // though a failed window may leave a gap.
        const auto sequence = nextSequence++;
        // Whole milliseconds with the rest cut off: 6.5 seconds becomes 6500.
        const auto mediaStart = static_cast<std::int64_t>(windowStart * 1000);
        if (!providerSession) {
            removeFile(file);
            return finish();
        }
        try {
            const auto bytes = readFile(*file);
            if (!bytes) {
                throw LiveCaptionServiceError::invalidRequest(
                    localized("live_caption.transcribe_failed",
                              "Could not generate live captions from this audio."));
            }
            if (!providerCapabilities) {
                removeFile(file);
                return finish();
            }
            // Checked before sending, against the limit the service reported. A clip of exactly
            // that size is still allowed.
            if (static_cast<std::int64_t>(bytes->size()) >
                providerCapabilities->maximumAudioBytes) {
                throw LiveCaptionServiceError::audioTooLarge(
                    providerCapabilities->maximumAudioBytes);
            }
            const LiveCaptionAudioRequest request(providerSession->id, sequence, mediaStart, *bytes,
                                                  LiveCaptionAudioFormat::wav, 16000, 1,
                                                  providerSession->sourceLanguageCode);
            transcriptionProvider->transcribe(
                request, [weak = weak_from_this(), context, windowStart, sequence, mediaStart, file,
                          finish](platform::dispatch::Outcome<LiveCaptionTranscription> outcome) {
                    const auto self = weak.lock();
                    // The answer may belong to a position the viewer has left. It is dropped
                    // without a message, and the clip goes with it.
                    if (!self || !self->isPollCurrent(context)) {
                        removeFile(file);
                        return finish();
                    }
                    if (!outcome.succeeded()) {
                        return self->pollFailure(context, outcome.error(), file, finish);
                    }
                    self->commitTranscription(context, windowStart, sequence, mediaStart,
                                              outcome.value(), file, finish);
                });
        } catch (...) {
            // Errors raised before the request is sent take the same path as errors from the
            // service, so the file is removed and the loop goes on.
            pollFailure(context, std::current_exception(), file, finish);
        }
    }

    void commitTranscription(const PollContext& context, double windowStart, std::int64_t sequence,
                             std::int64_t mediaStart, const LiveCaptionTranscription& transcription,
                             const LiveCaptionAudioCapture::File& file,
                             std::function<void()> finish) {
        // Text that is not final makes no cue and does not move the cursor. The next poll is
        // therefore not held back, and takes its window from the playback position at that time.
        if (!transcription.isFinal) {
            log("caption provider returned non-final metadata; retrying the same audio window",
                Level::verbose);
            reportTransientStatus("live_caption.waiting_for_final",
                                  "Waiting for final caption text…");
            removeFile(file);
            return finish();
        }
        if (transcription.text.empty()) {
            emptyTranscript(windowStart);
            removeFile(file);
            return finish();
        }
        // Fallback for the clock passed below, taken while the playback function is known to
        // belong to this session.
        const double displayStart = playbackTime ? playbackTime() : 0;
        log("build caption segment targetLanguage=" + sessionTargetLanguageCode +
                " characters=" + std::to_string(characterCount(transcription.text)),
            Level::debug);
        const auto sessionID = providerSession ? providerSession->id : "caption-session-ended";
        // Receives a clock and not a fixed time, so a position read after a slow translation is
        // the position at that moment. The translator may be null here.
        LiveCaptionTranslator::buildCaptionSegment(
            transcription.text, kDisplayHoldDuration, sessionTargetLanguageCode,
            activeTranslationProvider, sessionID, sequence, mediaStart, transcription.language,
            [weak = weak_from_this(), displayStart] {
                const auto self = weak.lock();
                return self && self->playbackTime ? self->playbackTime() : displayStart;
            },
            [weak = weak_from_this(), context, windowStart,
             characters = characterCount(transcription.text), file,
             finish](LiveCaptionSegment segment) {
                const auto self = weak.lock();
                // Checked once more because translation can take long enough for a seek or a stop.
                // A late segment would otherwise land among the cues of the new position.
                if (!self || !self->isPollCurrent(context)) {
                    removeFile(file);
                    return finish();
                }
                self->commitSegment(windowStart, characters, std::move(segment));
                removeFile(file);
                finish();
            });
    }

    void commitSegment(double windowStart, std::size_t characters, LiveCaptionSegment segment) {
        // The session-wide reason replaces the segment's own status, so each cue keeps reporting
        // that translation is off.
        if (translationUnavailableStatus) segment.status = translationUnavailableStatus;
        cues = LiveCaptionCueBuilder::merge(cues, segment, kMaxCueCount);
        // The only place where the cursor moves on after a poll. From a window starting at 6 it
        // becomes 10, which makes pollOnce wait for fresh audio.
        lastSampleEnd = windowStart + kSampleDuration;
        log("cue updated displayStart=" + fixed(segment.start) + " characters=" +
                std::to_string(characters) + " cueCount=" + std::to_string(cues.size()),
            Level::debug);
        sendCues();
        // A segment without a status clears the display. The remembered text is cleared as well,
        // so a later problem with the same wording is shown again.
        if (segment.status) {
            reportTransientStatus(
                Localization::string("live_caption.translation_status", *segment.status));
        } else {
            sendStatus(std::nullopt);
            lastStatusMessage.reset();
        }
    }

    // Tells a silent source from sound without speech. The cursor is not moved, so the next poll
    // may look at audio that overlaps this window.
    void emptyTranscript(double windowStart) {
        capture->logAudioLevels(kSampleDuration);
        log("recognition produced no transcript for windowStart=" + fixed(windowStart) +
                " calls=" + std::to_string(capture->processCallCount()) +
                " buffered=" + fixed(capture->bufferedSeconds()) + "s",
            Level::warning);
        bool silent = false;
        // Only the tap can show silence. Without one there are no levels to judge, and the window
        // counts as not silent.
        if (capture->isInstalled()) {
            if (const auto levels = capture->recentAudioLevels(kSampleDuration)) {
                // The call count guards against a tap that has only just begun: a low peak after
                // few callbacks says little about the source.
                silent = levels->peak < kSilentPeakThreshold && capture->processCallCount() > 100;
            }
        }
        if (silent) {
            // One quiet window is normal in a film, so the hint waits for the second. An empty
            // window that does have sound starts the count again.
            if (++silentAudioPollCount >= kSilentPollsBeforeHint) {
                reportTransientStatus("live_caption.audio_unavailable",
                                      "Could not read this video’s audio track for live captions.");
            }
        } else {
            silentAudioPollCount = 0;
        }
        if (cues.empty()) {
            reportTransientStatus("live_caption.no_speech_yet",
                                  "Listening for speech; no caption text yet.");
        }
    }

    void pollFailure(const PollContext& context, const std::exception_ptr& error,
                     const LiveCaptionAudioCapture::File& file,
                     const std::function<void()>& finish) {
        // First, because both the early return and the normal path below must leave no clip
        // behind.
        removeFile(file);
        const auto info = LiveCaptionErrorInfo::of(error);
        // A cancellation follows from a seek or a stop and is nothing the viewer needs to hear
        // about; a stale poll stays quiet too.
        if (!isPollCurrent(context) || info.isCancellation) return finish();
        log("caption provider transcribe failed domain=" + info.domain +
                " code=" + std::to_string(info.code),
            Level::warning);
        if (!info.description.empty()) {
            reportTransientStatus(info.description);
        } else {
            reportTransientStatus("live_caption.transcribe_failed",
                                  "Could not generate live captions from this audio.");
        }
        // The loop continues after an error, so a service that recovers is used again at a later
        // poll without a restart.
        finish();
    }

    // --- seeks ----------------------------------------------------------

    std::optional<LiveCaptionSeekToken> beginSeek(double from, double to) {
        if (!isRunning || !std::isfinite(from) || !std::isfinite(to) || from == to) {
            return std::nullopt;
        }
        log("invalidate before seek from=" + fixed(from) + " to=" + fixed(to), Level::debug);
        ++seekGeneration;
        ++pollGeneration;
        // Made after both counters were raised, so it matches only this seek. A second seek
        // replaces it, and the first token then resumes nothing.
        pendingSeekToken = LiveCaptionSeekToken{sessionGeneration, seekGeneration, pollGeneration};
        pollTimer.cancel();
        lastSampleEnd = resetCursor(to);
        // The cues belong to the old position, so the list is emptied and sent at once, before the
        // player arrives anywhere.
        cues.clear();
        stalledPollCount = 0;
        silentAudioPollCount = 0;
        lastStatusMessage.reset();
        sendCues();
        capture->uninstall();
        if (providerSession) {
            const auto previous = seekCancellation;
            auto cancellation = std::make_shared<PendingWork>();
            // Stored before any provider is called, so that a resume or reset coming during the
            // cancellation finds it and waits.
            seekCancellation = cancellation;
            const auto transcription = transcriptionProvider;
            const auto translation = activeTranslationProvider;
            const auto id = providerSession->id;
            const auto cancelAll = [transcription, translation, id, cancellation] {
                transcription->cancel(id, [translation, id, cancellation] {
                    if (!translation) return cancellation->finish();
                    translation->cancel(id, [cancellation] { cancellation->finish(); });
                });
            };
            // Quick seeks queue up: each cancellation begins after the one before has ended, so
            // waiting for the latest means waiting for them all.
            if (previous) {
                previous->whenFinished(cancelAll);
            } else {
                cancelAll();
            }
        }
        return pendingSeekToken;
    }

    // Shared end of finished and abandoned seeks. A token that is out of date changes nothing, but
    // its caller still gets done, which may be empty.
    void resume(const LiveCaptionSeekToken& token, double position, std::function<void()> done) {
        if (!isCurrentSeek(token)) return done ? done() : void();
        auto proceed = weakly([token, position, done](Core& self) {
            self.resumeAfterCancellation(token, position, done);
        });
        // New requests use the same session id as the old ones, so starting before the
        // cancellation has ended could get them cancelled as well.
        if (seekCancellation) {
            seekCancellation->whenFinished(proceed);
        } else {
            proceed();
        }
    }

    void resumeAfterCancellation(const LiveCaptionSeekToken& token, double position,
                                 const std::function<void()>& done) {
        // Holds done by reference and is therefore used only within this call; the install
        // callback below takes its own copy.
        const auto finished = [&done] {
            if (done) done();
        };
        // Asked again because another seek or a reset may have come while the cancellation was
        // running.
        if (!isCurrentSeek(token)) return finished();
        seekCancellation.reset();
        // Must be cleared before the restart below, which refuses to poll while a seek is pending.
        pendingSeekToken.reset();
        // Replaces the guess made by beginSeek with the position really reached, which differs
        // when the seek was abandoned.
        lastSampleEnd = resetCursor(position);
        // The providers are still being prepared. With the token cleared, ready will install the
        // tap and start polling itself.
        if (!providerReady) return finished();
        // Checks the state when the tap answers, not when it was asked for. If a newer seek or a
        // reset came first, the tap is taken out again and no loop starts.
        const auto restart = [token](Core& self) {
            if (self.isRunning && self.providerReady && !self.pendingSeekToken &&
                token.sessionGeneration == self.sessionGeneration &&
                token.seekGeneration == self.seekGeneration) {
                self.beginPolling();
            } else {
                self.capture->uninstall();
            }
        };
        if (playerItem && asset) {
            // Polling restarts whether or not the tap went in, and without the settling wait used
            // at the start of a session.
            capture->install(playerItem, asset, weakly([restart, done](Core& self, bool) {
                                 restart(self);
                                 if (done) done();
                             }));
            return;
        }
        restart(*this);
        finished();
    }
};

ServiceLiveCaptionEngine::ServiceLiveCaptionEngine(
    std::shared_ptr<LiveCaptionTranscribing> transcriptionProvider,
    std::shared_ptr<LiveCaptionTranslating> translationProvider,
    std::shared_ptr<LiveCaptionAudioCapture> capture)
    : core_(std::make_shared<Core>(*this, std::move(transcriptionProvider),
                                   std::move(translationProvider), std::move(capture))) {}

// Stops timers and tap and has the providers finish the session. That chain owns what it needs, so
// it may run on after this object has gone.
ServiceLiveCaptionEngine::~ServiceLiveCaptionEngine() { core_->resetSession(true); }

void ServiceLiveCaptionEngine::start(std::shared_ptr<platform::media::Asset> asset,
                                     std::shared_ptr<platform::media::PlayerItem> playerItem,
                                     PlaybackTime playbackTime) {
    // The session state has no locks; its order rests on the steps running on one thread.
    MainQueue::assertMainThread("ServiceLiveCaptionEngine::start");
    core_->start(std::move(asset), std::move(playerItem), std::move(playbackTime));
}

void ServiceLiveCaptionEngine::resetSession(bool finishProvider) {
    core_->resetSession(finishProvider);
}

std::optional<LiveCaptionSeekToken> ServiceLiveCaptionEngine::beginSeek(double from, double to) {
    return core_->beginSeek(from, to);
}

// For a seek that arrived: captions resume from the target position.
void ServiceLiveCaptionEngine::completeSeek(const LiveCaptionSeekToken& token, double to,
                                            std::function<void()> done) {
    core_->resume(token, to, std::move(done));
}

// For a seek that did not finish: captions resume from where playback really stands, with the same
// token rules as completeSeek.
void ServiceLiveCaptionEngine::abortSeek(const LiveCaptionSeekToken& token, double resumeAt,
                                         std::function<void()> done) {
    log("seek did not finish; resume captions at actual position=" + fixed(resumeAt), Level::debug);
    core_->resume(token, resumeAt, std::move(done));
}

// True from start until reset, also while the providers are still being prepared or after they
// failed to.
bool ServiceLiveCaptionEngine::isRunning() const { return core_->isRunning; }
bool ServiceLiveCaptionEngine::isProviderReady() const { return core_->providerReady; }
double ServiceLiveCaptionEngine::lastSampleEnd() const { return core_->lastSampleEnd; }
// Refers to the live list, which later commits, seeks and resets change; copy it to keep a fixed
// state.
const std::vector<SubtitleSupport::Cue>& ServiceLiveCaptionEngine::cues() const {
    return core_->cues;
}

// Passing no translator makes start ask the factory for one in each session that has a target
// language.
std::unique_ptr<LiveCaptionEngine> ServiceLiveCaptionEngine::makeDefault() {
    return std::make_unique<ServiceLiveCaptionEngine>(
        LiveCaptionServiceFactory::makeDefaultTranscriber(), nullptr);
}

}  // namespace mirl
