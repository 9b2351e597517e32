/*
 * Tests the reading and writing of bindings, the setters, the display forms and the table of
 * window commands. KeyMappingFileTest writes each input to a scratch directory, parses it and
 * compares both the bindings and the warnings logged on the way. KeyMappingDisplayTest puts its
 * own settings store in place, because the display forms depend on a preference. The plain TEST
 * cases need neither a file nor a store. Two of the WindowCommandsTest cases loop over the whole
 * table, so they cover a new row without being edited.
 */
#include "key-bindings/key_mapping.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <vector>

#include "foundation/notification_center.h"
#include "foundation/notification_names.h"
#include "foundation/testing/log_capture.h"
#include "key-bindings/key_binding_resources.h"
#include "key-bindings/window_commands.h"
#include "platform/defaults/user_defaults.h"
#include "preferences/preference.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;

// Gives each test a directory and a log capture of its own, so that files and warnings from one
// test do not reach the next.
class KeyMappingFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random suffix keeps test processes that run at the same time out of each other's
        // files.
        dir_ = fs::temp_directory_path() /
               ("mirl-keymapping-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        log_ = std::make_unique<testing::LogCapture>();
    }
    void TearDown() override {
        log_.reset();
        fs::remove_all(dir_);
    }

    std::string write(const std::string& content, const std::string& name = "input.conf") {
        fs::path path = dir_ / name;
        // Binary mode stores the bytes as given, which the CRLF and byte order mark tests rely on.
        // The stream is a temporary, so the file is flushed and closed before the path is
        // returned. A second call with the same name replaces the content.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    std::vector<KeyMapping> read(const std::string& content) {
        auto mappings = KeyMapping::parseInputConf(write(content));
        EXPECT_TRUE(mappings.has_value());
        // A failed parse has already been reported by the line above; the empty list lets the
        // caller go on to its own size check instead of reading a missing value.
        return mappings.value_or(std::vector<KeyMapping>{});
    }

    std::vector<std::string> warnings() const { return log_->messages('w'); }

    fs::path dir_;
    std::unique_ptr<testing::LogCapture> log_;
};

TEST_F(KeyMappingFileTest, ReadsLineTable) {
    struct Case {
        const char* line;
        const char* key;
        const char* rawAction;
        bool mirl;
        std::optional<std::string> comment;
    } cases[] = {
        {"#@mirl Ctrl+o open-file", "Ctrl+o", "open-file", true, std::nullopt},
        {"a seek 5   # forward", "a", "seek 5", false, " forward"},
        {"#@mirlX y z", "X", "y z", true, std::nullopt},
        {"k\tseek\t\t10", "k", "seek\t\t10", false, std::nullopt},
        {"   SPACE   cycle pause   ", "SPACE", "cycle pause", false, std::nullopt},
        {"x cycle pause #", "x", "cycle pause", false, ""},
        {"Ctrl+a {default} seek 5 #a#b", "Ctrl+a", "{default} seek 5", false, "a#b"},
        {"\u3000m\u00A0cycle mute", "m\u00A0cycle", "mute", false, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<KeyMapping> mappings = read(std::string(c.line) + "\n");
        // An ASSERT, because the checks below index the first element.
        ASSERT_EQ(mappings.size(), 1u) << c.line;
        EXPECT_EQ(mappings[0].rawKey(), c.key) << c.line;
        EXPECT_EQ(mappings[0].rawAction(), c.rawAction) << c.line;
        EXPECT_EQ(mappings[0].isMirlCommand(), c.mirl) << c.line;
        EXPECT_EQ(mappings[0].comment(), c.comment) << c.line;
    }
    // The capture spans the whole loop, so a warning from any row fails here.
    EXPECT_TRUE(warnings().empty());
}

TEST_F(KeyMappingFileTest, SkipsBlankCommentAndCorruptedLines) {
    std::vector<KeyMapping> mappings =
        read("# just a note\n#\n \t \n\nlonely\n#@mirl\nb cycle pause\na # only comment\n");
    ASSERT_EQ(mappings.size(), 1u);
    EXPECT_EQ(mappings[0].rawKey(), "b");
    // Three lines warn, in file order: a key without an action, a mark with nothing after it, and
    // a key followed directly by a comment. The message quotes what is left once mark and comment
    // are cut off, so the second ends empty and the third keeps the space after "a". Blank lines
    // and plain comments stay silent.
    EXPECT_EQ(warnings(), (std::vector<std::string>{
                              "Skipped corrupted line in input configuration: lonely",
                              "Skipped corrupted line in input configuration: ",
                              "Skipped corrupted line in input configuration: a ",
                          }));
}

TEST_F(KeyMappingFileTest, KeepsOrderAndDuplicatesAndNormalizesKeys) {
    std::vector<KeyMapping> mappings = read("ctrl+esc quit\nx stop\nctrl+esc stop\n");
    // The two ctrl+esc lines stay separate entries, at 0 and 2; the reader neither merges them nor
    // lets the later one win.
    ASSERT_EQ(mappings.size(), 3u);
    EXPECT_EQ(mappings[0].rawKey(), "ctrl+esc");
    // The canonical form is kept beside the raw key, which still has the spelling of the file.
    EXPECT_EQ(mappings[0].normalizedPlaybackKey(), "Ctrl+ESC");
    EXPECT_EQ(mappings[2].action(), (std::vector<std::string>{"stop"}));
}

TEST_F(KeyMappingFileTest, MissingFileGivesNone) {
    EXPECT_FALSE(KeyMapping::parseInputConf((dir_ / "absent.conf").string()).has_value());
    // A path that exists but is a directory gives none as well, not an empty list.
    EXPECT_FALSE(KeyMapping::parseInputConf(dir_.string()).has_value());
    // Opens, but reading fails at once: not taken for an empty configuration.
    EXPECT_FALSE(KeyMapping::parseInputConf("/proc/self/mem").has_value());
}

// No line feed closes the last line, so the reader has to hand on what is left when the file ends;
// otherwise "b quit" would be lost.
TEST_F(KeyMappingFileTest, LastLineWithoutLineFeedIsRead) {
    std::vector<KeyMapping> mappings = read("a stop\nb quit");
    ASSERT_EQ(mappings.size(), 2u);
    EXPECT_EQ(mappings[1].rawAction(), "quit");
}

// A carriage return left on the line would turn the argument into "5\r", lengthen the comment to "
// note\r" and make the final empty line count as a corrupted one.
TEST_F(KeyMappingFileTest, CrLfLineEndsReadLikeLf) {
    std::vector<KeyMapping> mappings =
        read("# header\r\na seek 5\r\nb cycle pause   # note\r\n\r\n");
    ASSERT_EQ(mappings.size(), 2u);
    EXPECT_EQ(mappings[0].action(), (std::vector<std::string>{"seek", "5"}));
    EXPECT_EQ(mappings[1].comment(), std::optional<std::string>(" note"));
    EXPECT_TRUE(warnings().empty());
}

TEST_F(KeyMappingFileTest, ByteOrderMarkBeforeTheFirstKeyIsNotPartOfIt) {
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows it, and the "a" of the key is one.
    std::vector<KeyMapping> mappings = read(
        "\xEF\xBB\xBF"
        "a seek 5\r\nb stop\r\n");
    ASSERT_EQ(mappings.size(), 2u);
    EXPECT_EQ(mappings[0].rawKey(), "a");
    EXPECT_EQ(mappings[1].rawKey(), "b");
    EXPECT_TRUE(warnings().empty());
}

TEST_F(KeyMappingFileTest, UndecodableLineIsSkippedAndReadingGoesOn) {
    std::vector<KeyMapping> mappings = read("a stop\nb seek \xff\xfe 5\nc quit\n");
    ASSERT_EQ(mappings.size(), 2u);
    EXPECT_EQ(mappings[0].rawKey(), "a");
    EXPECT_EQ(mappings[1].rawKey(), "c");
    // The bytes 0xFF and 0xFE can never occur in UTF-8, so each is shown as one U+FFFD in the
    // message.
    EXPECT_EQ(warnings(),
              std::vector<std::string>{
                  "Skipped corrupted line in input configuration: b seek \uFFFD\uFFFD 5"});
}

// Each ill-formed sequence costs only its own line, wherever the line sits:
// first, last without a line feed, or straddling the reader's 4096-byte
// chunks.
TEST_F(KeyMappingFileTest, EveryKindOfIllFormedLineIsSkippedAlone) {
    // Each row breaks UTF-8 in another way. 0xC0 0xAF would decode to '/', which has a one-byte
    // form; 0xED 0xA0 0x80 would be the surrogate U+D800; 0xF4 0x90 0x80 0x80 would be U+110000,
    // one past the last code point. In the last row the lead byte 0xC3 waits for a continuation
    // byte and meets the line end, which it must not swallow.
    struct Case {
        std::string name;
        std::string bad;
    } cases[] = {
        {"stray continuation byte", "b seek \x80 5"},
        {"truncated sequence at the line end", "b seek 5 \xe2\x82"},
        {"overlong slash", "b seek \xc0\xaf"},
        {"encoded surrogate", "b seek \xed\xa0\x80"},
        {"beyond U+10FFFF", "b seek \xf4\x90\x80\x80"},
        {"lone lead byte before CR", "b seek \xc3\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string padding(4090, ' ');
        struct Layout {
            std::string content;
            std::vector<std::string> keys;
        } layouts[] = {
            {c.bad + "\na stop\nc quit\n", {"a", "c"}},
            {"a stop\nc quit\n" + c.bad, {"a", "c"}},
            {"a stop" + padding + "\n" + c.bad + "\nc quit\n", {"a", "c"}},
        };
        for (const Layout& layout : layouts) {
            // Every layout needs a fresh capture, or the count of one warning below would include
            // those of earlier layouts. The reset comes first so that the old capture is gone
            // before the new one is constructed; a plain assignment would have both alive for a
            // moment.
            log_.reset();
            log_ = std::make_unique<testing::LogCapture>();
            std::vector<std::string> keys;
            for (const KeyMapping& mapping : read(layout.content)) keys.push_back(mapping.rawKey());
            EXPECT_EQ(keys, layout.keys);
            const auto warned = warnings();
            ASSERT_EQ(warned.size(), 1u);
            // Just the start is compared, since the text after the key differs with the kind of
            // bad sequence.
            EXPECT_TRUE(warned[0].starts_with("Skipped corrupted line in input configuration: b "))
                << warned[0];
        }
    }
}

TEST_F(KeyMappingFileTest, LongFileAcrossManyChunks) {
    std::string content;
    // The lines are 10 to 16 bytes long and add up to 29780 bytes, more than seven chunks of 4096,
    // so chunk edges fall inside lines. A line lost or cut in two there would change the count
    // checked below.
    for (int i = 0; i < 2000; ++i)
        content += "k" + std::to_string(i) + " seek " + std::to_string(i) + "\n";
    std::vector<KeyMapping> mappings = read(content);
    ASSERT_EQ(mappings.size(), 2000u);
    EXPECT_EQ(mappings[1999].rawKey(), "k1999");
}

TEST_F(KeyMappingFileTest, WrittenFileReadsBackTheSameBindings) {
    // The entries hold what a round trip could lose: a command mark, tabs inside an action, an
    // empty comment, a section, and a comment that itself contains '#'.
    std::vector<KeyMapping> original = {
        KeyMapping("a", "seek 5", false, " forward"),
        KeyMapping("Ctrl+o", "open-file", true, std::nullopt),
        KeyMapping("k", "seek\t\t10", false, std::nullopt),
        KeyMapping("x", "cycle pause", false, ""),
        KeyMapping("SHARP", "{video} cycle   pause", false, "x # y"),
    };
    std::string text = KeyMapping::generateInputConf(original);
    auto again = KeyMapping::parseInputConf(write(text));
    ASSERT_TRUE(again);
    ASSERT_EQ(again->size(), original.size());
    for (std::size_t i = 0; i < original.size(); ++i) {
        EXPECT_EQ((*again)[i].rawKey(), original[i].rawKey());
        EXPECT_EQ((*again)[i].isMirlCommand(), original[i].isMirlCommand());
        // The words are compared rather than the raw action, because the writer puts single spaces
        // between them: "seek\t\t10" comes back as "seek 10".
        EXPECT_EQ((*again)[i].action(), original[i].action());
        if (i != 3) {
            EXPECT_EQ((*again)[i].comment(), original[i].comment()) << i;
        }
        // Equal lines here mean that writing the file a second time would give the same text.
        EXPECT_EQ((*again)[i].confFileFormat(), original[i].confFileFormat());
        EXPECT_EQ((*again)[i].confFileProblem(), std::nullopt);
    }
    // An empty comment is not written, so it reads back as none.
    EXPECT_EQ((*again)[3].comment(), std::nullopt);
}

TEST(KeyMappingTest, WriterForm) {
    // The heading and its blank line are written even when there are no bindings.
    EXPECT_EQ(KeyMapping::generateInputConf({}), "# Generated by Mirl\n\n");
    // The writer puts three spaces and '#' before a comment; the space after '#' belongs to the
    // comment text itself.
    EXPECT_EQ(
        KeyMapping::generateInputConf({KeyMapping("a", "seek 5", false, " forward"),
                                       KeyMapping("Ctrl+o", "open-file", true, std::nullopt)}),
        "# Generated by Mirl\n\na seek 5   # forward\n#@mirl Ctrl+o open-file\n");
    EXPECT_EQ(KeyMapping("k", "seek\t\t10", false, std::nullopt).confFileFormat(), "k seek 10");
    EXPECT_EQ(KeyMapping("x", "stop", false, "").confFileFormat(), "x stop");
}

TEST(KeyMappingTest, RawActionAssignment) {
    KeyMapping mapping("a", "seek 5", false, std::nullopt);
    // The mark and the white space after it are taken off the text and kept as the flag;
    // readableAction puts the mark back with one space.
    mapping.setRawAction("@mirl   bigger-window");
    EXPECT_TRUE(mapping.isMirlCommand());
    EXPECT_EQ(mapping.rawAction(), "bigger-window");
    EXPECT_EQ(mapping.action(), std::vector<std::string>{"bigger-window"});
    EXPECT_EQ(mapping.readableAction(), "@mirl bigger-window");

    // An action without the mark clears the flag again. The leading space survives in rawAction
    // but not in the words, nor in the readable form built from them.
    mapping.setRawAction(" seek 5");
    EXPECT_FALSE(mapping.isMirlCommand());
    EXPECT_EQ(mapping.rawAction(), " seek 5");
    EXPECT_EQ(mapping.action(), (std::vector<std::string>{"seek", "5"}));
    EXPECT_EQ(mapping.readableAction(), "seek 5");

    // As in a file, the mark may touch the command word.
    mapping.setRawAction("@mirlopen-file");
    EXPECT_TRUE(mapping.isMirlCommand());
    EXPECT_EQ(mapping.rawAction(), "open-file");
}

TEST(KeyMappingTest, RawKeyAssignmentRenormalizes) {
    KeyMapping mapping("a", "stop", false, std::nullopt);
    // The canonical form puts Ctrl before Meta whatever order was typed, and follows each new raw
    // key.
    mapping.setRawKey("meta+ctrl+x");
    EXPECT_EQ(mapping.rawKey(), "meta+ctrl+x");
    EXPECT_EQ(mapping.normalizedPlaybackKey(), "Ctrl+Meta+x");
}

TEST(KeyMappingTest, Sections) {
    // A section has to open the action and be closed, with no space inside the braces. Text may
    // touch the closing brace, as in "{video}x", but "{default}" with nothing after it has no
    // section. "{}" has one with an empty name, so a caller must tell "" from none.
    struct Case {
        const char* action;
        std::optional<std::string> section;
    } cases[] = {
        {"{default} seek 5", "default"},   {"{video}x cycle pause", "video"},
        {"{default}", std::nullopt},       {"x{a} b", std::nullopt},
        {"{ video } cycle", std::nullopt}, {"{} stop", ""},
        {"{open stop", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyMapping("a", c.action, false, std::nullopt).section(), c.section) << c.action;
    }
}

TEST(KeyMappingTest, Description) {
    // The description shows the joined words, so the two spaces in "seek  5" print as one.
    EXPECT_EQ(KeyMapping("a", "seek  5", false, std::nullopt).description(),
              "KeyMapping(\"a\"->\"seek 5\" mirl=false)");
    EXPECT_EQ(KeyMapping("Ctrl+o", "open-file", true, std::nullopt).description(),
              "KeyMapping(\"Ctrl+o\"->\"open-file\" mirl=true)");
}

TEST(KeyMappingTest, FileProblems) {
    // Refused are bindings whose line would not read back as the same binding. A '#' in key or
    // action would begin a comment, hence the spelling SHARP; "a b" would end the key at the
    // space; a line break would cut the line in two; the byte 0xFF would make the whole line
    // undecodable.
    struct Case {
        const char* key;
        const char* action;
        std::optional<std::string> comment;
        bool refused;
    } cases[] = {
        {"a", "seek 5", " note", false},        {"Ctrl+SHARP", "stop", std::nullopt, false},
        {"Ctrl+#", "stop", std::nullopt, true}, {"a b", "stop", std::nullopt, true},
        {"", "stop", std::nullopt, true},       {"a", "", std::nullopt, true},
        {"a", "   ", std::nullopt, true},       {"a", "show-text #1", std::nullopt, true},
        {"a", "seek 5\r", std::nullopt, true},  {"a", "stop", "two\nlines", true},
        {"a", "seek \xff", std::nullopt, true},
    };
    for (const Case& c : cases) {
        KeyMapping mapping(c.key, c.action, false, c.comment);
        EXPECT_EQ(mapping.confFileProblem().has_value(), c.refused) << c.key << " / " << c.action;
    }
}

class KeyMappingDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store_ = std::make_shared<platform::defaults::UserDefaults>(std::nullopt);
        // The swap comes before registerDefaults, so that the defaults are registered while the
        // test's store is the standard one.
        platform::defaults::UserDefaults::replaceStandardForTesting(store_);
        Preference::registerDefaults();
    }
    void TearDown() override {
        platform::defaults::UserDefaults::replaceStandardForTesting(nullptr);
    }
    static void showRaw(bool raw) {
        Preference::set(platform::defaults::Value(raw),
                        Preference::Key::displayKeyBindingRawValues);
    }
    std::shared_ptr<platform::defaults::UserDefaults> store_;
};

TEST_F(KeyMappingDisplayTest, ReadableOrRawForms) {
    KeyMapping symbol("meta+a", "no-osd cycle pause", false, std::nullopt);
    KeyMapping noShortcut("Meta+F13", "open-file", true, std::nullopt);
    // The readable key is named from the canonical key string.
    const auto named = [](const std::string& key) { return "<" + key + ">"; };
    EXPECT_EQ(symbol.keyForDisplay(named), "<Meta+a>");
    EXPECT_EQ(symbol.actionForDisplay(), "Toggle Pause");
    // The same objects change form once the preference is set, so the display text is worked out
    // on each call and not fixed at construction. In raw form the naming function has no effect.
    showRaw(true);
    EXPECT_EQ(symbol.keyForDisplay(named), "meta+a");
    EXPECT_EQ(symbol.actionForDisplay(), "no-osd cycle pause");
    // The raw form of a command carries the mark, although rawAction holds the bare word.
    EXPECT_EQ(noShortcut.actionForDisplay(), "@mirl open-file");
}

TEST_F(KeyMappingDisplayTest, EditsInPlaceAnnounceTheChange) {
    int changes = 0;
    auto token = NotificationObserverToken::observe(NotificationCenter::defaultCenter(),
                                                    notification_names::mirlKeyBindingChanged(),
                                                    [&](const Notification&) { ++changes; });
    KeyMapping mapping("a", "stop", false, std::nullopt);
    mapping.setKeyForDisplay("ctrl+esc");
    EXPECT_EQ(mapping.normalizedPlaybackKey(), "Ctrl+ESC");
    mapping.setActionForDisplay("@mirl open-url");
    EXPECT_TRUE(mapping.isMirlCommand());
    EXPECT_EQ(mapping.rawAction(), "open-url");
    mapping.setActionForDisplay("");
    EXPECT_TRUE(mapping.action().empty());
    // Three edits make three notifications, the one that empties the action included, and they
    // have arrived by now without an event loop having run.
    EXPECT_EQ(changes, 3);
}

TEST(WindowCommandsTest, WordsAreFoundExactly) {
    // An ASSERT, because the next line reads through the pointer.
    ASSERT_NE(findWindowCommand("open-file"), nullptr);
    EXPECT_EQ(findWindowCommand("open-file")->word, "open-file");
    EXPECT_EQ(findWindowCommand("toggle-live-captions")->word, "toggle-live-captions");
    EXPECT_EQ(findWindowCommand("Open-File"), nullptr);
    EXPECT_EQ(findWindowCommand("open-file "), nullptr);
    EXPECT_EQ(findWindowCommand(""), nullptr);
    EXPECT_FALSE(windowCommands().empty());
    std::set<std::string_view> words, items;
    for (const WindowCommand& command : windowCommands()) {
        // Addresses are compared, so the search must return the table's own row and not a copy. If
        // two rows shared a word, at least one of them would fail here.
        EXPECT_EQ(findWindowCommand(command.word), &command);
        EXPECT_TRUE(words.insert(command.word).second) << command.word;
        EXPECT_FALSE(command.label.empty()) << command.word;
        // A default key and the block it is listed in come together or not at all.
        EXPECT_EQ(command.defaultKey.empty(), command.defaultBlock.empty()) << command.word;
        if (!command.menuItem.empty()) {
            EXPECT_TRUE(items.insert(command.menuItem).second) << command.menuItem;
        }
    }
    EXPECT_TRUE(words.count("show-current-file-in-finder"));
}

// Each default binding is listed once, inside the block its row names.
TEST(WindowCommandsTest, TheBuiltInConfigurationListsEachDefaultInItsBlock) {
    const std::string conf(key_binding_resources::defaultInputConf());
    for (const WindowCommand& command : windowCommands()) {
        if (command.defaultKey.empty()) continue;
        // The line feeds on both sides make this match a whole line, never part of a longer one.
        const std::string line =
            "\n#@mirl " + std::string(command.defaultKey) + " " + std::string(command.word) + "\n";
        const std::size_t at = conf.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        // Starting one character further on keeps the search from finding the same line again.
        EXPECT_EQ(conf.find(line, at + 1), std::string::npos) << line;
        // Searching backwards from the binding gives the nearest heading of that name above it.
        const std::size_t heading =
            conf.rfind("\n# " + std::string(command.defaultBlock) + "\n", at);
        ASSERT_NE(heading, std::string::npos) << line;
        // A blank line closes a block. If heading and binding see the same next blank line, none
        // lies between them; in a last block without one, both searches give npos and still agree.
        EXPECT_EQ(conf.find("\n\n", heading), conf.find("\n\n", at)) << line;
    }
}

TEST(WindowCommandsTest, BindingsCloseTheirBlockWhereverItEnds) {
    struct Case {
        std::string conf;
        std::string expected;
    };
    // The expected texts spell out the bindings in table order, so a new default in the Files or
    // Subtitles block has to be added here too. A missing final line break is supplied before the
    // first added line, and the "# Other" block stays as it was.
    const std::vector<Case> cases = {
        // The last block, without a final line break.
        {"# Files\nCtrl+q quit",
         "# Files\nCtrl+q quit\n#@mirl Ctrl+o open-file\n#@mirl Ctrl+Shift+o open-url\n"
         "#@mirl Ctrl+r show-current-file-in-finder\n#@mirl Ctrl+DEL delete-current-file\n"
         "#@mirl Ctrl+Shift+DEL delete-current-file-hard\n"},
        // A block closed by a blank line, and one no row names.
        {"# Subtitles\nAlt+s cycle sub-visibility\n\n# Other\nx stop\n",
         "# Subtitles\nAlt+s cycle sub-visibility\n#@mirl Ctrl+Alt+c toggle-live-captions\n\n"
         "# Other\nx stop\n"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(withWindowCommandBindings(c.conf), c.expected) << c.conf;
}

}  // namespace
}  // namespace mirl
