/*
 * Keeps this application's entries in the shared bookmark file, with an optional second copy in
 * the settings. Nothing is cached: each operation loads the whole file, and a change is written
 * back whole, so the entries of other applications travel through load and save untouched. Noting
 * a URL updates the file first and then refreshes the settings copy from it. Restoring goes the
 * other way, from the settings into the file. Clearing empties both.
 */
#include "app/recent_documents.h"

#include <gio/gio.h>
#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "foundation/logger.h"
#include "foundation/url.h"
#include "preferences/preference.h"

namespace mirl {

namespace {

using Level = Logger::Level;
using platform::defaults::Value;

struct BookmarkFileDeleter {
    void operator()(GBookmarkFile* file) const { g_bookmark_file_free(file); }
};
using BookmarkFile = std::unique_ptr<GBookmarkFile, BookmarkFileDeleter>;

// unique_ptr skips its deleter for a null pointer, so an unset GError never reaches g_error_free.
struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};

// The file as it is; an empty list when it does not exist yet.
BookmarkFile load(const std::filesystem::path& path, bool* readable = nullptr) {
    BookmarkFile file(g_bookmark_file_new());
    GError* error = nullptr;
    const bool loaded = g_bookmark_file_load_from_file(file.get(), path.c_str(), &error);
    const std::unique_ptr<GError, ErrorDeleter> owned(error);
    // A missing file counts as readable, which lets the first note create it. A denied or
    // malformed file does not, and callers that pass `readable` then leave it alone.
    const bool missing =
        error && error->domain == G_FILE_ERROR && error->code == G_FILE_ERROR_NOENT;
    if (!loaded && !missing) {
        Logger::log(std::string("Cannot read the list of recent files: ") +
                        (error ? error->message : "unknown error"),
                    Level::warning);
    }
    if (readable) *readable = loaded || missing;
    return file;
}

bool save(GBookmarkFile* file, const std::filesystem::path& path) {
    // A failure here needs no report of its own: the write below fails as well and is logged.
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    GError* error = nullptr;
    // Written to a temporary file and renamed over the old one.
    const bool saved = g_bookmark_file_to_file(file, path.c_str(), &error);
    const std::unique_ptr<GError, ErrorDeleter> owned(error);
    if (!saved) {
        Logger::log(std::string("Cannot write the list of recent files: ") +
                        (error ? error->message : "unknown error"),
                    Level::warning);
    }
    return saved;
}

bool privacyMode() { return Preference::boolValue(Preference::Key::incognitoMode); }

std::string mimeTypeOf(const std::string& url) {
    const auto parsed = URL::parse(url);
    if (!parsed || !parsed->isFileURL()) return "application/octet-stream";
    gboolean uncertain = false;
    gchar* type = g_content_type_guess(parsed->path().c_str(), nullptr, 0, &uncertain);
    gchar* mime = g_content_type_get_mime_type(type);
    std::string result = mime ? mime : "application/octet-stream";
    g_free(mime);
    g_free(type);
    return result;
}

}  // namespace

RecentDocuments::RecentDocuments(std::filesystem::path bookmarkFile)
    : bookmarkFile_(std::move(bookmarkFile)) {}

std::filesystem::path RecentDocuments::defaultBookmarkFile() {
    return std::filesystem::path(g_get_user_data_dir()) / "recently-used.xbel";
}

std::vector<std::string> RecentDocuments::recentDocumentURLs() const {
    const BookmarkFile file = load(bookmarkFile_);
    gsize count = 0;
    gchar** uris = g_bookmark_file_get_uris(file.get(), &count);
    std::vector<std::pair<gint64, std::string>> ours;
    for (gsize i = 0; i < count; ++i) {
        if (!g_bookmark_file_has_application(file.get(), uris[i], applicationName, nullptr))
            continue;
        GDateTime* stamp = nullptr;
        // The stamp still belongs to the bookmark file, so it is not freed here.
        g_bookmark_file_get_application_info(file.get(), uris[i], applicationName, nullptr, nullptr,
                                             &stamp, nullptr);
        // The sort key is in microseconds: 2 s and 500 µs become 2000500. An entry without a stamp
        // gets 0 and sorts behind the dated ones.
        ours.emplace_back(
            stamp ? g_date_time_to_unix(stamp) * 1000000 + g_date_time_get_microsecond(stamp) : 0,
            uris[i]);
    }
    g_strfreev(uris);
    // Descending by stamp; entries with equal stamps keep the order they have in the file.
    std::stable_sort(ours.begin(), ours.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> result;
    for (auto& [stamp, uri] : ours) result.push_back(std::move(uri));
    return result;
}

bool RecentDocuments::note(const std::string& url) {
    bool readable = false;
    const BookmarkFile file = load(bookmarkFile_, &readable);
    // A list we could not read is not replaced by one holding only ours.
    if (!readable) return false;
    const std::string mime = mimeTypeOf(url);
    // Creates the entry when the URL is new to the file. It has to exist before an application can
    // be registered on it with a type.
    g_bookmark_file_set_mime_type(file.get(), url.c_str(), mime.c_str());
    // Registering again refreshes the stamp, which is what moves a replayed file to the front of
    // recentDocumentURLs.
    g_bookmark_file_add_application(file.get(), url.c_str(), applicationName, "MirlPlay %u");
    return save(file.get(), bookmarkFile_);
}

void RecentDocuments::noteNewRecentDocumentURL(const std::string& url) {
    if (privacyMode()) return;
    // When the file could not be updated the settings copy stays as it was.
    if (note(url)) saveRecentDocuments();
}

void RecentDocuments::saveRecentDocuments() {
    if (privacyMode() || !Preference::boolValue(Preference::Key::enableRecentDocumentsWorkaround))
        return;
    // The copy is read back from the file and replaces the old one entirely, so an empty list
    // empties the setting too.
    const auto urls = recentDocumentURLs();
    Preference::set(Value::stringArray(urls), Preference::Key::recentDocuments);
    Logger::log(
        urls.empty() ? "Cleared list of recent documents" : "Saved list of recent documents",
        Level::debug);
}

void RecentDocuments::restoreRecentDocuments() {
    // The file is consulted last, after the settings have allowed a restore. A single entry of
    // ours is enough to leave the list alone.
    if (privacyMode() || !Preference::boolValue(Preference::Key::enableRecentDocumentsWorkaround) ||
        !Preference::boolValue(Preference::Key::recordRecentFiles) || !recentDocumentURLs().empty())
        return;
    const auto saved = Preference::array(Preference::Key::recentDocuments);
    if (!saved || saved->empty()) return;
    // Stored most recent first; each note moves its entry to the front.
    for (auto element = saved->rbegin(); element != saved->rend(); ++element) {
        // ifString gives null for a value of another type. Such an element, or a string that is no
        // URL, is logged and skipped while the rest goes on: from {new, 3, old} the loop notes
        // old, skips 3 and notes new.
        const std::string* text = element->ifString();
        if (text && URL::parse(*text)) {
            // Calls note directly, because noteNewRecentDocumentURL would also save, replacing the
            // stored list with a partial one after the first element.
            note(*text);
        } else {
            Logger::log("Saved recent document is of unrecognized type: " +
                            std::string(text ? "String" : "Value"),
                        Level::error);
        }
    }
    Logger::log("Restored list of recent documents", Level::debug);
}

void RecentDocuments::clearRecentDocuments() {
    bool readable = false;
    const BookmarkFile file = load(bookmarkFile_, &readable);
    if (readable) {
        gsize count = 0;
        // This array is a copy, so removing items from the file inside the loop does not disturb
        // the iteration.
        gchar** uris = g_bookmark_file_get_uris(file.get(), &count);
        // Stays false when no entry is ours, so the file is then neither rewritten nor, if
        // missing, created.
        bool changed = false;
        for (gsize i = 0; i < count; ++i) {
            if (!g_bookmark_file_has_application(file.get(), uris[i], applicationName, nullptr))
                continue;
            changed = true;
            g_bookmark_file_remove_application(file.get(), uris[i], applicationName, nullptr);
            // Other applications' entries stay; one left with none goes.
            if (g_bookmark_file_has_item(file.get(), uris[i])) {
                gsize applications = 0;
                gchar** names =
                    g_bookmark_file_get_applications(file.get(), uris[i], &applications, nullptr);
                g_strfreev(names);
                if (applications == 0) g_bookmark_file_remove_item(file.get(), uris[i], nullptr);
            }
        }
        g_strfreev(uris);
        if (changed) save(file.get(), bookmarkFile_);
    }
    // Runs even when the file was unreadable; otherwise restoreRecentDocuments could bring the
    // cleared entries back.
    clearPersistedRecentDocuments();
    Logger::log("Cleared list of recent documents", Level::debug);
}

void RecentDocuments::clearPersistedRecentDocuments() {
    Preference::set(Value(Value::Array{}), Preference::Key::recentDocuments);
}

}  // namespace mirl
