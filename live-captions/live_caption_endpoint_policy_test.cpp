// Which service addresses are accepted, the endpoint URLs under them, the
// header values and the records made of them.
#include "live-captions/live_caption_endpoint_policy.h"

#include <gtest/gtest.h>

#include "live-captions/live_caption_provider.h"
#include "live-captions/live_caption_service_error.h"

namespace mirl {
namespace {

using Kind = LiveCaptionServiceError::Kind;

// Gives the kind of error an address is refused with, or nullopt when it is accepted. An exception
// of another type passes through and fails the test.
std::optional<Kind> refusal(const std::string& text) {
    try {
        LiveCaptionEndpointPolicy::validated(text);
        return std::nullopt;
    } catch (const LiveCaptionServiceError& error) {
        return error.kind();
    }
}

TEST(LiveCaptionEndpointPolicyTest, HttpsAnywhereAndPlainHttpOnlyToThisMachine) {
    // Covers case, ports, the trailing dot of "localhost.", the far end of the 127 range and both
    // IPv6 forms. The streamed address shows which entry failed.
    for (const auto* ok : {"https://api.example.com", "http://localhost", "http://LOCALHOST:8080",
                           "http://localhost.", "http://127.0.0.1", "http://127.255.255.254:1",
                           "http://[::1]", "http://[::1]:9000", "http://[::ffff:127.0.0.1]/v1"}) {
        EXPECT_EQ(refusal(ok), std::nullopt) << ok;
    }
    for (const auto* insecure :
         {"http://192.168.1.10", "http://example.com", "ftp://localhost", "http://127.0.0.01",
          "http://127.000.0.1", "http://0127.0.0.1", "http://128.0.0.1"}) {
        EXPECT_EQ(refusal(insecure), Kind::insecureEndpoint) << insecure;
    }
    // The HTTPS entries show that a good scheme does not excuse a user, query or fragment, not
    // even the bare "?" that ends the third one.
    for (const auto* invalid :
         {"https://user@example.com", "https://u:p@example.com", "https://example.com/?",
          "https://example.com/a?x=1", "https://example.com/#f", "not a url", "file:///tmp/x"}) {
        EXPECT_EQ(refusal(invalid), Kind::invalidBaseURL) << invalid;
    }
}

TEST(LiveCaptionEndpointPolicyTest, LoopbackHostsByTheirExactForm) {
    EXPECT_TRUE(LiveCaptionEndpointPolicy::isLoopbackHost("127.0.0.1"));
    EXPECT_FALSE(LiveCaptionEndpointPolicy::isLoopbackHost("127.0.0"));
    // The final dot adds an empty fifth piece, so this is refused although "localhost." is
    // accepted.
    EXPECT_FALSE(LiveCaptionEndpointPolicy::isLoopbackHost("127.0.0.1."));
    // Upper case works because the host is lowercased before its prefix is compared.
    EXPECT_TRUE(LiveCaptionEndpointPolicy::isLoopbackHost("::FFFF:127.1.2.3"));
}

TEST(LiveCaptionEndpointPolicyTest, EndpointURLsUnderTheBase) {
    const auto transcriptions = [](const std::string& base) {
        // The parse result is dereferenced unchecked, so each base passed in must be a valid URL.
        return url(LiveCaptionOpenAIEndpoint::transcriptions, *URL::parse(base));
    };
    EXPECT_EQ(transcriptions("https://h"), "https://h/v1/audio/transcriptions");
    EXPECT_EQ(transcriptions("https://h/"), "https://h/v1/audio/transcriptions");
    EXPECT_EQ(transcriptions("https://h/v1"), "https://h/v1/audio/transcriptions");
    EXPECT_EQ(transcriptions("https://h:8/v1/"), "https://h:8/v1/audio/transcriptions");
    EXPECT_EQ(transcriptions("https://h/V1/"), "https://h/V1/audio/transcriptions");
    EXPECT_EQ(transcriptions("https://h/openai"), "https://h/openai/v1/audio/transcriptions");
    // The base already ends in the endpoint's path, so it comes back untouched, including its last
    // slash.
    EXPECT_EQ(transcriptions("https://h/v1/audio/transcriptions/"),
              "https://h/v1/audio/transcriptions/");
    // Half of the endpoint's path is not recognised. The last piece is "audio" rather than "v1",
    // so both the version and the full path are added again.
    EXPECT_EQ(transcriptions("https://h/v1/audio"), "https://h/v1/audio/v1/audio/transcriptions");
    // The path of the other endpoint is not replaced either; it is treated like any other prefix.
    EXPECT_EQ(transcriptions("https://h/v1/chat/completions"),
              "https://h/v1/chat/completions/v1/audio/transcriptions");
    EXPECT_EQ(url(LiveCaptionOpenAIEndpoint::chatCompletions,
                  *URL::parse("https://h/v1/chat/completions")),
              "https://h/v1/chat/completions");
}

// Runs a constructor and returns the message it is refused with, or "accepted" when nothing is
// thrown. It also checks that the refusal is an invalidRequest.
std::string invalidMessage(const std::function<void()>& make) {
    try {
        make();
    } catch (const LiveCaptionServiceError& error) {
        EXPECT_EQ(error.kind(), Kind::invalidRequest);
        return error.description();
    }
    return "accepted";
}

TEST(LiveCaptionRecordsTest, HeaderValuesAreCheckedInOrder) {
    // The closing line break is trimmed before the line break check, so it does no harm; the inner
    // one in "a\nb" below does.
    EXPECT_EQ(LiveCaptionRequestValidation::metadataValue("  abc \n", "session ID", 128), "abc");
    EXPECT_EQ(invalidMessage([] { LiveCaptionProviderSession(std::string(129, 'a'), {}); }),
              "Caption session ID is invalid.");
    EXPECT_EQ(invalidMessage([] { LiveCaptionProviderSession("a\nb", {}); }),
              "Caption session ID is invalid.");
    EXPECT_EQ(invalidMessage([] { LiveCaptionProviderSession("   ", {}); }),
              "Caption session ID is invalid.");
    // The session id is valid here, so the message can only come from the language.
    EXPECT_EQ(invalidMessage([] { LiveCaptionProviderSession("id", std::string(65, 'e')); }),
              "Caption source language is invalid.");
    EXPECT_EQ(invalidMessage(
                  [] { LiveCaptionProviderSession("1b4e28ba-2fa1-11d2-883f-0016d3cca427", "en"); }),
              "accepted");
    const auto audio = [](std::int64_t sequence, std::int64_t start, std::string data) {
        // Capturing by value matters: the returned closure runs after the arguments of this call
        // are gone.
        return [=] {
            LiveCaptionAudioRequest("s", sequence, start, data, LiveCaptionAudioFormat::wav, 16000,
                                    1, std::nullopt);
        };
    };
    // Each call repairs the fault reported before it and leaves the later ones in place, which
    // pins the order of the checks: sequence, then media start, then audio data.
    EXPECT_EQ(invalidMessage(audio(-1, -1, "")), "Caption sequence must not be negative.");
    EXPECT_EQ(invalidMessage(audio(0, -1, "")), "Caption media start must not be negative.");
    EXPECT_EQ(invalidMessage(audio(0, 0, "")), "Caption audio is empty.");
    const auto translation = [](std::string text, std::string target) {
        return [=] { LiveCaptionTranslationRequest("s", 0, 0, text, std::nullopt, target); };
    };
    EXPECT_EQ(invalidMessage(translation(" \n ", "ja")), "Translation text is empty.");
    EXPECT_EQ(invalidMessage(translation("hi", std::string(65, 'j'))),
              "Caption target language is invalid.");
    // Together with the case above this fixes the limit as inclusive: 64 characters pass and 65 do
    // not.
    EXPECT_EQ(invalidMessage(translation("hi", std::string(64, 'j'))), "accepted");
    // The record stores the trimmed text, not the text it was given.
    EXPECT_EQ(LiveCaptionTranslationRequest("s", 0, 0, "  hi  ", std::nullopt, "ja").text, "hi");
}

TEST(LiveCaptionServiceErrorTest, TextsForTheUser) {
    EXPECT_EQ(LiveCaptionServiceError::httpStatus(401, "bad key").description(),
              "The live-caption service returned HTTP 401: bad key");
    // Without a detail the sentence ends in a full stop instead of a colon and empty text.
    EXPECT_EQ(LiveCaptionServiceError::httpStatus(401, "").description(),
              "The live-caption service returned HTTP 401.");
    // The number given to the error does not appear in the text shown to the user.
    EXPECT_EQ(LiveCaptionServiceError::audioTooLarge(4).description(),
              "The captured caption audio window is too large.");
}

}  // namespace
}  // namespace mirl
