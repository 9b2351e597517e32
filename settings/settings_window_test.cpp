#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/ui/foundation_ui_test_support.h"
#include "key-bindings/ui/key_record_view.h"
#include "key-bindings/ui/key_record_view_controller.h"
#include "key-bindings/ui/pref_key_binding_view_controller.h"
#include "key-bindings/ui/rule_editor_row.h"
#include "player/testing/player_core_test_support.h"
#include "settings/liquid_settings_sidebar.h"
#include "settings/pref_codec_view_controller.h"
#include "settings/pref_general_view_controller.h"
#include "settings/pref_sub_view_controller.h"
#include "settings/pref_ui_view_controller.h"
#include "settings/pref_utils_view_controller.h"
#include "settings/settings_window_factory.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::MainQueue;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each case runs in a process of its own (one ctest test per case), with
// its own data, cache and configuration folders and a recording player.
class SettingsWindowTest : public testing::FirstPlayerTest {
  protected:
    void SetUp() override {
        testing::application();
        scratch_ = fs::temp_directory_path() / ("mirl-settings-test-" + std::to_string(::getpid()));
        fs::remove_all(scratch_);
        for (const char* name : {"data", "cache", "config"})
            fs::create_directories(scratch_ / name);
        ::setenv("XDG_DATA_HOME", (scratch_ / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (scratch_ / "cache").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (scratch_ / "config").c_str(), 1);
        FirstPlayerTest::SetUp();
        settings_ = makeSettingsWindowController({});
    }
    void TearDown() override {
        settings_.reset();
        FirstPlayerTest::TearDown();
        fs::remove_all(scratch_);
    }

    template <typename Pane>
    Pane& pane(std::size_t index) {
        settings_->showPane(index);
        return dynamic_cast<Pane&>(*settings_->viewControllers()[index]);
    }
    static void settle() {
        QApplication::processEvents();
        MainQueue::runReady();
    }

    fs::path scratch_;
    std::unique_ptr<LiquidSettingsWindowController> settings_;
};

TEST_F(SettingsWindowTest, WindowSidebarAndCards) {
    settings_->showWindow();
    QWidget* window = settings_->window();
    EXPECT_EQ(window->size(), QSize(900, 600));
    EXPECT_EQ(window->minimumSize(), QSize(800, 500));

    std::vector<QString> headers;
    for (auto* label : settings_->sidebar().findChildren<QLabel*>("SidebarSectionHeader")) {
        headers.push_back(label->text());
    }
    EXPECT_EQ(headers, (std::vector<QString>{"PLAYBACK", "INTERFACE", "UTILITIES"}));
    EXPECT_EQ(settings_->sidebar().findChildren<QFrame*>("SidebarDivider").size(), 3);  // 2 + foot
    ASSERT_EQ(settings_->sidebar().rows().size(), 8u);

    const std::vector<QString> titles{"General", "Interface", "Video/Audio",  "Subtitles",
                                      "Network", "Control",   "Key Bindings", "Utilities"};
    const std::vector<int> cards{4, 6, 3, 5, 2, 2, 0, 2};
    EXPECT_EQ(window->windowTitle(), "General");
    for (std::size_t index = 0; index < titles.size(); ++index) {
        settings_->sidebar().rows()[index]->click();
        settle();
        EXPECT_EQ(settings_->navModel().selected(), index);
        EXPECT_EQ(window->windowTitle(), titles[index]);
        EXPECT_TRUE(settings_->sidebar().rows()[index]->isChecked());
        QWidget* view = settings_->currentVC()->view();
        EXPECT_EQ(view->findChildren<QFrame*>("PreferenceSectionCard").size(), cards[index])
            << titles[index].toStdString();
        EXPECT_EQ(settings_->paneScrollView().verticalScrollBar()->value(), 0);
    }
    // Closing and showing again keeps the pane shown last.
    window->close();
    settings_->showWindow();
    EXPECT_EQ(window->windowTitle(), "Utilities");
}

TEST_F(SettingsWindowTest, ChangesReachTheStoreAndTheRunningPlayer) {
    auto& general = pane<PrefGeneralViewController>(0);
    auto* pause = general.view()->findChild<QCheckBox*>("pauseWhenOpen");
    ASSERT_NE(pause, nullptr);
    pause->click();
    EXPECT_TRUE(Preference::boolValue(Preference::Key::pauseWhenOpen));

    auto& subtitles = pane<PrefSubViewController>(3);
    QComboBox* encodings = subtitles.defaultEncodingList();
    const int utf8 = encodings->findData(QString("UTF-8"));
    ASSERT_GT(utf8, 1);  // after the automatic entry and its separator
    subtitles.changeDefaultEncoding(utf8);
    EXPECT_EQ(Preference::string(Preference::Key::defaultEncoding),
              std::optional<std::string>("UTF-8"));
    EXPECT_EQ(playback->strings["sub-codepage"], "UTF-8");

    subtitles.liveCaptionsSwitch()->click();
    EXPECT_TRUE(Preference::boolValue(Preference::Key::liveCaptionsEnabled));
    ASSERT_FALSE(playback->fakeEngine.calls.empty());
    EXPECT_EQ(playback->fakeEngine.calls.back(), "syncLiveCaptionsAfterLoad");
    subtitles.liveCaptionsSwitch()->click();
    EXPECT_EQ(playback->fakeEngine.calls.back(), "stopLiveCaptions");

    // Every caption field is stored trimmed when one of them is left.
    subtitles.liveCaptionFields()[0]->setText("  http://127.0.0.1:9/v1 ");
    subtitles.liveCaptionFields()[1]->setText("");
    subtitles.persistLiveCaptionServiceConfiguration();
    EXPECT_EQ(Preference::string(Preference::Key::liveCaptionServiceBaseURL),
              std::optional<std::string>("http://127.0.0.1:9/v1"));
    subtitles.syncLiveCaptionControlsFromPreferences();
    EXPECT_EQ(subtitles.liveCaptionFields()[1]->text(), "whisper-1");

    auto& codec = pane<PrefCodecViewController>(2);
    codec.toneMappingTargetPeakTextField()->setText("400");
    codec.toneMappingTargetPeakAction();
    EXPECT_EQ(Preference::integer(Preference::Key::toneMappingTargetPeak), 400);
    EXPECT_GE(codec.audioDevicePopUp()->count(), 1);
}

TEST_F(SettingsWindowTest, LanguageChangeAndAFailedRelaunch) {
    auto& general = pane<PrefGeneralViewController>(0);
    int asked = 0;
    general.askRestart = [&asked] { return ++asked, true; };
    general.startDetached = [](const QString&) { return false; };
    // Japanese is the fifth entry; choosing it again writes nothing.
    general.languagePopUpChanged(4);
    EXPECT_EQ(Preference::string(Preference::Key::interfaceLanguage),
              std::optional<std::string>("ja"));
    general.languagePopUpChanged(4);
    EXPECT_EQ(asked, 1);
    // The start failed: nothing is left to quit for.
    clock->advance(std::chrono::seconds(2));
    settle();
    general.languagePopUpChanged(0);
    EXPECT_EQ(Preference::string(Preference::Key::interfaceLanguage),
              std::optional<std::string>(""));
}

TEST_F(SettingsWindowTest, KeyBindingsRoundTrip) {
    auto& keys = pane<PrefKeyBindingViewController>(6);
    settle();
    EXPECT_FALSE(keys.addKmBtn().isEnabled());  // the default is read-only
    keys.prompter = [](const std::string& key, auto check, auto done) {
        EXPECT_EQ(key, "config.new");
        EXPECT_EQ(check("a/b"), KeyBindingPaneSink::NameCheck::invalidName);
        EXPECT_EQ(check("Test"), KeyBindingPaneSink::NameCheck::ok);
        done("Test");
    };
    keys.model().newConfFileAction();
    settle();
    ASSERT_EQ(keys.model().currentConfName(), std::optional<std::string>("Test"));
    EXPECT_TRUE(keys.addKmBtn().isEnabled());

    keys.showKeyBindingPanel = [](const std::string&, const std::string&, auto ok) {
        ok("Ctrl+a", "@mirl open-file");
    };
    keys.addKeyMappingBtnAction();
    settle();
    const fs::path file = *keys.model().currentConfFilePath();
    EXPECT_EQ(readFile(file), "# Generated by Mirl\n\n#@mirl Ctrl+a open-file\n");
    EXPECT_EQ(PlayerCore::keyBindings().count("Ctrl+a"), 1u);
    EXPECT_EQ(keys.kbTableView().model()->rowCount(), 1);

    keys.deleteConfFileBtn().click();
    settle();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(keys.model().currentConfName(), std::optional<std::string>("Mirl Default"));
    const auto selected = keys.confTableView().selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(keys.confTableView().item(selected.first().row(), 0)->text(), "Mirl Default");
}

TEST_F(SettingsWindowTest, InPlaceEditsTheFileCannotHoldAreRefused) {
    auto& keys = pane<PrefKeyBindingViewController>(6);
    keys.prompter = [](const std::string&, auto, auto done) { done("Mine"); };
    keys.model().newConfFileAction();
    keys.showKeyBindingPanel = [](const std::string&, const std::string&, auto ok) {
        ok("a", "stop");
    };
    keys.addKeyMappingBtnAction();
    settle();
    Preference::set(Preference::Value(true), Preference::Key::displayKeyBindingRawValues);
    QAbstractItemModel* table = keys.kbTableView().model();
    testing::whenDialogShows([](QWidget* dialog) { dialog->close(); });
    for (const char* key : {"a b", "", "x#y"}) {
        EXPECT_FALSE(table->setData(table->index(0, 0), QString(key), Qt::EditRole)) << key;
        settle();
    }
    EXPECT_EQ(keys.model().mappings()[0].rawKey(), "a");
    EXPECT_TRUE(table->setData(table->index(0, 1), QString("seek 5"), Qt::EditRole));
    settle();
    EXPECT_EQ(readFile(*keys.model().currentConfFilePath()), "# Generated by Mirl\n\na seek 5\n");
}

TEST_F(SettingsWindowTest, BindingEditorRecordsAndChecksWhatItWillSave) {
    KeyRecordViewController editor;
    QKeyEvent shiftA(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A");
    QApplication::sendEvent(&editor.keyRecordView(), &shiftA);
    EXPECT_EQ(editor.keyCode(), "A");
    EXPECT_FALSE(editor.ready());
    editor.setAction("show-text #1");
    EXPECT_FALSE(editor.ready());
    EXPECT_FALSE(editor.problemLabel().text().isEmpty());
    editor.setAction("@mirl open-file");
    EXPECT_TRUE(editor.ready());
    editor.chooseMediaKeyAction(0);
    EXPECT_EQ(editor.keyCode(), "PLAY");
    editor.actionTextField().clear();
    EXPECT_FALSE(editor.ready());
    // Composing "add volume -5" in the rule editor fills the action text.
    editor.setKeyCode("Ctrl+a");
    ASSERT_FALSE(editor.ruleEditor().criteria().empty());
    editor.updateCommandField();
    EXPECT_FALSE(editor.action().empty());
}

}  // namespace
}  // namespace mirl
