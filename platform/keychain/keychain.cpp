/*
 * Stores, finds, changes and deletes passwords as libsecret items that are identified by their
 * attributes. Each public operation passes a lambda to runBounded, which runs it on a thread of
 * its own with a cancellable; the lambda connects to the service, searches and then acts on the
 * items found. Failures are thrown as KeychainError on the worker and rethrown in the caller. The
 * lambdas capture copies of their arguments, because after a timeout they can outlive the call
 * that started them.
 */
#include "platform/keychain/keychain.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/thread_reaper.h"

namespace mirl::platform::keychain {

namespace {

constexpr const char* kService = "service";
constexpr const char* kClass = "class";
constexpr const char* kAccount = "account";
constexpr const char* kServer = "server";
constexpr const char* kPort = "port";
constexpr const char* kProtocol = "protocol";

// Built once on first use and kept for the life of the process, so the pointer stays valid. The
// zeroed entries after the last attribute end the list. With SECRET_SCHEMA_NONE the schema name
// takes part in matching, so a changed name would no longer find items saved under the old one.
const SecretSchema* passwordSchema() {
    static const SecretSchema schema = [] {
        SecretSchema value{};
        value.name = "com.quorvant.mirl.Password";
        value.flags = SECRET_SCHEMA_NONE;
        value.attributes[0] = {kService, SECRET_SCHEMA_ATTRIBUTE_STRING};
        value.attributes[1] = {kClass, SECRET_SCHEMA_ATTRIBUTE_STRING};
        value.attributes[2] = {kAccount, SECRET_SCHEMA_ATTRIBUTE_STRING};
        value.attributes[3] = {kServer, SECRET_SCHEMA_ATTRIBUTE_STRING};
        value.attributes[4] = {kPort, SECRET_SCHEMA_ATTRIBUTE_INTEGER};
        value.attributes[5] = {kProtocol, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return value;
    }();
    return &schema;
}

struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct HashTableDeleter {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueDeleter {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ServicePointer = std::unique_ptr<SecretService, GObjectDeleter>;
using ItemPointer = std::unique_ptr<SecretItem, GObjectDeleter>;
using Attributes = std::unique_ptr<GHashTable, HashTableDeleter>;
using ValuePointer = std::unique_ptr<SecretValue, SecretValueDeleter>;

// Takes ownership of the error: the text is copied before the error is freed. A null error gives
// an empty message.
std::string takeMessage(GError* error) {
    std::string message = error != nullptr && error->message != nullptr ? error->message : "";
    g_clear_error(&error);
    return message;
}

[[noreturn]] void throwFailure(GError* error) {
    throw KeychainError(KeychainError::Code::failed, takeMessage(error));
}

// The table frees its keys and values with g_free, which is why put inserts duplicates; a literal
// inserted directly would be freed as if it were heap memory.
Attributes newAttributes() {
    return Attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
}

void put(GHashTable* table, const char* key, const std::string& value) {
    g_hash_table_insert(table, g_strdup(key), g_strdup(value.c_str()));
}

// Fields without a value are left out instead of stored empty, which is what lets them match
// anything. A query with a service, server "media.example" and port 443 gives four attributes:
// service, class "internet", server and port "443".
Attributes attributesFor(const KeychainQuery& query) {
    Attributes table = newAttributes();
    put(table.get(), kService, query.service);
    put(table.get(), kClass, query.isInternetPassword() ? "internet" : "generic");
    if (query.account) put(table.get(), kAccount, *query.account);
    if (query.server) put(table.get(), kServer, *query.server);
    // libsecret passes attribute values as strings, even those the schema declares as integers.
    if (query.port) put(table.get(), kPort, std::to_string(*query.port));
    if (query.protocol) put(table.get(), kProtocol, *query.protocol);
    return table;
}

KeychainQuery exactQuery(const KeychainItem& item) {
    return {item.service, item.account, item.server, item.port, item.protocol};
}

// Keeps a missing attribute (no value) apart from one that is present but empty.
std::optional<std::string> attribute(GHashTable* table, const char* key) {
    auto* value = static_cast<const char*>(g_hash_table_lookup(table, key));
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// Attributes of the item other than the schema name libsecret adds.
guint ownAttributeCount(GHashTable* table) {
    guint count = g_hash_table_size(table);
    return g_hash_table_contains(table, "xdg:schema") ? count - 1 : count;
}

// Every failure to connect becomes serviceUnavailable, a cancelled attempt included; in that case
// the caller has already been given timedOut.
ServicePointer connect(GCancellable* cancellable) {
    GError* error = nullptr;
    SecretService* service =
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, &error);
    if (service == nullptr) {
        throw KeychainError(KeychainError::Code::serviceUnavailable, takeMessage(error));
    }
    return ServicePointer(service);
}

std::vector<ItemPointer> search(SecretService* service, const KeychainQuery& query,
                                bool loadSecrets, GCancellable* cancellable) {
    Attributes attributes = attributesFor(query);
    GError* error = nullptr;
    // Without SECRET_SEARCH_ALL the service would give one match at most. Unlocking can put up a
    // prompt, so a search may last as long as the user takes to answer.
    int flags = SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK;
    if (loadSecrets) flags |= SECRET_SEARCH_LOAD_SECRETS;
    GList* found =
        secret_service_search_sync(service, passwordSchema(), attributes.get(),
                                   static_cast<SecretSearchFlags>(flags), cancellable, &error);
    // A null list is also the normal result when nothing matches, so the error decides and not the
    // list.
    if (error != nullptr) {
        throwFailure(error);
    }
    std::vector<ItemPointer> items;
    // Each entry's reference passes to an ItemPointer, so afterwards just the list nodes are
    // freed; freeing the items here as well would release them twice.
    for (GList* entry = found; entry != nullptr; entry = entry->next) {
        items.emplace_back(static_cast<SecretItem*>(entry->data));
    }
    g_list_free(found);
    return items;
}

// The items that carry exactly the attributes of `item`, no more.
std::vector<ItemPointer> searchExact(SecretService* service, const KeychainItem& item,
                                     bool loadSecrets, GCancellable* cancellable) {
    KeychainQuery query = exactQuery(item);
    // A search also returns items with further attributes, so the counts are compared. An item
    // with service, class, account, server and port expects 5; a stored one that also has a
    // protocol counts 6 and is dropped.
    guint expected = ownAttributeCount(attributesFor(query).get());
    std::vector<ItemPointer> exact;
    for (ItemPointer& found : search(service, query, loadSecrets, cancellable)) {
        Attributes attributes(secret_item_get_attributes(found.get()));
        if (ownAttributeCount(attributes.get()) == expected) {
            exact.push_back(std::move(found));
        }
    }
    return exact;
}

// Needs an item found with loadSecrets set. Throws unexpectedData instead of returning a partly
// filled result.
KeychainPassword readItem(SecretItem* item) {
    Attributes attributes(secret_item_get_attributes(item));
    KeychainPassword result;
    std::optional<std::string> account = attribute(attributes.get(), kAccount);
    if (!account) {
        throw KeychainError(KeychainError::Code::unexpectedData, "no account");
    }
    result.item.account = *account;
    result.item.service = attribute(attributes.get(), kService).value_or("");
    result.item.server = attribute(attributes.get(), kServer);
    result.item.protocol = attribute(attributes.get(), kProtocol);
    if (auto port = attribute(attributes.get(), kPort)) {
        // stoi throws for text that does not start with a number and for a value outside int; both
        // become unexpectedData.
        try {
            result.item.port = std::stoi(*port);
        } catch (const std::exception&) {
            throw KeychainError(KeychainError::Code::unexpectedData, "port is not a number");
        }
    }
    // Null when the secret was not loaded, for example because the item is still locked.
    ValuePointer secret(secret_item_get_secret(item));
    if (!secret) {
        throw KeychainError(KeychainError::Code::unexpectedData, "no secret");
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(secret.get(), &length);
    // The check covers the whole length and also rejects NUL bytes; an empty secret passes.
    if (bytes == nullptr || !g_utf8_validate_len(bytes, length, nullptr)) {
        throw KeychainError(KeychainError::Code::unexpectedData, "secret is not UTF-8 text");
    }
    result.password.assign(bytes, length);
    return result;
}

ValuePointer textValue(const std::string& password) {
    return ValuePointer(
        secret_value_new(password.data(), static_cast<gssize>(password.size()), "text/plain"));
}

// Runs the body on a worker thread and waits at most `timeout` for it. On
// timeout the body's calls are cancelled and the worker goes to the reaper,
// which joins it once it has wound down; the caller gets timedOut at once
// and never waits for a hung bus.
template <class Result>
Result runBounded(std::chrono::milliseconds timeout, std::function<Result(GCancellable*)> body) {
    // Shared by the caller and the worker, because after a timeout the caller leaves while the
    // worker still uses it. Whichever lets go last releases the cancellable.
    struct State {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::optional<Result> result;
        std::exception_ptr error;
        GCancellable* cancellable = g_cancellable_new();
        ~State() { g_object_unref(cancellable); }
    };
    auto state = std::make_shared<State>();
    std::thread worker([state, body = std::move(body)] {
        std::optional<Result> result;
        std::exception_ptr error;
        // An exception that left the thread function would end the process, so it is carried over
        // to the caller.
        try {
            result.emplace(body(state->cancellable));
        } catch (...) {
            error = std::current_exception();
        }
        // The body has run without the mutex, so the caller could time out meanwhile; the lock
        // covers just the handover.
        std::lock_guard lock(state->mutex);
        state->result = std::move(result);
        state->error = error;
        state->done = true;
        state->finished.notify_all();
    });

    std::unique_lock lock(state->mutex);
    // The predicate handles spurious wake-ups and a worker that finished before the wait began.
    if (!state->finished.wait_for(lock, timeout, [&] { return state->done; })) {
        // Released so that the worker can still record its late outcome, which nobody reads, and
        // come to an end.
        lock.unlock();
        g_cancellable_cancel(state->cancellable);
        // Destroying a thread that is still joinable would end the process, so it has to be moved
        // away before the throw.
        dispatch::ThreadReaper::adopt(std::move(worker));
        throw KeychainError(KeychainError::Code::timedOut);
    }
    lock.unlock();
    // Setting done is among the worker's last steps, so this waits just for the thread to exit.
    worker.join();
    if (state->error) {
        std::rethrow_exception(state->error);
    }
    return std::move(*state->result);
}

}  // namespace

Keychain::Keychain(std::chrono::milliseconds timeout) : timeout_(timeout) {}

// The inner optional tells "no match" from a failure, which throws. Among several matches the
// first one the service lists is taken.
std::optional<KeychainPassword> Keychain::find(const KeychainQuery& query) const {
    return runBounded<std::optional<KeychainPassword>>(
        timeout_, [query](GCancellable* cancellable) -> std::optional<KeychainPassword> {
            ServicePointer service = connect(cancellable);
            std::vector<ItemPointer> items = search(service.get(), query, true, cancellable);
            if (items.empty()) return std::nullopt;
            return readItem(items.front().get());
        });
}

void Keychain::add(const KeychainItem& item, std::string_view password) const {
    runBounded<bool>(timeout_, [item, secret = std::string(password)](GCancellable* cancellable) {
        ServicePointer service = connect(cancellable);
        // Must come before the store call, which would replace the secret of an item with the same
        // attributes instead of refusing it.
        if (!searchExact(service.get(), item, false, cancellable).empty()) {
            throw KeychainError(KeychainError::Code::duplicateItem);
        }
        Attributes attributes = attributesFor(exactQuery(item));
        ValuePointer value = textValue(secret);
        GError* error = nullptr;
        if (!secret_service_store_sync(service.get(), passwordSchema(), attributes.get(),
                                       SECRET_COLLECTION_DEFAULT, item.service.c_str(), value.get(),
                                       cancellable, &error)) {
            throwFailure(error);
        }
        // runBounded needs a result to hold, so a plain true stands for completion.
        return true;
    });
}

bool Keychain::update(const KeychainItem& item, std::string_view password) const {
    return runBounded<bool>(
        timeout_, [item, secret = std::string(password)](GCancellable* cancellable) {
            ServicePointer service = connect(cancellable);
            // Secrets are not loaded, as they are about to be overwritten.
            std::vector<ItemPointer> items = searchExact(service.get(), item, false, cancellable);
            ValuePointer value = textValue(secret);
            // A failure ends the loop with an exception; items handled before it keep the new
            // password.
            for (ItemPointer& found : items) {
                GError* error = nullptr;
                if (!secret_item_set_secret_sync(found.get(), value.get(), cancellable, &error)) {
                    throwFailure(error);
                }
            }
            return !items.empty();
        });
}

// Uses the loose search, so a query without an account deletes the items of every account that
// matches. Without a server and port it still reaches generic passwords alone, because the class
// is part of the query.
int Keychain::remove(const KeychainQuery& query) const {
    return runBounded<int>(timeout_, [query](GCancellable* cancellable) {
        ServicePointer service = connect(cancellable);
        int removed = 0;
        for (ItemPointer& found : search(service.get(), query, false, cancellable)) {
            GError* error = nullptr;
            if (!secret_item_delete_sync(found.get(), cancellable, &error)) {
                throwFailure(error);
            }
            ++removed;
        }
        return removed;
    });
}

}  // namespace mirl::platform::keychain
