#include "preferences/legacy_migration.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "preferences/preference.h"
#include "preferences/preferences_test_support.h"

namespace mirl {
namespace {

using Key = Preference::Key;
using Value = Preference::Value;
using preference::MouseClickAction;

// Stands in for the archive reader: a blob whose first byte is 'C' holds
// the colour of the next four bytes (0-255 each).
std::optional<PlaybackColor> fakeDecoder(const Value::Bytes& data) {
    // {'C', 255, 0, 0, 255} gives the components 1, 0, 0, 1, while the single byte {'X'} fails the
    // size check and gives nothing.
    if (data.size() != 5 || data[0] != 'C') return std::nullopt;
    return PlaybackColor{data[1] / 255.0, data[2] / 255.0, data[3] / 255.0, data[4] / 255.0};
}

class LegacyMigrationTest : public PreferencesTest {
  protected:
    void migrate() {
        // Clearing first lets logged() speak for the latest run alone; otherwise a line from an
        // earlier launch could satisfy a check.
        lines.clear();
        LegacyMigration(fakeDecoder).migrateLegacyPreferences();
    }
    bool logged(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Anything at all stored makes the persistent domain exist.
    void storeSomething() { store->set("lastUsed", 1); }
};

TEST_F(LegacyMigrationTest, WithoutAStoredDomainNothingIsExamined) {
    migrate();
    // The comparison covers the full log, so it also shows that the toolbar and click action steps
    // were not reached.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "[mirl][d] Looking for legacy color prefs to migrate",
                         "[mirl][e] Aborting legacy color prefs migration: failed to find prefs "
                         "domain for \"com.quorvant.mirl\"!"}));
    // The aborted run must not create the domain by writing the numbering marker.
    EXPECT_FALSE(store->persistentDomain().has_value());
}

TEST_F(LegacyMigrationTest, AnArchivedColourBecomesAColourStringOnce) {
    store->set("subTextColor", Value::Bytes{'C', 255, 0, 0, 255});
    migrate();
    EXPECT_EQ(Preference::string(Key::subTextColorString), "1.0/0.0/0.0/1.0");
    EXPECT_TRUE(
        logged("[mirl][d] Converted color value from legacy pref subTextColor and stored "
               "in pref subTextColorString"));
    EXPECT_TRUE(logged("[mirl][d] Migrated 1 of 1 legacy color prefs"));
    EXPECT_TRUE(store->storedValue("subTextColor").has_value());  // the legacy key stays

    // The legacy key is still there, but the colour string now exists, so the pair is no longer a
    // candidate.
    migrate();
    EXPECT_TRUE(logged("[mirl][d] No unmigrated legacy color prefs found"));
    EXPECT_EQ(Preference::string(Key::subTextColorString), "1.0/0.0/0.0/1.0");
}

// The launch's own reader: an opaque red archived by the old archiver (the
// layout is described in legacy_color_archive_test.cpp) becomes red, and a
// blob that is no such archive is reported as not converted.
TEST_F(LegacyMigrationTest, TheArchiveReaderConvertsArchivedColours) {
    const Value::Bytes red = {
        0x04, 0x0B, 's',  't',  'r',  'e',  'a',  'm',  't', 'y',  'p',  'e',  'd',  0x81, 0xE8,
        0x03, 0x84, 0x01, '@',  0x84, 0x84, 0x84, 0x07, 'N', 'S',  'C',  'o',  'l',  'o',  'r',
        0x00, 0x84, 0x84, 0x08, 'N',  'S',  'O',  'b',  'j', 'e',  'c',  't',  0x00, 0x85, 0x84,
        0x01, 'c',  0x01, 0x84, 0x04, 'f',  'f',  'f',  'f', 0x01, 0x00, 0x00, 0x01, 0x86};
    store->set("subTextColor", red);
    store->set("subShadowColor", Value::Bytes{'C', 255, 0, 0, 255});
    // migrate() is bypassed here, so the lines have to be cleared by hand.
    lines.clear();
    LegacyMigration().migrateLegacyPreferences();
    EXPECT_EQ(Preference::string(Key::subTextColorString), "1.0/0.0/0.0/1.0");
    EXPECT_TRUE(logged("[mirl][e] Failed to convert color value from legacy pref subShadowColor"));
    EXPECT_TRUE(logged("[mirl][d] Migrated 1 of 2 legacy color prefs"));
}

TEST_F(LegacyMigrationTest, UnreadableLegacyColoursCountAsCandidatesOnly) {
    // A string is no data, so it is dropped before the decoder and leaves no error line. The
    // one-byte blob below reaches the decoder and is refused, which is logged. Both count as
    // candidates, hence "0 of 2".
    store->set("subBgColor", "not data");
    store->set("subBorderColor", Value::Bytes{'X'});
    migrate();
    EXPECT_FALSE(logged("[mirl][e] Failed to convert color value from legacy pref subBgColor"));
    EXPECT_TRUE(logged("[mirl][e] Failed to convert color value from legacy pref subBorderColor"));
    EXPECT_TRUE(logged("[mirl][d] Migrated 0 of 2 legacy color prefs"));
    // Nothing was written for either colour, so these reads give the registered defaults.
    EXPECT_EQ(Preference::string(Key::subBgColorString), "0.0/0.0/0.0/0.0");
    EXPECT_EQ(Preference::string(Key::subBorderColorString), "0.0/0.0/0.0/1.0");
}

TEST_F(LegacyMigrationTest, ToolbarListsKeepOnlyTheButtonsThatExist) {
    // Without a domain the migration would return before it reached the toolbar list.
    storeSomething();
    migrate();  // nothing stored: the default [0] is read and not written
    EXPECT_FALSE(store->storedValue("controlBarToolbarButtons").has_value());

    // 1 and 3 name buttons that no longer exist; 0, 2 and 4 keep their order.
    Preference::set(Value::integerArray({0, 1, 2, 3, 4}), Key::controlBarToolbarButtons);
    migrate();
    EXPECT_EQ(store->storedValue("controlBarToolbarButtons"), Value::integerArray({0, 2, 4}));
    EXPECT_TRUE(
        logged("[mirl][d] Migrated controlBarToolbarButtons from [0, 1, 2, 3, 4] to [0, 2, 4]"));

    // A valid list in descending order shows that filtering does not sort it, and the count of
    // zero below that an unchanged list is not reported as migrated.
    Preference::set(Value::integerArray({2, 0}), Key::controlBarToolbarButtons);
    migrate();
    EXPECT_EQ(store->storedValue("controlBarToolbarButtons"), Value::integerArray({2, 0}));
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [](const std::string& l) { return l.find("controlBar") != std::string::npos; }),
              0);

    // One element that is no integer makes the whole list unreadable as integers, so it must stay
    // exactly as stored.
    Preference::set(Value(Value::Array{0, "x"}), Key::controlBarToolbarButtons);
    migrate();
    EXPECT_EQ(store->storedValue("controlBarToolbarButtons"), Value(Value::Array{0, "x"}));
}

TEST_F(LegacyMigrationTest, OldClickNumbersAreRenumberedOnceAndReadCorrectlyBefore) {
    // As an earlier version left them: 4 a removed action, 5 abLoop, 6 resetSpeed.
    store->set("singleClickAction", 5);
    store->set("doubleClickAction", 4);
    store->set("rightClickAction", 6);
    // 2 lies in the range that both numberings share and must come through unchanged.
    store->set("middleClickAction", 2);
    // Read before the launch step ran: still the old numbering's meaning.
    EXPECT_EQ(Preference::enumValue<MouseClickAction>(Key::singleClickAction),
              MouseClickAction::abLoop);
    // With no marker yet, the stored 6 is read by the old numbering, so it already means
    // resetSpeed.
    EXPECT_EQ(Preference::enumValue<MouseClickAction>(Key::rightClickAction),
              MouseClickAction::resetSpeed);

    migrate();
    EXPECT_TRUE(logged("[mirl][d] Migrated singleClickAction from 5 to 4"));
    EXPECT_TRUE(logged("[mirl][d] Migrated doubleClickAction from 4 to 0"));
    EXPECT_TRUE(logged("[mirl][d] Migrated rightClickAction from 6 to 5"));
    // This snapshot includes the numbering marker, which the first run has just added.
    const auto afterFirst = store->persistentDomain();

    // singleClickAction now holds 4, the number of the removed action in the old numbering. If the
    // marker were ignored, the second run would turn it into 0 and abLoop would be lost.
    for (int launch = 0; launch < 3; ++launch) {
        migrate();
        EXPECT_EQ(store->persistentDomain(), afterFirst);
        EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("ClickAction from") != std::string::npos;
        }));
    }
    // The same actions as before the migration, now read from the new numbers 4 and 5.
    EXPECT_EQ(Preference::enumValue<MouseClickAction>(Key::singleClickAction),
              MouseClickAction::abLoop);
    EXPECT_EQ(Preference::enumValue<MouseClickAction>(Key::doubleClickAction),
              MouseClickAction::none);
    EXPECT_EQ(Preference::enumValue<MouseClickAction>(Key::rightClickAction),
              MouseClickAction::resetSpeed);
    EXPECT_EQ(Preference::enumValue<MouseClickAction>(Key::middleClickAction),
              MouseClickAction::pause);
}

TEST_F(LegacyMigrationTest, AChoiceStoredInTheCurrentNumberingSurvivesEveryLaunch) {
    // A first launch without stored settings, then the user picks actions.
    migrate();
    // The run above found no domain and so wrote no marker. Preference::set() has to write it
    // along with the choice, or the next run would treat the new 4 as an old value.
    Preference::set(MouseClickAction::abLoop, Key::singleClickAction);
    Preference::set(MouseClickAction::resetSpeed, Key::forceTouchAction);
    for (int launch = 0; launch < 3; ++launch) {
        migrate();
        EXPECT_EQ(Preference::enumValue<MouseClickAction>(Key::singleClickAction),
                  MouseClickAction::abLoop);
        EXPECT_EQ(Preference::enumValue<MouseClickAction>(Key::forceTouchAction),
                  MouseClickAction::resetSpeed);
    }
    // The number on disk is checked as well, since a wrong value and a matching wrong reading
    // could cancel out.
    EXPECT_EQ(store->storedValue("singleClickAction"), Value(4));
}

TEST_F(LegacyMigrationTest, TheWholeMigrationIsIdempotent) {
    // One old value for each of the three steps, so that a single pair of runs covers them all.
    store->set("subShadowColor", Value::Bytes{'C', 0, 0, 255, 128});
    store->set("controlBarToolbarButtons", Value::integerArray({3, 4, 1, 0}));
    store->set("forceTouchAction", 7);
    migrate();
    // Equal snapshots rule out any further write that changes a value, including those that log
    // nothing.
    const auto once = store->persistentDomain();
    migrate();
    EXPECT_EQ(store->persistentDomain(), once);
    // 7 moves down by one to 6, which matches no action and is read as none.
    EXPECT_EQ(store->storedValue("forceTouchAction"), Value(6));
    EXPECT_EQ(Preference::enumValue<MouseClickAction>(Key::forceTouchAction),
              MouseClickAction::none);
}

}  // namespace
}  // namespace mirl
