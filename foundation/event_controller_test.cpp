/*
 * Drives the event bus through registration, emission, removal and copying, using a listener that
 * writes each call to a log. Several recorders share one log, so its order shows the order in
 * which the bus called them.
 */
#include "foundation/event_controller.h"

#include <gtest/gtest.h>

#include <optional>

namespace mirl {
namespace {

// Holds the log by reference, so the log must exist for as long as calls can arrive.
class Recorder : public EventCallable {
  public:
    explicit Recorder(std::vector<std::string>& log, std::string id)
        : log_(log), id_(std::move(id)) {}
    void call(const std::vector<std::any>& data) override {
        // Logs the id and the number of data items: "first:1" is one call with one item.
        log_.push_back(id_ + ":" + std::to_string(data.size()));
        // Copies the data, because the reference is only good during the call.
        last = data;
    }
    std::vector<std::any> last;

  private:
    std::vector<std::string>& log_;
    std::string id_;
};

TEST(EventControllerTest, EmittingWithoutListenersDoesNothing) {
    EventController events;
    events.emit(EventController::Name::fileStarted());
    // Emitting must not leave an entry behind for the name.
    EXPECT_TRUE(events.listeners.empty());
}

TEST(EventControllerTest, NamesFromTheSameTextFindTheSameListeners) {
    EventController events;
    std::vector<std::string> log;
    auto first = std::make_shared<Recorder>(log, "first");
    auto second = std::make_shared<Recorder>(log, "second");
    // Registers "b" before "a", so the expected log proves registration order and not order by id.
    events.addListener(EventController::Name("playback.pause.changed"), "b", first);
    events.addListener(EventController::Name::propertyChanged("pause"), "a", second);
    events.emit(EventController::Name("playback.pause.changed"), {true});
    EXPECT_EQ(log, (std::vector<std::string>{"first:1", "second:1"}));
    EXPECT_EQ(std::any_cast<bool>(first->last.at(0)), true);
    events.removeListener(EventController::Name::propertyChanged("pause"), "b");
    EXPECT_FALSE(events.hasListener(EventController::Name::propertyChanged("pause"), "b"));
    events.emit(EventController::Name::propertyChanged("pause"));
    // The default data is empty, hence the 0; "first" was removed under an equal name built
    // separately.
    EXPECT_EQ(log.back(), "second:0");
}

TEST(EventControllerTest, FixedNamesHaveTheirTexts) {
    EXPECT_EQ(EventController::Name::windowFullScreenChanged().rawValue, "mirl.window-fs.changed");
    EXPECT_EQ(EventController::Name::fileLoaded().rawValue, "mirl.file-loaded");
    EXPECT_EQ(EventController::Name::windowMainStatusChanged().rawValue,
              "mirl.window-main.changed");
    EXPECT_EQ(EventController::Name::thumbnailsReady().rawValue, "mirl.thumbnails-ready");
    // Compares addresses, not texts: repeated calls must return the same object.
    EXPECT_EQ(&EventController::Name::windowLoaded(), &EventController::Name::windowLoaded());
}

// A holder of a bus's address learns when the bus is gone; a copy is a bus
// of its own, which outlives the original.
TEST(EventControllerTest, ALifetimeEndsWithItsBusAndNotWithACopy) {
    // The optional lets the test destroy the bus at a chosen point while the copy lives on.
    std::optional<EventController> original;
    original.emplace();
    const std::weak_ptr<const void> originalLifetime = original->lifetime();
    // The copy makes a token of its own; if it shared the original's, the first check below would
    // fail.
    const EventController copy = *original;
    original.reset();
    EXPECT_TRUE(originalLifetime.expired());
    EXPECT_FALSE(copy.lifetime().expired());
}

}  // namespace
}  // namespace mirl
