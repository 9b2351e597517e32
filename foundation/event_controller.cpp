/*
 * Keeps an ordered list of listeners under each event name and calls them in turn when that name
 * is emitted. Names are compared by text, so one built on the spot finds the listeners registered
 * under a fixed one. Adding, removing and emitting all work on the same public table, and emitting
 * walks a copy of one list.
 */
#include "foundation/event_controller.h"

#include <algorithm>

namespace mirl {

namespace {
// Makes a new object at each call; the static in the macro below is what limits it to one for each
// name.
const EventController::Name& shared(const char* text) {
    // Leaked on purpose: names may be used while statics are torn down.
    return *new EventController::Name(text);
}
}  // namespace

// The static reference is initialised on first use, so later calls return the same address and a
// name can be used during another file's static initialisation.
#define MIRL_EVENT_NAME(function, text)                              \
    const EventController::Name& EventController::Name::function() { \
        static const Name& name = shared(text);                      \
        return name;                                                 \
    }

MIRL_EVENT_NAME(windowLoaded, "mirl.window-loaded")
MIRL_EVENT_NAME(windowSizeAdjusted, "mirl.window-size-adjusted")
MIRL_EVENT_NAME(windowMoved, "mirl.window-moved")
MIRL_EVENT_NAME(windowResized, "mirl.window-resized")
MIRL_EVENT_NAME(windowFullScreenChanged, "mirl.window-fs.changed")
MIRL_EVENT_NAME(windowScreenChanged, "mirl.window-screen.changed")
MIRL_EVENT_NAME(windowMiniaturized, "mirl.window-miniaturized")
MIRL_EVENT_NAME(windowDeminiaturized, "mirl.window-deminiaturized")
MIRL_EVENT_NAME(windowMainStatusChanged, "mirl.window-main.changed")
MIRL_EVENT_NAME(windowWillClose, "mirl.window-will-close")
MIRL_EVENT_NAME(fileLoaded, "mirl.file-loaded")
MIRL_EVENT_NAME(fileStarted, "mirl.file-started")
MIRL_EVENT_NAME(playbackInitialized, "mirl.playback-initialized")
MIRL_EVENT_NAME(thumbnailsReady, "mirl.thumbnails-ready")

#undef MIRL_EVENT_NAME

EventController::Name EventController::Name::propertyChanged(const std::string& property) {
    // "pause" gives "playback.pause.changed". The name is returned by value, and equality by text
    // makes that enough for a lookup.
    return Name("playback." + property + ".changed");
}

void EventController::emitEvent(const Name& name, std::vector<std::any> data) {
    // Uses find, since operator[] would add an empty list for each name emitted without listeners.
    auto entry = listeners.find(name);
    if (entry == listeners.end() || entry->second.empty()) return;
    // A copy, so a listener may change the table while it runs.
    ListenerMap targets = entry->second;
    // The copy shares ownership, so a listener removed during this loop stays alive and is still
    // called; one added meanwhile waits for the next emit.
    for (auto& [id, listener] : targets) {
        if (listener) listener->call(data);
    }
}

void EventController::addListener(const Name& name, const std::string& listenerId,
                                  std::shared_ptr<EventCallable> listener) {
    ListenerMap& map = listeners[name];
    for (auto& [id, existing] : map) {
        if (id == listenerId) {
            // Replacing in place keeps the listener's original position in the call order.
            existing = std::move(listener);
            return;
        }
    }
    map.emplace_back(listenerId, std::move(listener));
}

void EventController::removeListener(const Name& name, const std::string& listenerId) {
    auto entry = listeners.find(name);
    if (entry == listeners.end()) return;
    std::erase_if(entry->second, [&](const auto& item) { return item.first == listenerId; });
    // Drops a name with its last listener, so the table doesn't fill with empty lists.
    if (entry->second.empty()) listeners.erase(entry);
}

// Looks at the id only: a null listener counts as registered here, though emitEvent skips it.
bool EventController::hasListener(const Name& name, const std::string& listenerId) const {
    auto entry = listeners.find(name);
    if (entry == listeners.end()) return false;
    for (const auto& item : entry->second) {
        if (item.first == listenerId) return true;
    }
    return false;
}

}  // namespace mirl
