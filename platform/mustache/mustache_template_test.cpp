#include "platform/mustache/mustache_template.h"

#include <gtest/gtest.h>

namespace mirl::platform::mustache {
namespace {

std::optional<std::string> render(const std::string& text, const Context& context) {
    auto compiled = MustacheTemplate::compile(text);
    if (!compiled) return std::nullopt;
    return compiled->render(context);
}

TEST(MustacheTemplateTest, RendersTable) {
    const Context context = {{"value", "5"}, {"fwd", "true"}, {"empty", ""}, {"sym", "<&>"}};
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"plain text", "plain text"},
        {"Seek {{value}} s", "Seek 5 s"},
        {"{{ value }}", "5"},
        {"{{{sym}}} {{&sym}} {{sym}}", "<&> <&> <&>"},
        {"{{missing}}!", "!"},
        {"{{#fwd}}forward{{/fwd}}{{^fwd}}back{{/fwd}}", "forward"},
        {"{{#bwd}}back{{/bwd}}{{^bwd}}not back{{/bwd}}", "not back"},
        {"{{#empty}}shown{{/empty}}{{^empty}}hidden{{/empty}}", "hidden"},
        {"{{#fwd}}a{{#value}}{{value}}{{/value}}b{{/fwd}}", "a5b"},
        {"x{{! a note }}y", "xy"},
        {"{ single } braces", "{ single } braces"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render(c.text, context), std::optional<std::string>(c.expected)) << c.text;
    }
}

TEST(MustacheTemplateTest, RefusesMalformedTemplates) {
    for (const char* text : {"{{value", "{{#a}}open", "{{#a}}x{{/b}}", "{{/a}}", "{{}}",
                             "{{> partial}}", "{{=<% %>=}}", "{{{value}}", "{{#}}x{{/}}"}) {
        EXPECT_FALSE(MustacheTemplate::compile(text).has_value()) << text;
    }
}

TEST(MustacheTemplateTest, CompiledTemplateIsReusable) {
    auto compiled = MustacheTemplate::compile("{{a}}-{{b}}");
    ASSERT_TRUE(compiled);
    auto copy = *compiled;
    EXPECT_EQ(compiled->render({{"a", "1"}, {"b", "2"}}), "1-2");
    EXPECT_EQ(copy.render({{"a", "x"}}), "x-");
}

}  // namespace
}  // namespace mirl::platform::mustache
