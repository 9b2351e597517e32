// The translation client: its chat request and what it takes of the reply.
#include "live-captions/open_ai_compatible_caption_translator.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "live-captions/live_caption_service_error.h"
#include "live-captions/testing/live_caption_test_support.h"
#include "live-captions/testing/loopback_caption_service.h"

namespace mirl {
namespace {

using Kind = LiveCaptionServiceError::Kind;
using testing::LoopbackCaptionService;

// Gives the failure's kind as a value that EXPECT_EQ can compare; nullopt means the body was
// decoded. An exception of another type is not caught here and fails the test that called it.
std::optional<Kind> decodeFailure(const std::string& body) {
    try {
        OpenAICompatibleCaptionTranslator::decodeTranslation(body);
        return std::nullopt;
    } catch (const LiveCaptionServiceError& error) {
        return error.kind();
    }
}

TEST(TranslatorTest, SendsTheInstructionAndTheTrimmedText) {
    // Answers arrive on the main queue, so callbacks left there by an earlier test are dropped
    // before this one starts to wait.
    platform::dispatch::MainQueue::discardPending();
    LoopbackCaptionService service;
    service.setHandler([](const auto&) {
        LoopbackCaptionService::Reply reply;
        // The blanks around the content are there to show that the reply is trimmed: the expected
        // result below has none.
        reply.body = R"({"choices":[{"message":{"content":"  こんにちは "}}]})";
        return reply;
    });
    OpenAICompatibleCaptionTranslator client(
        OpenAICompatibleCaptionConfiguration(*URL::parse(service.baseURL()), "chat-model"));
    const LiveCaptionTranslationRequest request("sess", 3, 1200, "  hello ", "en", "ja");
    // The same client and request are used before and after prepare, so the preparation alone
    // makes the difference between failure and success.
    auto missing =
        testing::awaitOutcome<std::string>([&](auto done) { client.translate(request, done); });
    EXPECT_EQ(testing::failureOf<LiveCaptionServiceError>(*missing)->kind(),
              Kind::sessionNotPrepared);
    ASSERT_TRUE(testing::awaitOutcome<std::monostate>([&](auto done) {
                    client.prepare(LiveCaptionProviderSession("sess", std::nullopt), done);
                })->succeeded());
    auto outcome =
        testing::awaitOutcome<std::string>([&](auto done) { client.translate(request, done); });
    ASSERT_TRUE(outcome->succeeded());
    EXPECT_EQ(outcome->value(), "こんにちは");

    // The refused first call ended before any exchange, so the first request the service saw is
    // the one sent after prepare.
    const auto sent = service.requests().at(0);
    EXPECT_EQ(sent.path, "/v1/chat/completions");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("X-Mirl-Session-ID"), "sess");
    EXPECT_EQ(sent.header("X-Mirl-Sequence"), "3");
    EXPECT_EQ(sent.header("X-Mirl-Media-Start-Milliseconds"), "1200");
    // A translation carries the session, sequence and media start headers but no audio header.
    // Authorization is absent because this configuration was given no key.
    EXPECT_FALSE(sent.hasHeader("X-Mirl-Audio-Sample-Rate"));
    EXPECT_FALSE(sent.hasHeader("Authorization"));
    const auto body = nlohmann::json::parse(sent.body);
    EXPECT_EQ(body["model"], "chat-model");
    EXPECT_EQ(body["temperature"], 0);
    EXPECT_EQ(body["user"], "sess");
    EXPECT_EQ(body["messages"][0]["role"], "system");
    EXPECT_EQ(body["messages"][0]["content"],
              "Translate caption text from en to ja. Return only the translation.");
    // The request was made with "  hello ". makeTranslationRequest copies request.text as it
    // stands, so the text must already be trimmed when the body is built.
    EXPECT_EQ(body["messages"][1]["content"], "hello");
}

TEST(TranslatorTest, WithoutASourceTheInstructionSaysOnlyTheTarget) {
    // The builder is static and needs neither a prepared session nor a service, so the request can
    // be examined without being sent. The third configuration argument is the key that shows up in
    // the header below.
    const auto http = OpenAICompatibleCaptionTranslator::makeTranslationRequest(
        OpenAICompatibleCaptionConfiguration(*URL::parse("https://h.example"), "m", "key"),
        LiveCaptionTranslationRequest("s", 0, 0, "hi", std::nullopt, "ja"));
    EXPECT_EQ(nlohmann::json::parse(http.body)["messages"][0]["content"],
              "Translate caption text to ja. Return only the translation.");
    EXPECT_EQ(http.header("Authorization"), "Bearer key");
}

TEST(TranslatorTest, TheReplyMustHaveItsShape) {
    EXPECT_EQ(decodeFailure(R"({"choices":[]})"), Kind::malformedResponse);
    // The shape is right here; it is the trimming that leaves nothing, and an empty translation is
    // refused.
    EXPECT_EQ(decodeFailure(R"({"choices":[{"message":{"content":"  "}}]})"),
              Kind::malformedResponse);
    // The first choice alone would give "a", but one broken entry after it spoils the whole reply.
    EXPECT_EQ(decodeFailure(R"({"choices":[{"message":{"content":"a"}},{"nope":1}]})"),
              Kind::malformedResponse);
    EXPECT_EQ(decodeFailure("not json"), Kind::malformedResponse);
    // The counterpart with three sound choices: all pass the check, the first is taken, and " one
    // " becomes "one".
    EXPECT_EQ(OpenAICompatibleCaptionTranslator::decodeTranslation(
                  R"({"choices":[{"message":{"content":" one "}},{"message":{"content":"two"}},
                      {"message":{"content":"three"}}]})"),
              "one");
}

}  // namespace
}  // namespace mirl
