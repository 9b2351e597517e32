#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace mirl {

// A listener of the per-player event bus.
class EventCallable {
  public:
    virtual ~EventCallable() = default;
    virtual void call(const std::vector<std::any>& data) = 0;
};

// The per-player named-event bus. Main thread only; it has no lock.
class EventController {
  public:
    // One event name; equal texts are equal names.
    struct Name {
        std::string rawValue;

        explicit Name(std::string text) : rawValue(std::move(text)) {}
        bool operator==(const Name&) const = default;

        static const Name& windowLoaded();             // "mirl.window-loaded"
        static const Name& windowSizeAdjusted();       // "mirl.window-size-adjusted"
        static const Name& windowMoved();              // "mirl.window-moved"
        static const Name& windowResized();            // "mirl.window-resized"
        static const Name& windowFullScreenChanged();  // "mirl.window-fs.changed"
        static const Name& windowScreenChanged();      // "mirl.window-screen.changed"
        static const Name& windowMiniaturized();       // "mirl.window-miniaturized"
        static const Name& windowDeminiaturized();     // "mirl.window-deminiaturized"
        static const Name& windowMainStatusChanged();  // "mirl.window-main.changed"
        static const Name& windowWillClose();          // "mirl.window-will-close"
        static const Name& fileLoaded();               // "mirl.file-loaded"
        static const Name& fileStarted();              // "mirl.file-started"
        static const Name& playbackInitialized();      // "mirl.playback-initialized"
        static const Name& thumbnailsReady();          // "mirl.thumbnails-ready"

        // "playback." + property + ".changed", made by the playback controller.
        static Name propertyChanged(const std::string& property);
    };

    struct NameHash {
        size_t operator()(const Name& name) const {
            return std::hash<std::string>{}(name.rawValue);
        }
    };

    // Listener ids with their listeners, in registration order.
    using ListenerMap = std::vector<std::pair<std::string, std::shared_ptr<EventCallable>>>;

    // Calls every listener registered for the name with the data, in
    // registration order; a name nobody listens to does nothing.
    void emitEvent(const Name& name, std::vector<std::any> data = {});
    // The same under its usual name, for code built without Qt's keywords
    // (Qt defines `emit` as a macro, so Qt code calls emitEvent).
#pragma push_macro("emit")
#undef emit
    void emit(const Name& name, std::vector<std::any> data = {}) {
        emitEvent(name, std::move(data));
    }
#pragma pop_macro("emit")

    // Registers (or replaces) the listener of that id for the name.
    void addListener(const Name& name, const std::string& listenerId,
                     std::shared_ptr<EventCallable> listener);
    void removeListener(const Name& name, const std::string& listenerId);
    bool hasListener(const Name& name, const std::string& listenerId) const;

    // Expires when this bus goes. A holder that may outlive the player owning
    // the bus checks it before using its pointer: a later bus can be made at
    // the same address.
    std::weak_ptr<const void> lifetime() const { return alive_.token; }

    std::unordered_map<Name, ListenerMap, NameHash> listeners;

  private:
    // A copy of a bus is another bus, with a lifetime of its own.
    struct Alive {
        std::shared_ptr<const int> token = std::make_shared<const int>(0);
        Alive() = default;
        Alive(const Alive&) : Alive() {}
        Alive& operator=(const Alive&) { return *this; }
    };
    Alive alive_;
};

}  // namespace mirl
