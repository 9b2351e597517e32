#include "key-bindings/key_binding_translator.h"

#include <gtest/gtest.h>

#include "key-bindings/key_mapping.h"

namespace mirl {
namespace {

std::shared_ptr<Criterion> text(const std::string& name, bool placeholder = false,
                                bool mirl = false) {
    auto criterion = std::make_shared<TextCriterion>(name, name);
    criterion->isPlaceholder = placeholder;
    criterion->isMirlCommand = mirl;
    return criterion;
}

std::shared_ptr<Criterion> field(const std::string& value) {
    auto criterion = std::make_shared<TextFieldCriterion>();
    criterion->setText(value);
    return criterion;
}

std::string describe(const std::vector<std::string>& action, const StringTable& l10n,
                     const StringTable& formats, bool mirl = false) {
    return KeyBindingTranslator::readableCommand(action, mirl, l10n, formats);
}

TEST(KeyBindingTranslatorTest, FallbackTexts) {
    EXPECT_EQ(describe({"no-osd", "seek", "5"}, {}, {}), "seek 5");
    EXPECT_EQ(describe({"cycle", "pause"}, {{"cmd.cycle", "Toggle"}}, {}), "Toggle pause");
    EXPECT_EQ(describe({"open-file"}, {}, {}, true), "open-file");
    EXPECT_EQ(describe({"open-file"}, {{"cmd.open-file", "Open"}}, {}, true), "Open");
    EXPECT_EQ(describe({"open-file"}, {{"mirl.open-file", "Open a file"}}, {}, true),
              "Open a file");
    EXPECT_EQ(describe({"raw", "repeatable"}, {}, {}), "");
    // A template that does not compile falls back too.
    EXPECT_EQ(describe({"stop"}, {{"read.stop", "{{#a}}"}}, {{"stop", "command"}}), "stop");
    // Without a format the template is not used.
    EXPECT_EQ(describe({"stop"}, {{"read.stop", "Stop"}}, {}), "stop");
}

TEST(KeyBindingTranslatorTest, FormatTokens) {
    const StringTable formats = {
        {"set", "command property value"},
        {"cycle", "command property up:up|down"},
        {"show-text", "command text... duration#-1"},
        {"frame-step", "command rest..."},
        {"screenshot", "command flags:subtitles|video|window"},
    };
    const StringTable l10n = {
        {"read.set", "Set {{property}} to {{value}}"},
        {"read.cycle",
         "Cycle {{property}}{{#up_down}} backwards{{/up_down}}{{#up_up}} ({{up}}){{/up_up}}"},
        {"read.show-text", "Show \"{{text}}\" for {{duration}}"},
        {"read.frame-step", "Step[{{rest}}]"},
        {"read.screenshot", "Shot{{#flags_subtitles}} with subtitles{{/flags_subtitles}}"},
        {"opt.volume", "Volume"},
        {"yes", "on"},
    };
    EXPECT_EQ(describe({"set", "volume", "50"}, l10n, formats), "Set Volume to 50");
    EXPECT_EQ(describe({"set", "mute", "yes"}, l10n, formats), "Set mute to on");
    EXPECT_EQ(describe({"set", "mute", "no"}, l10n, formats), "Set mute to ");
    EXPECT_EQ(describe({"cycle", "sub", "down"}, l10n, formats), "Cycle sub backwards");
    // Without the word, the first option is the one marked.
    EXPECT_EQ(describe({"cycle", "sub"}, l10n, formats), "Cycle sub ()");
    EXPECT_EQ(describe({"cycle", "sub", "up"}, l10n, formats), "Cycle sub (up)");
    EXPECT_EQ(describe({"show-text", "hello"}, l10n, formats), "Show \"hello\" for -1");
    EXPECT_EQ(describe({"osd-bar", "show-text", "hello", "2000"}, l10n, formats),
              "Show \"hello 2000\" for 2000");
    EXPECT_EQ(describe({"frame-step"}, l10n, formats), "Step[]");
    EXPECT_EQ(describe({"frame-step", "a", "b"}, l10n, formats), "Step[a b]");
    EXPECT_EQ(describe({"screenshot"}, l10n, formats), "Shot with subtitles");
    EXPECT_EQ(describe({"screenshot", "video"}, l10n, formats), "Shot");
}

TEST(KeyBindingTranslatorTest, AddAndSeekContext) {
    const StringTable formats = {{"add", "command property value"}, {"seek", "command value opt"}};
    const StringTable l10n = {
        {"read.add", "{{property}} {{value}}"},
        {"read.seek",
         "{{#abs}}to {{value}}{{/abs}}{{#fwd}}fwd {{value}}{{/fwd}}{{#bwd}}bwd {{value}}{{/bwd}}"
         "{{#sec}} s{{/sec}}{{#per}} %{{/per}}{{#exact}} exact{{/exact}}{{#kf}} kf{{/kf}}"},
    };
    EXPECT_EQ(describe({"add", "volume", "5"}, l10n, formats), "volume +5");
    EXPECT_EQ(describe({"add", "volume", "-5"}, l10n, formats), "volume -5");
    EXPECT_EQ(describe({"add", "volume", "+5"}, l10n, formats), "volume +5");
    EXPECT_EQ(describe({"seek", "5"}, l10n, formats), "fwd 5 s");
    EXPECT_EQ(describe({"seek", "-5", "relative"}, l10n, formats), "bwd 5 s");
    EXPECT_EQ(describe({"seek", "-5", "absolute-percent"}, l10n, formats), "to -5 %");
    EXPECT_EQ(describe({"seek", "10", "relative+exact"}, l10n, formats), "fwd 10 s exact");
    EXPECT_EQ(describe({"seek", "10", "relative+keyframes"}, l10n, formats), "fwd 10 s kf");
    EXPECT_EQ(describe({"seek", "10", "relative-percent+exact"}, l10n, formats), "fwd 10 % exact");
}

TEST(KeyBindingTranslatorTest, EditorRowsToActionText) {
    using Row = std::vector<std::shared_ptr<Criterion>>;
    struct Case {
        Row row;
        const char* expected;
    } cases[] = {
        {{text("set"), text("pause"), text("to", true), text("yes")}, "set pause yes"},
        {{text("add"), text("volume"), text("minus"), field("5")}, "add volume -5.0"},
        {{text("add"), text("volume"), text("add"), field("x")}, "add volume"},
        {{text("add"), text("volume"), text("add"), field("2.5")}, "add volume 2.5"},
        {{text("seek"), text("forward"), field("5"), text("relative")}, "seek 5.0"},
        {{text("seek"), text("backward"), field("10"), text("relative-percent")},
         "seek -10.0 relative-percent"},
        {{text("seek"), text("seek-to"), field("30"), text("absolute")}, "seek 30.0 absolute"},
        {{text("seek"), text("backward"), field("abc"), text("relative")}, "seek abc"},
        {{text("multiply"), text("speed"), text("by", true), field("1.5")}, "multiply speed 1.5"},
        {{text("cycle-values"), text("speed"), text("in", true), field("1 2")},
         "cycle-values speed 1 2"},
        {{text("video-panel", false, true)}, "@mirl video-panel"},
        {{text("frame-step")}, "frame-step"},
        {{text("seek")}, "seek"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyBindingTranslator::string(c.row), c.expected) << c.expected;
}

TEST(KeyBindingTranslatorTest, NumberTexts) {
    EXPECT_EQ(KeyBindingTranslator::numberText(5), "5.0");
    EXPECT_EQ(KeyBindingTranslator::numberText(-2.5), "-2.5");
    EXPECT_EQ(KeyBindingTranslator::numberText(0.1), "0.1");
    EXPECT_EQ(KeyBindingTranslator::numberText(100000), "100000.0");
    EXPECT_EQ(KeyBindingTranslator::numberText(1e16), "1e+16");
    EXPECT_EQ(KeyBindingTranslator::numberText(0.00001), "1e-05");
}

TEST(KeyBindingTranslatorTest, PrettyCommandOfAMapping) {
    KeyMapping mapping("a", "no-osd cycle pause", false, std::nullopt);
    EXPECT_EQ(mapping.prettyCommand(),
              KeyBindingTranslator::readableCommand({"no-osd", "cycle", "pause"}, false));
}

TEST(KeyBindingTranslatorTest, BuiltInTablesDescribeCommonActions) {
    auto describeBuiltIn = [](std::vector<std::string> action, bool mirl = false) {
        return KeyBindingTranslator::readableCommand(action, mirl);
    };
    EXPECT_EQ(describeBuiltIn({"seek", "-5"}), "Back 5 s");
    EXPECT_EQ(describeBuiltIn({"seek", "30", "absolute-percent"}), "Go to 30%");
    EXPECT_EQ(describeBuiltIn({"seek", "1", "relative+exact"}), "Forward 1 s, exactly");
    EXPECT_EQ(describeBuiltIn({"add", "volume", "5"}), "Volume +5");
    EXPECT_EQ(describeBuiltIn({"set", "fullscreen", "no"}), "Set Full screen to off");
    EXPECT_EQ(describeBuiltIn({"cycle", "pause"}), "Toggle Pause");
    EXPECT_EQ(describeBuiltIn({"frame-step"}), "Next frame");
    EXPECT_EQ(describeBuiltIn({"open-file"}, true), "Open file\u2026");
    EXPECT_EQ(describeBuiltIn({"cycle-values", "video-aspect-override", "16:9", "4:3"}),
              "Cycle Aspect ratio: 16:9 4:3");
}

}  // namespace
}  // namespace mirl
