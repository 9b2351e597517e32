/*
 * Exercises the settings store both in memory and on a real file in a temporary folder. The
 * fixture gives each test its own path and collects warnings in a list. Tests of persistence close
 * one store, which flushes it, and then open another on the same file or read its text directly.
 * The rest cover fallback between stored and registered values, observers, parallel writers and a
 * process that cannot start a thread.
 */
#include "platform/defaults/user_defaults.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace mirl::platform::defaults {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    return buffer.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of the statement, so a store opened next sees the
    // full text. Existing content is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

class UserDefaultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep tests that run side by side apart. Anything left by an
        // earlier run under the same name is removed first.
        folder = fs::temp_directory_path() /
                 ("mirl-defaults-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        file = folder / "com.quorvant.mirl" / "preferences.json";
        UserDefaults::setWarningHandler([this](const std::string& m) { warnings.push_back(m); });
    }
    void TearDown() override {
        // The handler captures this fixture, so it must be gone before the fixture is destroyed.
        UserDefaults::setWarningHandler(nullptr);
        fs::remove_all(folder);
    }

    std::vector<fs::path> filesInFolder() const {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(file.parent_path())) {
            names.push_back(entry.path().filename());
        }
        // Directory order is unspecified; sorting makes the result comparable with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
    fs::path file;
    std::vector<std::string> warnings;
};

// Follows one key through its layers: 0 with nothing known, 1 once registered, 3 once stored, and
// 1 again after removal. The registered value stays readable beneath the stored one.
TEST_F(UserDefaultsTest, StoredValuesHideRegisteredOnesUntilRemoved) {
    UserDefaults store(std::nullopt);
    EXPECT_FALSE(store.object("logLevel").has_value());  // unregistered: no value
    EXPECT_EQ(store.integer("logLevel"), 0);
    store.registerDefaults({{"logLevel", 1}, {"name", "auto"}});
    EXPECT_EQ(store.integer("logLevel"), 1);
    store.set("logLevel", 3);
    EXPECT_EQ(store.integer("logLevel"), 3);
    EXPECT_EQ(store.registeredValue("logLevel"), Value(1));
    EXPECT_EQ(store.storedValue("logLevel"), Value(3));
    store.remove("logLevel");
    EXPECT_EQ(store.integer("logLevel"), 1);
    EXPECT_FALSE(store.storedValue("logLevel").has_value());
    EXPECT_EQ(store.string("name"), "auto");
}

// Each key gets a stored value that its typed read cannot convert, so the registered default must
// answer. Numbers are not turned into text either: 12 stored under "text" still reads as
// "default".
TEST_F(UserDefaultsTest, TypedReadsFallBackPerKeyOnAValueOfTheWrongKind) {
    UserDefaults store(std::nullopt);
    store.registerDefaults({{"flag", true},
                            {"count", 7},
                            {"ratio", 0.5},
                            {"text", "default"},
                            {"list", Value::stringArray({"x"})},
                            {"blob", Value::Bytes{1}},
                            {"other", 42}});
    store.set("flag", "yes please");
    store.set("count", Value::Array{});
    store.set("ratio", "half");
    store.set("text", 12);
    store.set("list", Value(Value::Array{1}));
    store.set("blob", "text");
    EXPECT_TRUE(store.boolValue("flag"));
    EXPECT_EQ(store.integer("count"), 7);
    EXPECT_EQ(store.doubleValue("ratio"), 0.5);
    EXPECT_EQ(store.string("text"), "default");
    EXPECT_EQ(store.stringArray("list"), (std::vector<std::string>{"x"}));
    EXPECT_EQ(store.data("blob"), (Value::Bytes{1}));
    EXPECT_EQ(store.integer("other"), 42);
    // Without a usable default the type's own fallback answers.
    store.set("unregistered", "text");
    // No default was registered for this key, so a failed conversion ends at false, 0 or nothing,
    // while the read that matches the kind still works.
    EXPECT_FALSE(store.boolValue("unregistered"));
    EXPECT_EQ(store.integer("unregistered"), 0);
    EXPECT_FALSE(store.array("unregistered").has_value());
    EXPECT_EQ(store.string("unregistered"), "text");
}

TEST_F(UserDefaultsTest, FloatsReadBackInSinglePrecision) {
    UserDefaults store(std::nullopt);
    store.registerDefaults({{"position", 0.1f}});
    EXPECT_EQ(store.floatValue("position"), 0.1f);
    // Widened to a double, 0.1f is about 0.10000000149, not 0.1. Only the narrowing in
    // floatValue() brings back the number that was registered.
    EXPECT_NE(store.doubleValue("position"), 0.1);
}

// The address space mapped now, as the limit counts it.
rlim_t mappedBytes() {
    unsigned long long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        // The first field of statm is the total program size in pages, so 2500 pages of 4096 bytes
        // give 10240000 bytes. A failed read counts as 0.
        if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return static_cast<rlim_t>(pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE)));
}

// Opening and reading the store needs no thread, and a change made where no
// thread can be had is written at once rather than lost or thrown.
TEST_F(UserDefaultsTest, WithoutRoomForAThreadAChangeIsWrittenOnTheCallersThread) {
#if defined(MIRL_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the sanitizer's own mappings need more room";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the sanitizer's own mappings need more room";
#endif
#endif
    writeFile(file, "{}");
    // The limit would hamper every later test in this process, so it is set in a child, which
    // reports through its exit code: 90 for the limit, 4 for the read, 5 for the write and 3 for
    // an exception.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Leaves 2 MiB beyond what is mapped now: enough for small allocations, but not for the
        // usual 8 MiB stack of a new thread.
        const rlim_t room = mappedBytes() + (rlim_t{2} << 20);
        const rlimit limit{room, room};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(90);
        try {
            UserDefaults store(file);
            if (store.integer("volume") != 0) std::_Exit(4);
            store.set("volume", 42);
            // Read straight after set(), with no flush, so the change must already be in the file.
            const auto written = DefaultsFile(file).load().values;
            const auto volume = written.find("volume");
            // _Exit runs no destructors, so the store cannot make up for a missing write on its
            // way out, and the child never returns into the test runner.
            std::_Exit(volume != written.end() && volume->second == Value(42) ? 0 : 5);
        } catch (...) {
            std::_Exit(3);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this must hold before WEXITSTATUS means
    // anything.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(UserDefaultsTest, ValuesPersistAcrossStoresAndTheFileIsWrittenAtomically) {
    {
        UserDefaults store(file);
        // There is no file yet and nothing has been set; the registration that follows does not
        // create a domain either.
        EXPECT_FALSE(store.persistentDomain().has_value());
        store.registerDefaults({{"volume", 100}});
        store.set("volume", 55);
        store.set("path", "/tmp/a b.mkv");
        store.set("art", Value::Bytes{9, 8, 7});
        EXPECT_EQ(store.flush(), std::nullopt);
        // Only the file itself: no temporary left behind.
        EXPECT_EQ(filesInFolder(), (std::vector<fs::path>{"preferences.json"}));
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::others_read, fs::perms::none);
        // Comes after the flush, so it reaches the file only through a later write, at the latest
        // the one made on destruction.
        store.set("late", true);  // written by the destructor
    }
    UserDefaults reopened(file);
    ASSERT_TRUE(reopened.persistentDomain().has_value());
    EXPECT_EQ(reopened.integer("volume"), 55);
    EXPECT_EQ(reopened.string("path"), "/tmp/a b.mkv");
    EXPECT_EQ(reopened.data("art"), (Value::Bytes{9, 8, 7}));
    EXPECT_TRUE(reopened.boolValue("late"));
    EXPECT_FALSE(reopened.object("registeredOnly").has_value());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(UserDefaultsTest, AFileThatDoesNotParseIsMovedAsideAndTheDefaultsApply) {
    // Two closing braces are missing. The 3 is still legible in the text but must not be used, so
    // the registered 1 answers below.
    const std::string damaged = "{\"values\": {\"logLevel\": {\"int\": 3}";  // cut short
    writeFile(file, damaged);
    UserDefaults store(file);
    store.registerDefaults({{"logLevel", 1}});
    EXPECT_EQ(store.integer("logLevel"), 1);
    EXPECT_FALSE(store.persistentDomain().has_value());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("moved to"), std::string::npos);
    // The same warning is both reported to the handler and kept in the store.
    EXPECT_EQ(store.loadWarnings(), warnings);

    const auto names = filesInFolder();
    ASSERT_EQ(names.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the ending open.
    EXPECT_EQ(names[0].string().rfind("preferences.json.unreadable-", 0), 0u);
    EXPECT_EQ(readFile(file.parent_path() / names[0]), damaged);

    // A new file is written beside the kept copy; a second bad file does not
    // replace the first copy.
    store.set("logLevel", 2);
    // The flush also waits for a background write in progress, so no late write can replace the
    // bad text put in the file next.
    ASSERT_EQ(store.flush(), std::nullopt);
    writeFile(file, "not json");
    UserDefaults again(file);
    // Both files are kept copies, since preferences.json itself has been moved away again. The
    // second copy needed a name of its own.
    EXPECT_EQ(filesInFolder().size(), 2u);
    EXPECT_EQ(readFile(file.parent_path() / names[0]), damaged);
}

// Changing "volume" rewrites the whole file, which must carry the entry for "future" along. Only
// setting "future" itself drops the old text.
TEST_F(UserDefaultsTest, AnUnreadableEntryIsKeptInTheFileUntilTheKeyIsWritten) {
    writeFile(file, R"({"values": {"future": {"colour": "red"}, "volume": {"int": 30}}})");
    {
        UserDefaults store(file);
        EXPECT_EQ(store.integer("volume"), 30);
        // To a reader the entry does not exist, although it is still held for writing back.
        EXPECT_FALSE(store.object("future").has_value());
        EXPECT_EQ(warnings.size(), 1u);
        store.set("volume", 31);
    }
    EXPECT_NE(readFile(file).find("\"colour\""), std::string::npos);
    {
        UserDefaults store(file);
        store.set("future", "blue");
    }
    EXPECT_EQ(readFile(file).find("\"colour\""), std::string::npos);
}

TEST_F(UserDefaultsTest, ObserversSeeChangesOfTheirKeyUntilRemoved) {
    UserDefaults store(std::nullopt);
    std::vector<std::string> seen;
    auto observation = store.observe("a", [&](const std::string& key) {
        // Reading the store from inside the observer would deadlock if set() still held its lock.
        // It also shows that the new value is in place before the call.
        seen.push_back(key + "=" + std::to_string(store.integer(key)));
    });
    auto other = store.observe("b", [&](const std::string& key) { seen.push_back(key); });
    store.set("a", 1);
    store.set("b", 2);
    store.set("c", 3);
    store.remove("a");
    store.remove("a");  // nothing stored: no change, no call
    // After the removal "a" has neither a stored nor a registered value, so the observer reads 0.
    EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "b", "a=0"}));
    EXPECT_TRUE(observation.isActive());
    observation.remove();
    EXPECT_FALSE(observation.isActive());
    store.set("a", 5);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(UserDefaultsTest, AnObservationMayOutliveItsStore) {
    UserDefaults::Observation observation;
    {
        UserDefaults store(std::nullopt);
        // The temporary is moved from and then destroyed; its destructor must not end the
        // observation just taken over.
        observation = store.observe("a", [](const std::string&) {});
        EXPECT_TRUE(observation.isActive());
    }
    EXPECT_FALSE(observation.isActive());
    // With the registry gone this must do nothing, as must the destructor that follows.
    observation.remove();
}

// Four threads set 200 different keys each, so 800 must be in the file. Writes overlap with
// changes here, and a change that falls between the copy and the end of a write must still be
// saved.
TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing) {
    {
        UserDefaults store(file);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&store, t] {
                for (int i = 0; i < 200; ++i) {
                    store.set("k" + std::to_string(t) + "-" + std::to_string(i), i);
                    (void)store.integer("k0-0");
                }
            });
        }
        // The threads hold a reference to the store, so they must end before the block destroys
        // it.
        for (auto& thread : threads) thread.join();
    }
    UserDefaults reopened(file);
    EXPECT_EQ(reopened.persistentDomain()->size(), 800u);
    EXPECT_EQ(reopened.integer("k3-199"), 199);
}

TEST_F(UserDefaultsTest, TheStandardFileFollowsTheConfigFolder) {
    ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    // Only the path is asked for; the standard store is not opened, so nothing is created there.
    EXPECT_EQ(UserDefaults::standardFilePath(),
              fs::path("/somewhere/config/com.quorvant.mirl/preferences.json"));
    ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
    ::setenv("HOME", "/home/u", 1);
    // The path is worked out afresh at each call, so the changed variables take effect at once.
    // With the relative folder ignored, .config under HOME is used.
    EXPECT_EQ(UserDefaults::standardFilePath(),
              fs::path("/home/u/.config/com.quorvant.mirl/preferences.json"));
}

}  // namespace
}  // namespace mirl::platform::defaults
