/*
 * Keeps settings in two maps under one mutex, stored values over registered ones, and saves the
 * stored map to a file. A change updates the map under the lock, releases it, schedules a write
 * and then calls the observers of the key. Writes started by the queue, by flush() or by the
 * destructor all meet in writeNow(), which copies the state under the lock and does the file work
 * outside it. No handler or observer is called with a lock held, because each may come back into
 * the store.
 */
#include "platform/defaults/user_defaults.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/files/base_folders.h"

namespace mirl::platform::defaults {

// Owned by the store and only weakly referenced by each Observation, so it expires with the store.
// Ids start at 1, which leaves 0 to mean no observation. Observers are held by shared pointer so
// that changed() can take them out of the lock cheaply and keep them alive during the call.
struct UserDefaults::Observation::Registry {
    std::mutex mutex;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::pair<std::string, std::shared_ptr<Observer>>> observers;
};

UserDefaults::Observation::Observation(std::weak_ptr<Registry> registry, std::uint64_t id)
    : registry_(std::move(registry)), id_(id) {}

UserDefaults::Observation::~Observation() { remove(); }

// Moving the weak pointer empties the source, so its destructor finds no registry and cannot end
// the observation that now belongs here.
UserDefaults::Observation::Observation(Observation&& other) noexcept
    : registry_(std::move(other.registry_)), id_(other.id_) {
    other.id_ = 0;
}

UserDefaults::Observation& UserDefaults::Observation::operator=(Observation&& other) noexcept {
    // Without this check a self-move would call remove() and end the very observation it should
    // keep.
    if (this != &other) {
        remove();
        registry_ = std::move(other.registry_);
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

// Works in any state: lock() gives null once the store is gone or after an earlier remove(), and
// erasing an id that is not there does nothing.
void UserDefaults::Observation::remove() {
    if (const auto registry = registry_.lock()) {
        std::lock_guard lock(registry->mutex);
        registry->observers.erase(id_);
    }
    registry_.reset();
    id_ = 0;
}

bool UserDefaults::Observation::isActive() const {
    const auto registry = registry_.lock();
    if (!registry) return false;
    std::lock_guard lock(registry->mutex);
    return registry->observers.contains(id_);
}

namespace {

// Never destroyed: the standard store may still warn while the process
// exits, after other statics are gone.
std::mutex& handlerMutex() {
    static auto* const mutex = new std::mutex;
    return *mutex;
}

UserDefaults::WarningHandler& warningHandler() {
    static auto* const handler = new UserDefaults::WarningHandler;
    return *handler;
}

// Unlike the two above, this one is destroyed at exit, so a store with no other owner runs its
// destructor and writes its pending changes.
std::shared_ptr<UserDefaults>& standardStore() {
    static std::shared_ptr<UserDefaults> store;
    return store;
}

// Callers lock this before they touch standardStore(), so it is constructed first and therefore
// destroyed after the store.
std::mutex& standardMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

UserDefaults::UserDefaults(std::optional<std::filesystem::path> file)
    : UserDefaults(std::move(file), true) {}

// The file is read in the constructor, before another thread can know the store, so no lock is
// taken. The warnings are kept whether or not they are reported here; standard() passes false and
// reports them itself.
UserDefaults::UserDefaults(std::optional<std::filesystem::path> file, bool reportLoadWarnings)
    : file_(std::move(file)), observers_(std::make_shared<Observation::Registry>()) {
    if (file_) {
        DefaultsFile::Contents contents = DefaultsFile(*file_).load();
        stored_ = std::move(contents.values);
        unreadable_ = std::move(contents.unreadable);
        hasDomain_ = contents.existed;
        loadWarnings_ = std::move(contents.warnings);
        if (reportLoadWarnings) {
            for (const auto& warning : loadWarnings_) warn(warning);
        }
    }
}

// Runs before any member goes away. After a successful flush, a queued write that still runs finds
// dirty_ false and returns.
UserDefaults::~UserDefaults() {
    if (file_) flush();
}

std::filesystem::path UserDefaults::standardFilePath() {
    return files::BaseFolders::appConfigFolder() / "preferences.json";
}

UserDefaults& UserDefaults::standard() {
    std::shared_ptr<UserDefaults> opened;
    {
        std::lock_guard lock(standardMutex());
        auto& store = standardStore();
        if (store) return *store;
        // std::make_shared cannot reach the private constructor, hence the plain new.
        store.reset(new UserDefaults(standardFilePath(), false));
        opened = store;
    }
    // Reported once the store is in place: a handler that logs may read
    // settings, which must find it rather than wait for it.
    for (const auto& warning : opened->loadWarnings()) warn(warning);
    return *opened;
}

// References returned earlier by standard() still mean the old store, which lives on only while
// someone else shares it. A null store empties the slot, so the next standard() opens the file.
void UserDefaults::replaceStandardForTesting(std::shared_ptr<UserDefaults> store) {
    std::lock_guard lock(standardMutex());
    standardStore() = std::move(store);
}

void UserDefaults::setWarningHandler(WarningHandler handler) {
    std::lock_guard lock(handlerMutex());
    warningHandler() = std::move(handler);
}

void UserDefaults::warn(const std::string& message) {
    // The copy lets the handler run unlocked, so it may warn again or install another handler. An
    // empty handler, as set by nullptr, selects standard error.
    WarningHandler handler;
    {
        std::lock_guard lock(handlerMutex());
        handler = warningHandler();
    }
    if (handler) {
        handler(message);
    } else {
        std::fprintf(stderr, "preferences: %s\n", message.c_str());
    }
}

// Observers are told of each key given, even when its value is unchanged or hidden by a stored
// one. dirty_ stays as it is, since registered values are not written to the file.
void UserDefaults::registerDefaults(const Value::Dictionary& defaults) {
    std::vector<std::string> changedKeys;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [key, value] : defaults) {
            registered_.insert_or_assign(key, value);
            changedKeys.push_back(key);
        }
    }
    for (const auto& key : changedKeys) changed(key);
}

std::optional<Value> UserDefaults::object(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (const auto stored = stored_.find(key); stored != stored_.end()) return stored->second;
    if (const auto registered = registered_.find(key); registered != registered_.end()) {
        return registered->second;
    }
    return std::nullopt;
}

std::optional<Value> UserDefaults::registeredValue(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto found = registered_.find(key);
    if (found == registered_.end()) return std::nullopt;
    return found->second;
}

std::optional<Value> UserDefaults::storedValue(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto found = stored_.find(key);
    if (found == stored_.end()) return std::nullopt;
    return found->second;
}

std::optional<Value::Dictionary> UserDefaults::persistentDomain() const {
    std::lock_guard lock(mutex_);
    // hasDomain_ stays true after the last key is removed, so the answer is then an empty
    // dictionary rather than nothing.
    if (!hasDomain_) return std::nullopt;
    return stored_;
}

// Tries the stored value, then the registered one, taking the first that converts: "half" stored
// over a registered 0.5 reads as 0.5 for a double. convert runs with mutex_ held, so it must not
// call the store. Callers name T because a lambda gives nothing to deduce it from.
template <typename T>
std::optional<T> UserDefaults::read(
    const std::string& key, const std::function<std::optional<T>(const Value&)>& convert) const {
    std::lock_guard lock(mutex_);
    if (const auto stored = stored_.find(key); stored != stored_.end()) {
        if (auto value = convert(stored->second)) return value;
    }
    if (const auto registered = registered_.find(key); registered != registered_.end()) {
        return convert(registered->second);
    }
    return std::nullopt;
}

bool UserDefaults::boolValue(const std::string& key) const {
    return read<bool>(key, [](const Value& v) { return v.toBool(); }).value_or(false);
}

std::int64_t UserDefaults::integer(const std::string& key) const {
    return read<std::int64_t>(key, [](const Value& v) { return v.toInteger(); }).value_or(0);
}

double UserDefaults::doubleValue(const std::string& key) const {
    return read<double>(key, [](const Value& v) { return v.toDouble(); }).value_or(0.0);
}

float UserDefaults::floatValue(const std::string& key) const {
    return static_cast<float>(doubleValue(key));
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    return read<std::string>(key, [](const Value& v) -> std::optional<std::string> {
        if (const auto* s = v.ifString()) return *s;
        return std::nullopt;
    });
}

std::optional<Value::Bytes> UserDefaults::data(const std::string& key) const {
    return read<Value::Bytes>(key, [](const Value& v) -> std::optional<Value::Bytes> {
        if (const auto* d = v.ifData()) return *d;
        return std::nullopt;
    });
}

std::optional<Value::Array> UserDefaults::array(const std::string& key) const {
    return read<Value::Array>(key, [](const Value& v) -> std::optional<Value::Array> {
        if (const auto* a = v.ifArray()) return *a;
        return std::nullopt;
    });
}

std::optional<std::vector<std::string>> UserDefaults::stringArray(const std::string& key) const {
    return read<std::vector<std::string>>(key, [](const Value& v) { return v.toStringArray(); });
}

std::optional<Value::Dictionary> UserDefaults::dictionary(const std::string& key) const {
    return read<Value::Dictionary>(key, [](const Value& v) -> std::optional<Value::Dictionary> {
        if (const auto* d = v.ifDictionary()) return *d;
        return std::nullopt;
    });
}

void UserDefaults::set(const std::string& key, Value value) {
    {
        std::lock_guard lock(mutex_);
        stored_.insert_or_assign(key, std::move(value));
        // The key may have been kept as an unreadable entry; it must not be written to the file in
        // both forms.
        unreadable_.erase(key);
        hasDomain_ = true;
        dirty_ = true;
    }
    scheduleWrite();
    changed(key);
}

void UserDefaults::remove(const std::string& key) {
    {
        std::lock_guard lock(mutex_);
        // The sum makes both erasures happen; with || a stored value would leave the unreadable
        // entry in place.
        const bool had = stored_.erase(key) + unreadable_.erase(key) > 0;
        if (!had) return;
        dirty_ = true;
    }
    scheduleWrite();
    changed(key);
}

UserDefaults::Observation UserDefaults::observe(const std::string& key, Observer observer) {
    std::lock_guard lock(observers_->mutex);
    // Ids are not reused, so an old Observation cannot erase a newer observer.
    const std::uint64_t id = observers_->nextId++;
    observers_->observers.emplace(id,
                                  std::pair(key, std::make_shared<Observer>(std::move(observer))));
    return Observation(observers_, id);
}

// Calls observers in the order they were added, as the map is sorted by id. The list is fixed
// before the first call: one added meanwhile waits for the next change, and one removed meanwhile
// may still be called.
void UserDefaults::changed(const std::string& key) {
    std::vector<std::shared_ptr<Observer>> toCall;
    {
        std::lock_guard lock(observers_->mutex);
        for (const auto& [id, entry] : observers_->observers) {
            if (entry.first == key) toCall.push_back(entry.second);
        }
    }
    // Called outside the lock: an observer may read, write or stop observing.
    for (const auto& observer : toCall) (*observer)(key);
}

void UserDefaults::scheduleWrite() {
    if (!file_) return;
    {
        std::lock_guard lock(mutex_);
        // A task is already waiting and will copy the state when it runs, so a hundred quick
        // changes can share one write.
        if (writeScheduled_) return;
        writeScheduled_ = true;
    }
    // The writer's thread is started by the first change, not by opening
    // the store: reading settings (as the first log line does, on whatever
    // thread it is logged from) then never needs a thread. When none can be
    // had the change is written on the caller's thread instead of lost.
    dispatch::SerialQueue* writer = nullptr;
    {
        std::lock_guard lock(writerMutex_);
        if (!writer_) {
            try {
                // If this throws, writer_ stays null and the next scheduled write tries again.
                writer_ =
                    std::make_unique<dispatch::SerialQueue>("com.quorvant.mirl.defaults.writer");
            } catch (const std::system_error&) {
            }
        }
        writer = writer_.get();
    }
    if (!writer) {
        if (const auto error = writeNow()) warn(*error);
        return;
    }
    writer->async([this] {
        if (const auto error = writeNow()) warn(*error);
    });
}

std::optional<std::string> UserDefaults::flush() {
    if (!file_) return std::nullopt;
    return writeNow();
}

// writeMutex_ keeps file writes one at a time and is taken before mutex_; keep that order. It is
// held until a failure has set dirty_ again, so a waiting flush() sees the failure and retries.
std::optional<std::string> UserDefaults::writeNow() {
    std::lock_guard writing(writeMutex_);
    Value::Dictionary values;
    std::map<std::string, std::string> unreadable;
    {
        std::lock_guard lock(mutex_);
        // Cleared in the same locked step that copies the state, so a change made after the copy
        // schedules a new write instead of relying on this one.
        writeScheduled_ = false;
        if (!dirty_) return std::nullopt;
        // Cleared before the write, not after it, or a change made during the write would be
        // marked as saved.
        dirty_ = false;
        values = stored_;
        unreadable = unreadable_;
    }
    auto error = DefaultsFile(*file_).write(values, unreadable);
    if (error) {
        std::lock_guard lock(mutex_);
        dirty_ = true;
    }
    return error;
}

std::vector<std::string> UserDefaults::loadWarnings() const {
    std::lock_guard lock(mutex_);
    return loadWarnings_;
}

}  // namespace mirl::platform::defaults
