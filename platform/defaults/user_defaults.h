#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/defaults/defaults_file.h"
#include "platform/defaults/value.h"
#include "platform/dispatch/serial_queue.h"

namespace mirl::platform::defaults {

// The settings store of the application: a persistent domain (what the user
// changed, kept in a file) over a registration domain (the defaults the
// application registers at every launch, never stored). A read answers the
// stored value, else the registered one, else nothing. Every member may be
// called from any thread.
//
// The standard store keeps its file at
// $XDG_CONFIG_HOME/com.quorvant.mirl/preferences.json (~/.config when the
// variable is unset). Changes are written in the background, coalesced, each
// write atomic; flush() writes at once and destruction flushes.
class UserDefaults {
  public:
    using Observer = std::function<void(const std::string& key)>;
    using WarningHandler = std::function<void(const std::string& message)>;

    // Ends an observation when destroyed or removed. Outliving the store is
    // harmless.
    class Observation {
      public:
        Observation() = default;
        ~Observation();
        Observation(Observation&& other) noexcept;
        Observation& operator=(Observation&& other) noexcept;
        Observation(const Observation&) = delete;
        Observation& operator=(const Observation&) = delete;

        void remove();
        bool isActive() const;

      private:
        friend class UserDefaults;
        struct Registry;
        Observation(std::weak_ptr<Registry> registry, std::uint64_t id);

        std::weak_ptr<Registry> registry_;
        std::uint64_t id_ = 0;
    };

    // A store kept in `file`, read now. Without a file the store lives in
    // memory only (tests).
    explicit UserDefaults(std::optional<std::filesystem::path> file);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The application's store, opened on first use.
    static UserDefaults& standard();
    static std::filesystem::path standardFilePath();
    // Makes standard() answer `store` (nothing restores the file-backed one).
    static void replaceStandardForTesting(std::shared_ptr<UserDefaults> store);

    // Where warnings about the file go (standard error until one is set).
    // The handler runs without any lock of the store held, and may itself
    // read settings.
    static void setWarningHandler(WarningHandler handler);

    // Adds to the registration domain; a later registration of a key wins.
    void registerDefaults(const Value::Dictionary& defaults);

    std::optional<Value> object(const std::string& key) const;
    std::optional<Value> registeredValue(const std::string& key) const;
    std::optional<Value> storedValue(const std::string& key) const;
    // The stored settings; nothing when the user never stored any and there
    // was no file.
    std::optional<Value::Dictionary> persistentDomain() const;

    // Typed reads. A stored value that cannot be read as the type asked for
    // gives way to the registered default, and that to the type's fallback
    // (false, 0, nothing); one bad value never affects another key.
    bool boolValue(const std::string& key) const;
    std::int64_t integer(const std::string& key) const;
    double doubleValue(const std::string& key) const;
    float floatValue(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;
    std::optional<Value::Bytes> data(const std::string& key) const;
    std::optional<Value::Array> array(const std::string& key) const;
    std::optional<std::vector<std::string>> stringArray(const std::string& key) const;
    std::optional<Value::Dictionary> dictionary(const std::string& key) const;

    void set(const std::string& key, Value value);
    void remove(const std::string& key);

    // `observer` runs after every change of `key` (set, remove, or a new
    // registered default), on the thread that made the change.
    [[nodiscard]] Observation observe(const std::string& key, Observer observer);

    // Writes pending changes now. Returns an error text on failure.
    std::optional<std::string> flush();

    // Warnings met while reading the file, kept for the log once it is up.
    std::vector<std::string> loadWarnings() const;
    const std::optional<std::filesystem::path>& file() const { return file_; }

  private:
    UserDefaults(std::optional<std::filesystem::path> file, bool reportLoadWarnings);

    template <typename T>
    std::optional<T> read(const std::string& key,
                          const std::function<std::optional<T>(const Value&)>& convert) const;
    void changed(const std::string& key);
    void scheduleWrite();
    std::optional<std::string> writeNow();
    static void warn(const std::string& message);

    const std::optional<std::filesystem::path> file_;
    mutable std::mutex mutex_;
    Value::Dictionary registered_;
    Value::Dictionary stored_;
    std::map<std::string, std::string> unreadable_;
    bool hasDomain_ = false;
    bool dirty_ = false;
    bool writeScheduled_ = false;
    std::vector<std::string> loadWarnings_;
    std::mutex writeMutex_;
    std::shared_ptr<Observation::Registry> observers_;
    std::mutex writerMutex_;
    // Last, so it is joined before the state its tasks use goes away. Made
    // by the first change.
    std::unique_ptr<dispatch::SerialQueue> writer_;
};

}  // namespace mirl::platform::defaults
