/*
 * Runs the pane model against real files in a temporary folder, with a replaced preference store,
 * its own notification center and a sink that records what it is told. A typical test writes user
 * files, calls open(), acts as the user would and then compares files, stored choice, applied
 * bindings and alerts. Alerts from a failed load and saves after an edit pass through the main
 * queue, which runs only when a test drains it; open(), select() and changed() do so. Code that
 * calls the model directly sees queued work only after the next drain.
 */
#include "key-bindings/key_binding_pane_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "foundation/notification_names.h"
#include "foundation/testing/log_capture.h"
#include "key-bindings/key_binding_resources.h"
#include "key-bindings/window_commands.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/main_queue.h"
#include "preferences/preference.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::MainQueue;
using NameCheck = KeyBindingPaneSink::NameCheck;

// Stands in for the user. Questions and the file chooser are answered at once, inside the call,
// while a prompt only keeps its callbacks until enter() is called.
struct FakeSink : KeyBindingPaneSink {
    std::vector<std::pair<std::string, std::vector<std::string>>> alerts;
    std::vector<std::string> revealed;
    std::vector<std::string> asked;
    bool answer = true;
    std::string promptKey;
    std::function<NameCheck(const std::string&)> check;
    std::function<void(const std::string&)> done;
    std::optional<std::string> importChoice;
    std::vector<std::size_t> selectedRows;
    // Empty until the model first reports an edit state, which tells "never reported" from "not
    // editable".
    std::optional<bool> editable;
    int reloads = 0;

    void showAlert(const std::string& key, const std::vector<std::string>& arguments) override {
        alerts.emplace_back(key, arguments);
    }
    void prompt(const std::string& key, std::function<NameCheck(const std::string&)> c,
                std::function<void(const std::string&)> d) override {
        promptKey = key;
        check = std::move(c);
        done = std::move(d);
    }
    void ask(const std::string& key, std::function<void(bool)> answered) override {
        asked.push_back(key);
        answered(answer);
    }
    void chooseFileToImport(const std::string&,
                            std::function<void(const std::string&)> chosen) override {
        // Without a choice the callback does not run, as when the user cancels.
        if (importChoice) chosen(*importChoice);
    }
    void reveal(const std::string& path) override { revealed.push_back(path); }
    void reloadConfigTable() override { ++reloads; }
    void selectConfigRow(std::size_t row) override { selectedRows.push_back(row); }
    void bindingsReplaced() override {}
    void editStateChanged(bool e) override { editable = e; }

    // The user types a name into the open prompt and confirms it.
    void enter(const std::string& name) {
        // Fails if no prompt is open. An ASSERT in a helper leaves only the helper; the calling
        // test goes on.
        ASSERT_TRUE(check);
        ASSERT_EQ(check(name), NameCheck::ok) << name;
        // Both callbacks are taken out before confirming, so a second enter() without a new prompt
        // fails, and a prompt opened from within the callback would not overwrite the function
        // being run.
        auto confirm = std::move(done);
        check = nullptr;
        confirm(name);
    }
};

class KeyBindingPaneModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random suffix keeps test processes running at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() /
               ("mirl-keybinding-pane-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_ / "input_conf");
        store_ = std::make_shared<platform::defaults::UserDefaults>(std::nullopt);
        // Has to come before the Preference calls, so that they work on this test's store.
        platform::defaults::UserDefaults::replaceStandardForTesting(store_);
        Preference::registerDefaults();
        // The queue is shared by the whole process; work left by an earlier test would otherwise
        // run in this one.
        MainQueue::discardPending();
        center_ = std::make_shared<NotificationCenter>();
        // Constructing the registry also writes the built-in configuration to the cache path,
        // which is why a test can read that file without opening a model.
        registry_ = std::make_unique<InputConfigRegistry>(dir_ / "input_conf",
                                                          dir_ / "cache" / "default.conf");
    }
    void TearDown() override {
        // The model goes first, while the store and the files it uses still exist; what it left in
        // the queue is then dropped without running.
        model_.reset();
        MainQueue::discardPending();
        platform::defaults::UserDefaults::replaceStandardForTesting(nullptr);
        fs::remove_all(dir_);
    }

    // Every call to the players is recorded as a copy in applied_, so its size counts how often
    // bindings were applied.
    KeyBindingPaneModel& open() {
        model_ = std::make_unique<KeyBindingPaneModel>(
            sink_,
            [this](const std::vector<KeyMapping>& bindings) { applied_.push_back(bindings); },
            *registry_, center_);
        model_->viewDidLoad();
        // Lets the alerts that a failed load has queued reach the sink.
        MainQueue::runReady();
        return *model_;
    }

    fs::path userFile(const std::string& name) const {
        return dir_ / "input_conf" / (name + ".conf");
    }
    void writeUserFile(const std::string& name, const std::string& content) const {
        std::ofstream(userFile(name), std::ios::binary) << content;
    }
    static std::string readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static std::string stored() {
        return Preference::string(Preference::Key::currentInputConfigName).value_or("");
    }
    void select(const std::string& name) {
        // A copy, because loading replaces the model's list.
        auto names = *model_->cachedConfigNames();
        auto row = std::find(names.begin(), names.end(), name);
        ASSERT_NE(row, names.end()) << name;
        model_->configTableSelectionDidChange(static_cast<std::size_t>(row - names.begin()));
        MainQueue::runReady();
    }
    void changed() {
        // Posting only queues the save; the file is written during the drain that follows.
        center_->post(notification_names::mirlKeyBindingChanged());
        MainQueue::runReady();
    }

    // As the first member it is constructed before the others and destroyed after them, so it is
    // there for whatever they log.
    testing::LogCapture log_;
    fs::path dir_;
    std::shared_ptr<platform::defaults::UserDefaults> store_;
    std::shared_ptr<NotificationCenter> center_;
    std::unique_ptr<InputConfigRegistry> registry_;
    FakeSink sink_;
    std::vector<std::vector<KeyMapping>> applied_;
    // Declared last and so destroyed first, since it refers to the sink and the registry.
    std::unique_ptr<KeyBindingPaneModel> model_;
};

TEST_F(KeyBindingPaneModelTest, RegistryListsConfFilesInCodePointOrder) {
    writeUserFile("alpha", "");
    writeUserFile("Zeta", "");
    writeUserFile("Mirl Default", "");
    std::ofstream(dir_ / "input_conf" / "upper.CONF") << "";
    std::ofstream(dir_ / "input_conf" / "notes.txt") << "";
    // Capitals sort before small letters by code point, so "Zeta" precedes "alpha". The user file
    // named like the default adds a second entry, and the files without the exact ".conf" ending
    // are left out.
    EXPECT_EQ(registry_->configNames(),
              (std::vector<std::string>{"Mirl Default", "Mirl Default", "Zeta", "alpha"}));
    // For the doubled name the path is the built-in file's, not the user file's.
    EXPECT_EQ(registry_->filePath("Mirl Default"), (dir_ / "cache" / "default.conf").string());
    EXPECT_EQ(registry_->filePath("alpha"), userFile("alpha").string());
    EXPECT_EQ(registry_->filePath("upper"), std::nullopt);
    EXPECT_EQ(readFile(dir_ / "cache" / "default.conf"), key_binding_resources::defaultInputConf());

    InputConfigRegistry broken(dir_ / "missing", dir_ / "cache" / "default.conf");
    EXPECT_TRUE(broken.userConfigs().empty());
    EXPECT_FALSE(broken.userFolderListable());
    // Exactly one message, although the missing folder was asked about twice.
    EXPECT_EQ(log_.messages('e'), std::vector<std::string>{"Cannot get user config file!"});
}

TEST_F(KeyBindingPaneModelTest, BuiltInDefaultConfigurationIsSound) {
    auto bindings = KeyMapping::parseInputConf((dir_ / "cache" / "default.conf").string());
    ASSERT_TRUE(bindings);
    // A loose lower bound that catches a configuration cut short without tying the test to an
    // exact count.
    EXPECT_GT(bindings->size(), 40u);
    EXPECT_TRUE(log_.messages('w').empty());
    const std::set<std::string> playbackCommands = {
        "seek", "frame-step", "frame-back-step",          "ab-loop", "set", "cycle", "cycle-values",
        "add",  "multiply",   "write-watch-later-config", "stop",    "quit"};
    std::set<std::string> keys;
    std::set<std::string> commandsUsed;
    for (const KeyMapping& binding : *bindings) {
        // insert reports false for a key already present, so two spellings of the same keystroke
        // count as a duplicate.
        EXPECT_TRUE(keys.insert(binding.normalizedPlaybackKey()).second) << binding.rawKey();
        EXPECT_EQ(binding.confFileProblem(), std::nullopt) << binding.rawKey();
        if (binding.isMirlCommand()) {
            EXPECT_TRUE(findWindowCommand(binding.rawAction())) << binding.rawAction();
            commandsUsed.insert(binding.rawAction());
        } else {
            EXPECT_TRUE(playbackCommands.count(binding.action().front())) << binding.rawAction();
        }
    }
    // Each window command with a key of its own is bound, and no other.
    std::set<std::string> withKeys;
    for (const WindowCommand& command : windowCommands()) {
        if (!command.defaultKey.empty()) withKeys.insert(std::string(command.word));
    }
    // Comparing the sets works both ways: a command with a default key but no binding fails, and
    // so does a bound command without a default key.
    EXPECT_EQ(commandsUsed, withKeys);
}

TEST_F(KeyBindingPaneModelTest, OpeningLoadsTheStoredConfigurationWithoutApplyingIt) {
    open();
    EXPECT_EQ(model_->currentConfName(), std::optional<std::string>("Mirl Default"));
    EXPECT_FALSE(model_->mappings().empty());
    EXPECT_FALSE(model_->shouldEnableEdit());
    EXPECT_EQ(sink_.editable, std::optional<bool>(false));
    // The initial load shows the bindings but leaves applying them to others.
    EXPECT_TRUE(applied_.empty());
    EXPECT_TRUE(sink_.alerts.empty());
    EXPECT_EQ(model_->numberOfRows(), 1u);
    EXPECT_FALSE(model_->rowValue(0).isHidden);
}

TEST_F(KeyBindingPaneModelTest, MissingStoredConfigurationFallsBackToTheDefault) {
    Preference::set(platform::defaults::Value("gone"), Preference::Key::currentInputConfigName);
    open();
    // The alert names the configuration that was asked for, not the default that was loaded in its
    // place.
    EXPECT_EQ(sink_.alerts, (decltype(sink_.alerts){{"keybinding_config.error", {"gone"}}}));
    EXPECT_EQ(model_->currentConfName(), std::optional<std::string>("Mirl Default"));
    EXPECT_EQ(stored(), "Mirl Default");
    // One application only: the failed load stopped before that step, and the fallback counts as a
    // normal load.
    ASSERT_EQ(applied_.size(), 1u);
    EXPECT_EQ(applied_[0], model_->mappings());
    EXPECT_FALSE(model_->isLoadingConfig());
}

TEST_F(KeyBindingPaneModelTest, UnreadableUserFolderKeepsTheStoredChoice) {
    Preference::set(platform::defaults::Value("mine"), Preference::Key::currentInputConfigName);
    // With the whole folder gone, "mine" has no path and the registry cannot list the folder. Both
    // are needed for the stored choice to survive the fallback.
    fs::remove_all(dir_ / "input_conf");
    open();
    EXPECT_EQ(model_->currentConfName(), std::optional<std::string>("Mirl Default"));
    EXPECT_EQ(stored(), "mine");
    EXPECT_EQ(applied_.size(), 1u);
}

TEST_F(KeyBindingPaneModelTest, SelectingAUserConfigurationLoadsStoresAndApplies) {
    // The second line starts with "#" but still counts as a binding, because "#@mirl" marks a
    // command of the application.
    writeUserFile("mine", "a stop\n#@mirl Ctrl+o open-file\n");
    open();
    ASSERT_EQ(model_->numberOfRows(), 2u);
    EXPECT_TRUE(model_->rowValue(1).isHidden);
    select("mine");
    EXPECT_EQ(model_->currentConfName(), std::optional<std::string>("mine"));
    EXPECT_EQ(model_->mappings().size(), 2u);
    EXPECT_TRUE(model_->shouldEnableEdit());
    EXPECT_EQ(stored(), "mine");
    ASSERT_EQ(applied_.size(), 1u);
    EXPECT_EQ(applied_[0].size(), 2u);
    // Selecting the current configuration again returns early, so nothing is applied a second
    // time.
    select("mine");
    EXPECT_EQ(applied_.size(), 1u);
}

TEST_F(KeyBindingPaneModelTest, NameCheck) {
    writeUserFile("mine", "");
    open();
    EXPECT_EQ(model_->configNameValidator(""), NameCheck::valueIsEmpty);
    EXPECT_EQ(model_->configNameValidator("Mirl Default"), NameCheck::valueAlreadyExists);
    EXPECT_EQ(model_->configNameValidator("mine"), NameCheck::valueAlreadyExists);
    // Neither case nor surrounding spaces are normalized, so both of these differ from "mine".
    EXPECT_EQ(model_->configNameValidator("Mine"), NameCheck::ok);
    EXPECT_EQ(model_->configNameValidator(" mine"), NameCheck::ok);
    // Names become file names in the user folder, never paths.
    for (const std::string& name :
         std::vector<std::string>{"a/b", "/etc/x", ".", "..", std::string("a\0b", 3)}) {
        // The last name is built with its length of 3; without it the string would end at the null
        // character and be the valid name "a".
        EXPECT_EQ(model_->configNameValidator(name), NameCheck::invalidName) << name;
    }
    // Only the exact names "." and ".." are refused, not names that begin with dots.
    EXPECT_EQ(model_->configNameValidator("..x"), NameCheck::ok);
}

TEST_F(KeyBindingPaneModelTest, NewConfigurationIsEmptyAndSelected) {
    open();
    model_->newConfFileAction();
    EXPECT_EQ(sink_.promptKey, "config.new");
    // Confirming runs the whole chain: path check, file creation, then a normal load that stores
    // the name and applies the empty list.
    sink_.enter("fresh");
    EXPECT_TRUE(fs::exists(userFile("fresh")));
    EXPECT_EQ(fs::file_size(userFile("fresh")), 0u);
    EXPECT_EQ(model_->currentConfName(), std::optional<std::string>("fresh"));
    EXPECT_EQ(stored(), "fresh");
    ASSERT_EQ(applied_.size(), 1u);
    EXPECT_TRUE(applied_[0].empty());
}

TEST_F(KeyBindingPaneModelTest, ExistingTargetFileAsksAndReveals) {
    open();
    writeUserFile("Taken", "");
    // The sink answers yes, which reveals the file, yet there is still no path to write to.
    EXPECT_EQ(model_->newConfigFilePath("Taken"), std::nullopt);
    EXPECT_EQ(sink_.asked, std::vector<std::string>{"config.file_existing"});
    EXPECT_EQ(sink_.revealed, std::vector<std::string>{userFile("Taken").string()});
    sink_.answer = false;
    EXPECT_EQ(model_->newConfigFilePath("Taken"), std::nullopt);
    // Still the one entry from the first call: after a "no" nothing is revealed.
    EXPECT_EQ(sink_.revealed.size(), 1u);
    EXPECT_EQ(model_->newConfigFilePath("free"), userFile("free").string());
}

TEST_F(KeyBindingPaneModelTest, DuplicateRenameAndDelete) {
    open();
    model_->duplicateConfFileAction();
    sink_.enter("copy");
    // The source is the read-only built-in file; duplicating it is a way to get an editable
    // version with the same bytes.
    EXPECT_EQ(readFile(userFile("copy")), key_binding_resources::defaultInputConf());
    EXPECT_TRUE(model_->shouldEnableEdit());
    EXPECT_EQ(stored(), "copy");

    model_->configFileListDoubleAction();
    EXPECT_EQ(sink_.promptKey, "config.rename");
    sink_.enter("renamed");
    EXPECT_FALSE(fs::exists(userFile("copy")));
    EXPECT_TRUE(fs::exists(userFile("renamed")));
    EXPECT_EQ(stored(), "renamed");
    EXPECT_EQ(model_->currentConfFilePath(),
              std::optional<std::string>(userFile("renamed").string()));

    // Deleting ends in a load of the default, so name, stored choice and row count all return to
    // where they began.
    model_->deleteConfFileAction();
    EXPECT_FALSE(fs::exists(userFile("renamed")));
    EXPECT_EQ(model_->currentConfName(), std::optional<std::string>("Mirl Default"));
    EXPECT_EQ(stored(), "Mirl Default");
    EXPECT_EQ(model_->numberOfRows(), 1u);
    EXPECT_TRUE(sink_.alerts.empty());

    // The default configuration is not renamed.
    sink_.promptKey.clear();
    // The key was cleared above, so it stays empty only if the action returns before opening a
    // prompt.
    model_->configFileListDoubleAction();
    EXPECT_TRUE(sink_.promptKey.empty());
}

TEST_F(KeyBindingPaneModelTest, Import) {
    open();
    fs::create_directories(dir_ / "elsewhere");
    std::ofstream(dir_ / "elsewhere" / "shared.conf") << "x quit\n";
    std::ofstream(dir_ / "elsewhere" / "upper.CONF") << "x quit\n";
    sink_.importChoice = (dir_ / "elsewhere" / "upper.CONF").string();
    // The ending differs only in case, which is enough for the file to be passed over.
    model_->importConfigBtnAction();
    EXPECT_EQ(model_->currentConfName(), std::optional<std::string>("Mirl Default"));

    sink_.importChoice = (dir_ / "elsewhere" / "shared.conf").string();
    model_->importConfigBtnAction();
    EXPECT_EQ(model_->currentConfName(), std::optional<std::string>("shared"));
    EXPECT_EQ(model_->mappings().size(), 1u);

    // Content different from the source's "x quit" shows below whether the second import overwrote
    // the file.
    writeUserFile("shared", "kept\n");
    model_->importConfigBtnAction();
    ASSERT_EQ(sink_.alerts.size(), 1u);
    EXPECT_EQ(sink_.alerts[0].first, "config.cannot_create");
    EXPECT_EQ(sink_.alerts[0].second.size(), 1u);
    EXPECT_EQ(readFile(userFile("shared")), "kept\n");
}

TEST_F(KeyBindingPaneModelTest, EditsAreSavedInTheGeneratedForm) {
    // Mixes what a hand-written file may contain: a comment line, Windows line ends, extra spaces
    // and a trailing remark.
    writeUserFile("mine", "# my notes\r\na   seek 5 # fwd\r\nb stop\r\n");
    open();
    select("mine");
    ASSERT_EQ(model_->mappings().size(), 2u);
    EXPECT_EQ(model_->mappings()[0].action(), (std::vector<std::string>{"seek", "5"}));
    // Matches only the second binding, whose key is changed next.
    model_->setFilter([](const KeyMapping& m) { return m.rawKey() == "b"; });
    EXPECT_EQ(model_->arrangedMappings().size(), 1u);

    // Indexes refer to the full list, not to the filtered view, where the same binding would be
    // number 0.
    model_->mappings()[1].setRawKey("Ctrl+#");
    model_->mappings().emplace_back(" ", "cycle pause", false, std::nullopt);
    changed();
    // The notes line is gone, while the remark after the action survives. "Ctrl+#" became
    // "Ctrl+SHARP" and the blank key became "SPACE", as either would be misread in its raw form.
    EXPECT_EQ(readFile(userFile("mine")),
              "# Generated by Mirl\n\na seek 5   # fwd\nCtrl+SHARP stop\nSPACE cycle pause\n");
    EXPECT_EQ(applied_.back().size(), 3u);
    // No key is "b" any more; without the filter the count would be 3.
    EXPECT_EQ(model_->arrangedMappings().size(), 0u);  // the filter is back

    auto again = KeyMapping::parseInputConf(userFile("mine").string());
    ASSERT_TRUE(again);
    // Equal because saving rewrites the keys in memory too, not just in the file.
    EXPECT_EQ(*again, model_->mappings());
}

TEST_F(KeyBindingPaneModelTest, BindingsTheFileCannotHoldAreRefused) {
    writeUserFile("mine", "a stop\n");
    open();
    select("mine");
    std::string before = readFile(userFile("mine"));
    // On a file line the "#1" would start a remark, so the action would not read back as it is.
    model_->mappings()[0].setRawAction("show-text #1");
    changed();
    ASSERT_EQ(sink_.alerts.size(), 1u);
    EXPECT_EQ(sink_.alerts[0].first, "config.cannot_write_binding");
    EXPECT_EQ(sink_.alerts[0].second[0], "a");
    EXPECT_EQ(readFile(userFile("mine")), before);
    // Still applied, still shown.
    EXPECT_EQ(applied_.back()[0].rawAction(), "show-text #1");

    // An empty action is refused as well, which brings the total to two alerts.
    model_->mappings()[0].setRawAction("");
    changed();
    EXPECT_EQ(sink_.alerts.size(), 2u);
    EXPECT_EQ(readFile(userFile("mine")), before);
}

TEST_F(KeyBindingPaneModelTest, FailedWriteIsReported) {
    writeUserFile("mine", "a stop\n");
    open();
    select("mine");
    // Removed after loading, so the model still has a path but the write has no folder to go to.
    fs::remove_all(dir_ / "input_conf");
    changed();
    ASSERT_EQ(sink_.alerts.size(), 1u);
    EXPECT_EQ(sink_.alerts[0].first, "config.cannot_write");
}

TEST_F(KeyBindingPaneModelTest, UnreadableDefaultDoesNotFallBackWithoutEnd) {
    // A directory where the default file belongs cannot be read as a configuration, so the
    // fallback fails too.
    fs::create_directories(dir_ / "cache" / "blocked.conf");
    registry_ =
        std::make_unique<InputConfigRegistry>(dir_ / "input_conf", dir_ / "cache" / "blocked.conf");
    Preference::set(platform::defaults::Value("gone"), Preference::Key::currentInputConfigName);
    open();
    // One alert for "gone" and one for the default; endless fallback would not get this far.
    EXPECT_EQ(sink_.alerts.size(), 2u);
    EXPECT_EQ(model_->currentConfName(), std::optional<std::string>("Mirl Default"));
    EXPECT_TRUE(model_->mappings().empty());
    EXPECT_FALSE(model_->shouldEnableEdit());
}

}  // namespace
}  // namespace mirl
