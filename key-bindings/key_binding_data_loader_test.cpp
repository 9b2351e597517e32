/*
 * Checks the editor's command tree as criteria, the form in which the editor receives it. Small
 * helpers walk the tree by command word, while the main commands are reached by fixed index: 2 is
 * seek, 7 set, 8 cycle, 9 cycle-values, 10 add and 11 multiply. Most tests load with an empty
 * string table, so that displayed names fall back to the command words and the results do not
 * depend on a language. The last test uses the application's own table.
 */
#include "key-bindings/key_binding_data_loader.h"

#include <gtest/gtest.h>

#include "foundation/notification_center.h"
#include "foundation/notification_names.h"
#include "key-bindings/window_commands.h"

namespace mirl {
namespace {

// Separators and fields get markers of their own, since a separator and an untouched field both
// have an empty command word and could not be told apart.
std::vector<std::string> childNames(const Criterion& criterion) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < criterion.childrenCount(); ++i) {
        const auto& child = criterion.child(i);
        names.push_back(child->displayKind() == Criterion::DisplayKind::separator ? "---"
                        : child->displayKind() == Criterion::DisplayKind::textField
                            ? "[field]"
                            : child->playbackCommandValue());
    }
    return names;
}

// Returns the first match and throws when there is none, so a wrong name fails the test instead of
// giving a null to follow. The reference is valid as long as the criteria tree is. An empty name
// finds an untouched text field.
const Criterion& childNamed(const Criterion& parent, const std::string& name) {
    for (std::size_t i = 0; i < parent.childrenCount(); ++i) {
        if (parent.child(i)->playbackCommandValue() == name) return *parent.child(i);
    }
    throw std::runtime_error("no child " + name);
}

// Gives null for a missing command, because some tests expect absence. Separators are passed over,
// as their empty word is not a command.
template <typename Criteria>
const Criterion* topLevelNamed(const Criteria& criteria, std::string_view name) {
    for (const auto& criterion : criteria) {
        if (criterion->displayKind() != Criterion::DisplayKind::separator &&
            criterion->playbackCommandValue() == name)
            return criterion.get();
    }
    return nullptr;
}

// Checked row by row against the window commands' table, so a new command
// changes nothing here.
TEST(KeyBindingDataLoaderTest, TopLevelCriteria) {
    auto criteria = KeyBindingDataLoader::load(StringTable{});
    for (const auto& criterion : criteria) {
        const bool separator = dynamic_cast<SeparatorCriterion*>(criterion.get()) != nullptr;
        EXPECT_TRUE(separator || dynamic_cast<TextCriterion*>(criterion.get()));
        if (separator) continue;
        // Checks the flag in both directions: a word from the window commands' table must carry
        // it, and any other word must not.
        const WindowCommand* command = findWindowCommand(criterion->playbackCommandValue());
        EXPECT_EQ(criterion->isMirlCommand, command != nullptr)
            << criterion->playbackCommandValue();
    }
    // The reverse of the loop above: a command that is not offered must be missing from the tree,
    // which the walk over the criteria alone would not notice.
    for (const WindowCommand& command : windowCommands()) {
        SCOPED_TRACE(std::string(command.word));
        const Criterion* criterion = topLevelNamed(criteria, command.word);
        EXPECT_EQ(criterion != nullptr, command.offeredInEditor);
        if (criterion) {
            EXPECT_TRUE(criterion->isMirlCommand);
        }
    }
    for (const char* command :
         {"ignore", "seek", "frame-step", "frame-back-step", "ab-loop", "set", "cycle",
          "cycle-values", "add", "multiply", "write-watch-later-config", "stop", "quit"}) {
        const Criterion* criterion = topLevelNamed(criteria, command);
        ASSERT_TRUE(criterion) << command;
        EXPECT_FALSE(criterion->isMirlCommand) << command;
    }
    // With no entry in the table, the command word itself is displayed.
    EXPECT_EQ(criteria[2]->displayValue(), "seek");
    EXPECT_EQ(criteria.back()->playbackCommandValue(), "quit");
}

TEST(KeyBindingDataLoaderTest, NamesComeFromTheTable) {
    // The keys differ by kind: "cmd." for player commands, "mirl." for window commands, "opt." for
    // properties and no prefix for a choice such as "forward". The "cmd.open-file" entry is a
    // decoy that must not be picked up.
    const StringTable l10n = {{"cmd.seek", "Seek"},
                              {"mirl.open-file", "Open File"},
                              {"opt.volume", "Volume"},
                              {"forward", "Forward"},
                              {"cmd.open-file", "unused"}};
    auto criteria = KeyBindingDataLoader::load(l10n);
    EXPECT_EQ(criteria[2]->displayValue(), "Seek");
    EXPECT_EQ(criteria[2]->playbackCommandValue(), "seek");
    EXPECT_EQ(topLevelNamed(criteria, "open-file")->displayValue(), "Open File");
    EXPECT_EQ(childNamed(*criteria[2], "forward").displayValue(), "Forward");
    EXPECT_EQ(childNamed(*criteria[10], "volume").displayValue(), "Volume");
    // "speed" has no entry here, so a partly filled table still gives a usable name.
    EXPECT_EQ(childNamed(*criteria[10], "speed").displayValue(), "speed");
    // The empty name reaches the value field under "forward", which carries the four relative
    // modes.
    EXPECT_EQ(childNamed(childNamed(*criteria[2], "forward"), "").childrenCount(), 4u);
}

TEST(KeyBindingDataLoaderTest, PropertySubtrees) {
    auto criteria = KeyBindingDataLoader::load(StringTable{});
    const Criterion& set = *criteria[7];
    const Criterion& mute = childNamed(set, "mute");
    ASSERT_EQ(mute.childrenCount(), 1u);
    EXPECT_TRUE(mute.child(0)->isPlaceholder);
    EXPECT_EQ(childNames(*mute.child(0)), (std::vector<std::string>{"yes", "no"}));
    const Criterion& speed = childNamed(set, "speed");
    EXPECT_EQ(childNames(*speed.child(0)), (std::vector<std::string>{"[field]"}));
    // All 20 table rows: 15 properties and 5 separators.
    EXPECT_EQ(set.childrenCount(), 20u);

    // Without the five flags 15 rows remain. The group of fullscreen and ontop is then empty,
    // which leaves two separators side by side at the end.
    EXPECT_EQ(childNames(*criteria[9]),
              (std::vector<std::string>{"speed", "---", "video", "video-aspect-override", "---",
                                        "audio", "volume", "audio-delay", "---", "sub", "sub-delay",
                                        "sub-pos", "sub-scale", "---", "---"}));
    // The 20 rows less "video-aspect-override", the one text property.
    EXPECT_EQ(childNames(*criteria[8]).size(), 19u);
    EXPECT_EQ(childNames(childNamed(*criteria[10], "volume")),
              (std::vector<std::string>{"add", "minus"}));
    EXPECT_EQ(childNames(*childNamed(*criteria[11], "speed").child(0)),
              (std::vector<std::string>{"[field]"}));
    EXPECT_TRUE(childNamed(*criteria[11], "speed").child(0)->isPlaceholder);
}

// Pins the order of the modes as well as their presence, since the first one in menu order is what
// a path search prefers: "seek 5" reads back as relative.
TEST(KeyBindingDataLoaderTest, SeekSubtree) {
    auto criteria = KeyBindingDataLoader::load(StringTable{});
    const Criterion& seek = *criteria[2];
    EXPECT_EQ(childNames(seek), (std::vector<std::string>{"forward", "backward", "seek-to"}));
    const Criterion& backwardValue = *childNamed(seek, "backward").child(0);
    EXPECT_EQ(childNames(backwardValue),
              (std::vector<std::string>{"relative", "relative-percent", "relative+exact",
                                        "relative-percent+exact"}));
    EXPECT_EQ(childNames(*childNamed(seek, "seek-to").child(0)),
              (std::vector<std::string>{"absolute", "absolute-percent", "absolute+keyframe",
                                        "absolute-percent+keyframe"}));
}

// A shared criterion would carry text typed in one editor row over to another, so two loads must
// give different objects.
TEST(KeyBindingDataLoaderTest, EachLoadBuildsFreshCriteria) {
    auto first = KeyBindingDataLoader::load(StringTable{});
    auto second = KeyBindingDataLoader::load(StringTable{});
    EXPECT_NE(first[2].get(), second[2].get());
}

TEST(KeyBindingDataLoaderTest, TypingIntoAValueFieldAnnouncesEveryChange) {
    int changes = 0;
    // The observer has to be registered before the first `setText`, or that change would be missed
    // by the count.
    auto token = NotificationObserverToken::observe(
        NotificationCenter::defaultCenter(), notification_names::mirlKeyBindingInputChanged(),
        [&](const Notification&) { ++changes; });
    auto criteria = KeyBindingDataLoader::load(StringTable{});
    const Criterion& volume = childNamed(*criteria[10], "volume");
    auto field =
        std::dynamic_pointer_cast<TextFieldCriterion>(childNamed(volume, "minus").child(0));
    ASSERT_TRUE(field);
    field->setText("5");
    field->setText("50");
    // The count is read straight after the calls, so the announcement must reach observers before
    // `setText` returns. Two changes give two announcements, and the field keeps the last text.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(field->playbackCommandValue(), "50");
}

// Loads without a table argument, so it also shows that the built-in table is found and has
// entries under the "cmd." and "opt." keys.
TEST(KeyBindingDataLoaderTest, BuiltInTablesNameTheTree) {
    auto criteria = KeyBindingDataLoader::load();
    EXPECT_EQ(criteria[2]->displayValue(), "Seek");
    EXPECT_EQ(childNamed(*criteria[7], "volume").displayValue(), "Volume");
}

}  // namespace
}  // namespace mirl
