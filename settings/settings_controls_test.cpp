/*
 * Checks the settings controls and the helpers behind them: geometry text, the toolbar row,
 * language tokens, the proxy field and registration as default application. Tests that read or
 * write preferences use a fixture that puts a fresh defaults store in place and empties the main
 * queue around each test. The registration test needs no preferences; it runs the real xdg-mime
 * against a scratch configuration tree.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "foundation/ui/foundation_ui_test_support.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/main_queue.h"
#include "preferences/preference.h"
#include "settings/default_application_registrar.h"
#include "settings/language_token_field.h"
#include "settings/pref_network_view_controller.h"
#include "settings/pref_osc_toolbar_settings_sheet_controller.h"
#include "settings/toolbar_items_model.h"
#include "settings/window_geometry_fields.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using Button = ToolbarItemsModel::Button;

class SettingsControlsTest : public ::testing::Test {
  protected:
    // The application comes first because widgets need one. The new store goes in before the
    // defaults are registered, so a test starts from those defaults and not from values an earlier
    // test set. Discarding the queue removes work that an earlier test left behind.
    void SetUp() override {
        testing::application();
        store_ = std::make_shared<platform::defaults::UserDefaults>(std::nullopt);
        platform::defaults::UserDefaults::replaceStandardForTesting(store_);
        Preference::registerDefaults();
        platform::dispatch::MainQueue::discardPending();
    }
    void TearDown() override {
        platform::dispatch::MainQueue::discardPending();
        platform::defaults::UserDefaults::replaceStandardForTesting(nullptr);
    }
    std::shared_ptr<platform::defaults::UserDefaults> store_;
};

TEST(WindowGeometryFieldsTest, ReadsAndWritesTheGeometryText) {
    struct Case {
        std::string stored;
        std::string written;  // the fields stored again unchanged
    };
    for (const Case& c : std::vector<Case>{{"", ""},
                                           {"800", "800"},
                                           {"50%", "50%"},
                                           {"x600", "x600"},
                                           {"800x600", "800x600"},
                                           {"+0+0", "+0+0"},
                                           {"-10%-20", "-10%-20"},
                                           {"70%-5-5%", "70%-5-5%"},
                                           {"abc", ""}}) {
        // Reading and writing again must give the same text, whether it holds a size, a position
        // or both. The exception is "abc", which is no geometry and comes back empty.
        EXPECT_EQ(WindowGeometryFields::fromStored(c.stored).toStored(), c.written) << c.stored;
    }
    const auto both = WindowGeometryFields::fromStored("800x600");
    // When both dimensions are stored, the height is the one shown. The width of 800 is kept aside
    // in keptWidth, which is how the round trip above can give "800x600" again.
    EXPECT_TRUE(both.sizeIsHeight);
    EXPECT_EQ(both.sizeValue, "600");
    // The offsets are read apart: x is minus 10 in percent, y is minus 20 without percent.
    const auto corner = WindowGeometryFields::fromStored("-10%-20");
    EXPECT_TRUE(corner.positionOn);
    EXPECT_TRUE(corner.xMinus);
    EXPECT_TRUE(corner.xPercent);
    EXPECT_FALSE(corner.yPlus);
    EXPECT_EQ(corner.yValue, "20");
    // Switching the shown dimension to width drops the hidden width.
    auto switched = both;
    // The shown value stays "600" but now counts as a width, so it is written as "600" and not as
    // "x600".
    switched.sizeIsHeight = false;
    switched.keptWidth.reset();
    EXPECT_EQ(switched.toStored(), "600");
}

TEST_F(SettingsControlsTest, ToolbarRowRules) {
    // With the other arguments alike, position 90 gives slot 1 and position 20 gives slot 0.
    EXPECT_EQ(ToolbarItemsModel::dropIndex(100, 90, 2), 1u);
    EXPECT_EQ(ToolbarItemsModel::dropIndex(100, 20, 2), 0u);
    EXPECT_FALSE(ToolbarItemsModel::acceptsNew({Button::settings}, 0));  // duplicate
    EXPECT_FALSE(ToolbarItemsModel::acceptsNew({}, 9));                  // no such kind
    // Kind 4 is subTrack, which is not in this list, so the refusal comes from the count and not
    // from a duplicate.
    EXPECT_FALSE(
        ToolbarItemsModel::acceptsNew({Button::settings, Button::fullScreen, Button::fullScreen,
                                       Button::settings, Button::settings},
                                      4));  // five already
    EXPECT_TRUE(ToolbarItemsModel::acceptsNew({Button::settings}, 2));

    PrefOSCToolbarSettingsSheetController sheet;
    sheet.resize(300, 150);
    auto& row = sheet.currentItemsView();
    // A fixed width makes the drop positions below definite: 95 is near the right end and appends,
    // 0 puts the button in front.
    row.resize(100, 40);
    EXPECT_EQ(sheet.currentButtonTypes, std::vector<Button>{Button::settings});
    EXPECT_TRUE(row.dropNew(2, row.width() - 5));
    EXPECT_EQ(sheet.currentButtonTypes,
              (std::vector<Button>{Button::settings, Button::fullScreen}));
    // Kind 2 is fullScreen, which the row already holds after the first drop, so the same drop is
    // now refused.
    EXPECT_FALSE(row.dropNew(2, row.width() - 5));
    EXPECT_TRUE(row.dropNew(4, 0));
    EXPECT_EQ(sheet.currentButtonTypes,
              (std::vector<Button>{Button::subTrack, Button::settings, Button::fullScreen}));
    row.removeItem(0);
    EXPECT_EQ(sheet.currentButtonTypes,
              (std::vector<Button>{Button::settings, Button::fullScreen}));
    sheet.restoreDefaultButtonAction();
    EXPECT_EQ(sheet.currentButtonTypes, std::vector<Button>{Button::settings});
    // The sheet's list and the row's items are compared separately, since a restore has to reach
    // both.
    EXPECT_EQ(row.items(), std::vector<Button>{Button::settings});

    // Stored lists: unknown values dropped, anything but integers is empty.
    Preference::set(Preference::Value::integerArray({4, 0, 9}),
                    Preference::Key::controlBarToolbarButtons);
    // 4 and 0 become subTrack and settings in their stored order, while 9 names no button and is
    // left out.
    EXPECT_EQ(ToolbarItemsModel::storedButtons(),
              (std::vector<Button>{Button::subTrack, Button::settings}));
    Preference::set(
        Preference::Value(Preference::Value::Array{Preference::Value("x"), Preference::Value(0)}),
        Preference::Key::controlBarToolbarButtons);
    // The 0 alone would name a button, but one string among the entries empties the whole list.
    EXPECT_TRUE(ToolbarItemsModel::storedButtons().empty());
}

TEST_F(SettingsControlsTest, LanguageTokensDropDuplicatesAndUndo) {
    LanguageTokenField field;
    int actions = 0;
    field.action = [&actions](LanguageTokenField&) { ++actions; };
    field.setCommaSeparatedValues("en, ja");
    EXPECT_EQ(field.displayedTokens(), (std::vector<std::string>{"en", "ja"}));
    field.enterText("English (en)");
    // The typed name resolves to "en", which is already there: the earlier token goes and the new
    // one lands at the end, turning "en,ja" into "ja,en".
    EXPECT_EQ(field.commaSeparatedValues(), "ja,en");
    EXPECT_EQ(field.displayedTokens(), (std::vector<std::string>{"ja", "en"}));
    // The action is counted only after the main queue has run.
    platform::dispatch::MainQueue::runReady();
    EXPECT_EQ(actions, 1);
    field.enterText("Foo, Bar");
    // The entered text is one token, so its comma becomes a semicolon; a plain comma would split
    // it in two when the value is read again. It is also put in lower case.
    EXPECT_EQ(field.commaSeparatedValues(), "ja,en,foo; bar");
    ASSERT_TRUE(field.undo());
    EXPECT_EQ(field.commaSeparatedValues(), "ja,en");
    // The second undo returns to the value set at the start, and the redo then goes one step
    // forward to "ja,en".
    ASSERT_TRUE(field.undo());
    EXPECT_EQ(field.commaSeparatedValues(), "en,ja");
    ASSERT_TRUE(field.redo());
    EXPECT_EQ(field.commaSeparatedValues(), "ja,en");
    EXPECT_EQ(field.copy(), "ja,en");
    field.paste("de,de");
    // Pasted text keeps its repeated "de", unlike the duplicate entered above.
    EXPECT_EQ(field.commaSeparatedValues(), "ja,en,de,de");
}

// The proxy field keeps only what names a proxy, with or without its
// scheme; anything else stays out of the setting and the pane says why.
TEST_F(SettingsControlsTest, TheProxyFieldRefusesWhatIsNoProxyWithItsReason) {
    PrefNetworkViewController pane;
    auto* field = pane.view()->findChild<QLineEdit*>("httpProxy");
    auto* problem = pane.view()->findChild<QLabel*>("httpProxyProblem");
    ASSERT_TRUE(field && problem);
    // Setting the text from code does not emit editingFinished, so it is emitted by hand. The
    // result is what the setting holds afterwards, not what the field shows.
    const auto type = [&](const QString& text) {
        field->setText(text);
        Q_EMIT field->editingFinished();
        return Preference::string(Preference::Key::httpProxy).value_or("");
    };
    EXPECT_EQ(type("http://127.0.0.1:3128"), "http://127.0.0.1:3128");
    EXPECT_TRUE(problem->isHidden());
    EXPECT_EQ(type("proxy.example:8080"), "proxy.example:8080");
    struct Refused {
        QString typed;
        QString reason;
    };
    // The order matters: each refused text must leave the setting at "proxy.example:8080", the
    // last value accepted above.
    for (const auto& [typed, reason] : std::vector<Refused>{
             {"http://host:port", "The proxy's port must be a number from 1 to 65535."},
             {"proxy.example", "The proxy address needs its port, as in host:8080."},
             {"socks5://proxy.example:1080",
              "The proxy must be an HTTP proxy: write host:port or http://host:port."},
             {"proxy.example:8080/path", "A proxy address ends after its port: write host:port."},
             {":8080", "The proxy address has no host name."},
             {"http://http://proxy.example:8080", "The proxy address names its scheme twice."},
         }) {
        EXPECT_EQ(type(typed), "proxy.example:8080") << typed.toStdString();
        EXPECT_FALSE(problem->isHidden()) << typed.toStdString();
        EXPECT_EQ(problem->text(), reason) << typed.toStdString();
    }
    // Blank text is no error: it clears the setting and hides the reason shown for the last
    // refused entry.
    EXPECT_EQ(type("  "), "");
    EXPECT_TRUE(problem->isHidden());
}

TEST(DefaultApplicationRegistrarTest, RegistersThroughXdgMime) {
    // The process number keeps test runs going on at the same time out of each other's
    // directories.
    const fs::path scratch =
        fs::temp_directory_path() / ("mirl-default-app-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch / "config");
    fs::create_directories(scratch / "data" / "applications");
    std::ofstream(scratch / "data" / "applications" / DefaultApplicationRegistrar::desktopFileName)
        // xdg-mime names a default only when its program can be found.
        << "[Desktop Entry]\nType=Application\nName=MirlPlay\nExec=true %U\n"
           "MimeType=video/mp4;\n";
    ::setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    ::unsetenv("XDG_CURRENT_DESKTOP");
    ::unsetenv("DESKTOP_SESSION");
    ::unsetenv("KDE_FULL_SESSION");

    // The environment set above is inherited by the xdg-mime processes started below. The XDG
    // paths lead them to the scratch tree, and with the desktop variables unset xdg-mime does not
    // turn to the tools of a particular desktop.
    const auto video = DefaultApplicationRegistrar::mimeTypes(true, false);
    EXPECT_EQ(video.count("video/mp4"), 1u);
    EXPECT_EQ(video.count("audio/flac"), 0u);
    EXPECT_TRUE(DefaultApplicationRegistrar::mimeTypes(false, false).empty());

    const auto result =
        DefaultApplicationRegistrar::setAsDefault(video, DefaultApplicationRegistrar::runProcess);
    // One success is counted per type, so the count equals the size of the set.
    EXPECT_EQ(result.successes, static_cast<int>(video.size()));
    EXPECT_EQ(result.failures, 0);
    QProcess query;
    query.start("xdg-mime", {"query", "default", "video/mp4"});
    // Also false when the program cannot be started, so this test needs xdg-mime installed. Asking
    // it directly checks the stored association and not just the registrar's own counts.
    ASSERT_TRUE(query.waitForFinished(30000));
    EXPECT_EQ(query.readAllStandardOutput().trimmed().toStdString(),
              DefaultApplicationRegistrar::desktopFileName);

    // The runner given here always reports failure and starts no program. Two failures show that
    // the second type is still tried after the first has failed.
    const auto failing = DefaultApplicationRegistrar::setAsDefault(
        {"video/mp4", "video/webm"},
        [](const std::string&, const std::vector<std::string>&) { return false; });
    EXPECT_EQ(failing.successes, 0);
    EXPECT_EQ(failing.failures, 2);
    fs::remove_all(scratch);
}

}  // namespace
}  // namespace mirl
