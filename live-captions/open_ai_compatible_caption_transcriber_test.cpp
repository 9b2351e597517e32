// The transcription client against a loopback service: the request byte for
// byte, the reply decoding, the limits and the session rules.
#include "live-captions/open_ai_compatible_caption_transcriber.h"

#include <gtest/gtest.h>

#include <regex>

#include "live-captions/live_caption_service_error.h"
#include "live-captions/testing/live_caption_test_support.h"
#include "live-captions/testing/loopback_caption_service.h"
#include "platform/dispatch/cancellation_error.h"
#include "platform/http/http_error.h"

namespace mirl {
namespace {

using Kind = LiveCaptionServiceError::Kind;
using testing::LoopbackCaptionService;
using Outcome = platform::dispatch::Outcome<LiveCaptionTranscription>;

std::string wavOf(std::size_t pcmBytes) {
    std::string wav = "RIFF....WAVEfmt ";
    wav.resize(44, '\0');
    return wav + std::string(pcmBytes, '\x01');
}

// Gives each test its own loopback service, so `requests()` starts out empty, and helpers that
// wait for the client's asynchronous answers.
class TranscriberTest : public ::testing::Test {
  protected:
    // The main queue is shared by the whole process; callbacks left over from an earlier test
    // would otherwise run during this one.
    void SetUp() override { platform::dispatch::MainQueue::discardPending(); }

    // The model is padded with spaces so that the body comparison also proves the trimming. An
    // absent key and an empty one can both be passed to test the missing Authorization header.
    OpenAICompatibleCaptionConfiguration configuration(std::int64_t maximumAudio = 4 * 1024 * 1024,
                                                       std::optional<std::string> key = {}) {
        return OpenAICompatibleCaptionConfiguration(*URL::parse(service.baseURL() + "/v1"),
                                                    " whisper-1 ", key, 15.0, maximumAudio,
                                                    1024 * 1024);
    }
    void prepare(OpenAICompatibleCaptionTranscriber& client, const std::string& id = "session-1") {
        auto done = testing::awaitOutcome<std::monostate>([&](auto completion) {
            client.prepare(LiveCaptionProviderSession(id, std::nullopt), completion);
        });
        // A fatal assertion in a helper returns only from the helper, so the test goes on after a
        // failure here.
        ASSERT_TRUE(done && done->succeeded());
    }
    Outcome transcribe(OpenAICompatibleCaptionTranscriber& client, std::string audio,
                       std::optional<std::string> language = std::nullopt,
                       const std::string& id = "session-1", std::int64_t sequence = 0) {
        // The fixed media start, 8345, and the 16000 Hz mono format are what the header checks
        // expect to find again.
        const LiveCaptionAudioRequest request(id, sequence, 8345, std::move(audio),
                                              LiveCaptionAudioFormat::wav, 16000, 1, language);
        auto outcome = testing::awaitOutcome<LiveCaptionTranscription>(
            [&](auto completion) { client.transcribe(request, completion); });
        EXPECT_TRUE(outcome.has_value());
        return std::move(*outcome);
    }

    LoopbackCaptionService service;
};

TEST_F(TranscriberTest, TheMultipartBodyAndHeadersByteForByte) {
    OpenAICompatibleCaptionTranscriber client(configuration());
    prepare(client);
    const auto audio = wavOf(128000);
    // No language is given, so the expected body has no language part between "response_format"
    // and "file".
    auto outcome = transcribe(client, audio);
    ASSERT_TRUE(outcome.succeeded());
    EXPECT_EQ(outcome.value().text, "caption 0");

    const auto request = service.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/audio/transcriptions");
    const auto contentType = request.header("Content-Type").value_or("");
    std::smatch match;
    // The boundary is random, so it is first read out of the header, then used to build the
    // expected body. This also proves that header and body agree on it.
    ASSERT_TRUE(std::regex_match(
        contentType, match,
        std::regex("multipart/form-data; boundary=(MirlCaptionBoundary-[0-9A-F]{8}-[0-9A-F]{4}-"
                   "[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})")))
        << contentType;
    const std::string b = match[1];
    const std::string expected =
        "--" + b + "\r\n" + "Content-Disposition: form-data; name=\"model\"\r\n\r\n" +
        "whisper-1\r\n" + "--" + b + "\r\n" +
        "Content-Disposition: form-data; name=\"response_format\"\r\n\r\n" + "verbose_json\r\n" +
        "--" + b + "\r\n" +
        "Content-Disposition: form-data; name=\"file\"; "
        "filename=\"caption.wav\"\r\n" +
        "Content-Type: audio/wav\r\n\r\n" + audio + "\r\n" + "--" + b + "--\r\n";
    EXPECT_EQ(request.body, expected);
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("User-Agent"), "MirlPlay-Caption-Client/1");
    EXPECT_EQ(request.header("Accept-Language"), "*");
    EXPECT_EQ(request.header("Accept-Encoding"), "identity");
    EXPECT_EQ(request.header("X-Mirl-Session-ID"), "session-1");
    EXPECT_EQ(request.header("X-Mirl-Sequence"), "0");
    EXPECT_EQ(request.header("X-Mirl-Media-Start-Milliseconds"), "8345");
    EXPECT_EQ(request.header("X-Mirl-Audio-Sample-Rate"), "16000");
    EXPECT_EQ(request.header("X-Mirl-Audio-Channels"), "1");
    EXPECT_FALSE(request.hasHeader("Authorization"));
    EXPECT_FALSE(request.hasHeader("Cookie"));
    EXPECT_FALSE(request.hasHeader("Expect"));
}

TEST_F(TranscriberTest, ALanguageIsSentAsStoredAndAutoNotAtAll) {
    // The key is present but empty, which must send no Authorization header, just like a missing
    // key.
    OpenAICompatibleCaptionTranscriber client(configuration(4 * 1024 * 1024, std::string()));
    prepare(client);
    ASSERT_TRUE(transcribe(client, wavOf(10), "AUTO").succeeded());
    ASSERT_TRUE(transcribe(client, wavOf(10), "pt-BR").succeeded());
    const auto requests = service.requests();
    EXPECT_EQ(requests[0].body.find("name=\"language\""), std::string::npos);
    EXPECT_NE(requests[1].body.find("name=\"language\"\r\n\r\npt-BR\r\n"), std::string::npos);
    // The two headers can differ only in their boundary, so this shows that each request gets a
    // new one.
    EXPECT_NE(requests[0].header("Content-Type"), requests[1].header("Content-Type"));
    EXPECT_FALSE(requests[0].hasHeader("Authorization"));
}

// The limit is inclusive: 1000 bytes pass and 1001 are refused. The service has seen one request
// at the end, so the refusal came before any transfer.
TEST_F(TranscriberTest, TheAudioLimitIsCheckedBeforeAnyNetwork) {
    OpenAICompatibleCaptionTranscriber client(configuration(1000));
    prepare(client);
    EXPECT_TRUE(transcribe(client, std::string(1000, 'a')).succeeded());
    auto tooLarge = transcribe(client, std::string(1001, 'a'));
    EXPECT_EQ(testing::failureOf<LiveCaptionServiceError>(tooLarge),
              LiveCaptionServiceError::audioTooLarge(1000));
    EXPECT_EQ(service.requests().size(), 1u);
}

TEST_F(TranscriberTest, OnlyAPreparedSessionTranscribes) {
    OpenAICompatibleCaptionTranscriber client(configuration());
    auto never = transcribe(client, wavOf(10));
    EXPECT_EQ(testing::failureOf<LiveCaptionServiceError>(never)->kind(), Kind::sessionNotPrepared);
    prepare(client);
    bool cancelled = false;
    client.cancel("session-1", [&] { cancelled = true; });
    // Drives the run loop until the callback has set the flag, for ten seconds at most. The flag
    // is captured by reference and must outlive the callback.
    platform::dispatch::RunLoop::runUntil([&] { return cancelled; }, std::chrono::seconds(10));
    // Cancelling ends the transfers under way but keeps the session usable; only `finish` below
    // makes it unprepared again.
    EXPECT_TRUE(transcribe(client, wavOf(10)).succeeded());
    bool finished = false;
    client.finish("session-1", [&] { finished = true; });
    platform::dispatch::RunLoop::runUntil([&] { return finished; }, std::chrono::seconds(10));
    auto after = transcribe(client, wavOf(10));
    EXPECT_EQ(testing::failureOf<LiveCaptionServiceError>(after)->kind(), Kind::sessionNotPrepared);
    // Of the three attempts only the middle one reached the service; the ones before `prepare` and
    // after `finish` were refused locally.
    EXPECT_EQ(service.requests().size(), 1u);
}

TEST_F(TranscriberTest, RepliesBecomeTextLanguageAndBoundedSegments) {
    // Only the first segment is valid. The others end past the bound, run backwards, hold only
    // spaces or lack an end, so each is dropped for a different reason.
    service.setHandler([](const LoopbackCaptionService::Request&) {
        LoopbackCaptionService::Reply reply;
        reply.body = R"({"text":"  hello world \n","language":"en","segments":[
            {"start":0.5,"end":1.25,"text":"  hello "},
            {"start":4.0,"end":6.0,"text":"late"},
            {"start":2.0,"end":1.0,"text":"backwards"},
            {"start":1.0,"end":2.0,"text":"   "},
            {"start":1.0,"text":"no end"}]})";
        return reply;
    });
    OpenAICompatibleCaptionTranscriber client(configuration());
    prepare(client);
    // 128000 bytes of samples at 32000 bytes a second are 4 s, so the bound is 5 s. The segment
    // "late" starts within it but ends at 6.
    auto outcome = transcribe(client, wavOf(128000));
    ASSERT_TRUE(outcome.succeeded());
    const auto& result = outcome.value();
    EXPECT_EQ(result.text, "hello world");
    EXPECT_EQ(result.language, "en");
    EXPECT_TRUE(result.isFinal);
    ASSERT_EQ(result.segments.size(), 1u);
    // 0.5 s becomes 500 ms, and 1.25 - 0.5 gives a duration of 750 ms, not an end time.
    EXPECT_EQ(result.segments[0], (LiveCaptionTranscriptionSegment{500, 750, "hello"}));
}

TEST_F(TranscriberTest, FailuresOfTheService) {
    OpenAICompatibleCaptionTranscriber client(configuration());
    prepare(client);
    // Installs a reply, sends one small window and returns the resulting service error. Each call
    // replaces the handler before it, while the client and its session stay the same.
    const auto failure = [&](LoopbackCaptionService::Reply reply) {
        service.setHandler([reply](const auto&) { return reply; });
        auto outcome = transcribe(client, wavOf(10));
        return testing::failureOf<LiveCaptionServiceError>(outcome);
    };
    LoopbackCaptionService::Reply unauthorized;
    unauthorized.status = 401;
    unauthorized.body = R"({"error":{"message":"Invalid key"}})";
    EXPECT_EQ(failure(unauthorized)->description(),
              "The live-caption service returned HTTP 401: Invalid key");
    // Without a usable message in the error object, the description falls back to the status
    // alone.
    unauthorized.body = R"({"error":null})";
    EXPECT_EQ(failure(unauthorized)->description(), "The live-caption service returned HTTP 401.");

    // A redirect is reported as a plain HTTP status and not followed, so the audio does not go on
    // to another address.
    LoopbackCaptionService::Reply redirect;
    redirect.status = 302;
    redirect.extraHeaders = {{"Location", "/elsewhere"}};
    EXPECT_EQ(failure(redirect), LiveCaptionServiceError::httpStatus(302, std::nullopt));

    LoopbackCaptionService::Reply declaredHuge;
    // The declared length alone is over the 1048576-byte limit and is enough for the refusal.
    declaredHuge.declaredLength = 2'000'000;
    EXPECT_EQ(failure(declaredHuge)->kind(), Kind::responseTooLarge);
    LoopbackCaptionService::Reply bigError;
    bigError.status = 500;
    bigError.unsized = true;
    // One byte over the limit with no declared length, so the size shows only while reading. The
    // result is the size error, not the status 500.
    bigError.body = std::string(1024 * 1024 + 1, 'x');
    EXPECT_EQ(failure(bigError), LiveCaptionServiceError::responseTooLarge(1024 * 1024));

    LoopbackCaptionService::Reply plain;
    // The charset parameter must not keep the reply from being recognised as plain text.
    plain.contentType = "text/plain; charset=utf-8";
    plain.body = "  spoken words \n";
    service.setHandler([plain](const auto&) { return plain; });
    auto text = transcribe(client, wavOf(10));
    ASSERT_TRUE(text.succeeded());
    EXPECT_EQ(text.value().text, "spoken words");
    // The same words under another content type are malformed: text that is not JSON is accepted
    // only when declared as text/plain.
    plain.contentType = "application/json";
    EXPECT_EQ(failure(plain)->kind(), Kind::malformedResponse);
    plain.contentType = "text/html";
    EXPECT_EQ(failure(plain)->kind(), Kind::malformedResponse);
    // Plain text that is not UTF-8 is refused too, however it is formed:
    // an over-long form, a surrogate, past U+10FFFF, a cut sequence.
    plain.contentType = "text/plain";
    // The second literal is written in two pieces because a hex escape takes in every hex digit
    // that follows; "\x80b" would be read as one escape.
    for (const char* bytes : {"cap\xC0\x8Bon",
                              "a\xED\xA0\x80"
                              "b",
                              "\xF4\x90\x80\x80", "ab\xE3\x81"}) {
        SCOPED_TRACE(bytes);
        plain.body = bytes;
        const auto refused = failure(plain);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->kind(), Kind::malformedResponse);
    }
}

// The request timeout bounds the whole transfer, not only its stalls: an
// answer that keeps coming a byte at a time ends at it.
TEST_F(TranscriberTest, ATricklingAnswerEndsAtTheRequestTimeout) {
    LoopbackCaptionService::Reply trickle = LoopbackCaptionService::transcription("late words");
    // Trailing spaces are valid after a JSON value, so the reply is well formed and only its
    // duration can make it fail. At 25 ms a byte, 4000 spaces take about 100 s against a timeout
    // of 1 s.
    trickle.body += std::string(4000, ' ');
    trickle.trickleEvery = std::chrono::milliseconds(25);
    service.setHandler([trickle](const auto&) { return trickle; });
    OpenAICompatibleCaptionTranscriber client(OpenAICompatibleCaptionConfiguration(
        *URL::parse(service.baseURL() + "/v1"), "whisper-1", std::nullopt, 1.0, 1024, 1024 * 1024));
    prepare(client);
    auto outcome = transcribe(client, wavOf(10));
    const auto failure = testing::failureOf<LiveCaptionServiceError>(outcome);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), Kind::timedOut);
    EXPECT_EQ(failure->description(), "The live-caption service timed out.");
}

// A name that does not resolve fails each request the same way and leaves
// nothing behind for the requests after it.
TEST_F(TranscriberTest, AFailedLookupFailsOnlyItsOwnRequests) {
    // The top-level domain "invalid" is reserved and never resolves, so the lookup fails without
    // depending on a real host.
    OpenAICompatibleCaptionTranscriber unresolvable(OpenAICompatibleCaptionConfiguration(
        *URL::parse("https://x.invalid/v1"), "whisper-1", std::nullopt, 15.0, 1024, 1024 * 1024));
    // Preparing succeeds even for this host, so the lookup failure appears only when a transfer is
    // tried.
    prepare(unresolvable);
    for (int poll = 0; poll < 3; ++poll) {
        auto outcome = transcribe(unresolvable, wavOf(10), std::nullopt, "session-1", poll);
        // The failure arrives as the transport's own `HttpError`, not wrapped in a
        // `LiveCaptionServiceError`.
        const auto failure = testing::failureOf<platform::http::HttpError>(outcome);
        ASSERT_TRUE(failure) << "poll " << poll;
        EXPECT_EQ(failure->kind(), platform::http::HttpError::Kind::unreachable) << poll;
        EXPECT_EQ(failure->description(),
                  "The server cannot be reached: Couldn't resolve host name.")
            << poll;
    }
    // A second client in the same process must still work, which shows that the failed lookups
    // left no shared state broken.
    OpenAICompatibleCaptionTranscriber good(configuration());
    prepare(good);
    auto outcome = transcribe(good, wavOf(10));
    ASSERT_TRUE(outcome.succeeded());
    EXPECT_EQ(outcome.value().text, "caption 0");
}

TEST_F(TranscriberTest, AnUndeclaredBodyUpToTheLimitIsRead) {
    LoopbackCaptionService::Reply reply;
    reply.unsized = true;
    // The JSON is 13 bytes long, so the padding brings the body to exactly 1048576 bytes, the
    // largest size accepted. One byte more is refused in the test of service failures.
    reply.body = R"({"text":"ok"})" + std::string(1024 * 1024 - 13, ' ');
    service.setHandler([reply](const auto&) { return reply; });
    OpenAICompatibleCaptionTranscriber client(configuration());
    prepare(client);
    auto outcome = transcribe(client, wavOf(10));
    ASSERT_TRUE(outcome.succeeded());
    EXPECT_EQ(outcome.value().text, "ok");
}

TEST_F(TranscriberTest, CancellingASessionEndsItsTransferAsCancelled) {
    LoopbackCaptionService::Reply hang;
    hang.hang = true;
    service.setHandler([hang](const auto&) { return hang; });
    OpenAICompatibleCaptionTranscriber client(configuration());
    prepare(client);
    std::optional<Outcome> outcome;
    // Called directly because the `transcribe` helper waits for an answer, and this one comes only
    // after the cancel. The request is a temporary, so the client must take what it needs from it
    // before the call returns.
    client.transcribe(LiveCaptionAudioRequest("session-1", 0, 0, wavOf(10),
                                              LiveCaptionAudioFormat::wav, 16000, 1, std::nullopt),
                      [&](Outcome result) { outcome.emplace(std::move(result)); });
    // The transfer has to be under way before the cancel; otherwise the test would not show that a
    // running one is ended.
    ASSERT_TRUE(service.waitForRequests(1));
    client.cancel("session-1", {});
    platform::dispatch::RunLoop::runUntil([&] { return outcome.has_value(); },
                                          std::chrono::seconds(30));
    ASSERT_TRUE(outcome);
    // Callers can tell a cancelled transfer from a failed one by this type.
    EXPECT_TRUE(testing::failureOf<platform::dispatch::CancellationError>(*outcome));
}

TEST(TranscriberSegmentBoundTest, TheAudioLengthPlusASecond) {
    const auto bound = [](std::size_t bytes, LiveCaptionAudioFormat format) {
        return OpenAICompatibleCaptionTranscriber::maximumSegmentSeconds(
            LiveCaptionAudioRequest("s", 0, 0, std::string(bytes, 'a'), format, 16000, 1, {}));
    };
    // (128044 - 44) / 32000 + 1 = 5. A WAV that is all header has no audio and keeps just the
    // extra second.
    EXPECT_DOUBLE_EQ(bound(128044, LiveCaptionAudioFormat::wav), 5.0);
    EXPECT_DOUBLE_EQ(bound(44, LiveCaptionAudioFormat::wav), 1.0);
    // Raw PCM has no header to take off, so all 32000 bytes count as one second of audio.
    EXPECT_DOUBLE_EQ(bound(32000, LiveCaptionAudioFormat::pcmS16LE), 2.0);
}

}  // namespace
}  // namespace mirl
