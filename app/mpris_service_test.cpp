#include "app/mpris_service.h"

#include <gtest/gtest.h>

#include <optional>

#include "foundation/event_controller.h"

namespace mirl {
namespace {

const EventController::Name volumeChanged = EventController::Name::propertyChanged("volume");

// The media controls follow the volume of the last active player. That
// player can close while the controls live on (each window has one), and
// the next player's bus can be made where the closed one was.
TEST(MprisServiceTest, FollowsTheVolumeOfAPlayerMadeWhereAClosedOneWas) {
    std::optional<EventController> bus;
    bus.emplace();
    const EventController* firstAddress = &*bus;
    {
        MprisService service(
            {.volume = [] { return 50.0; },
             .playerEvents = [&]() -> EventController* { return bus ? &*bus : nullptr; }});
        service.refresh();
        EXPECT_EQ(bus->listeners.count(volumeChanged), 1u);

        bus.reset();
        bus.emplace();
        ASSERT_EQ(&*bus, firstAddress) << "the fixture needs the same address again";
        service.refresh();
        EXPECT_EQ(bus->listeners.count(volumeChanged), 1u)
            << "the new player's volume changes are not followed";

        // The player closes before the controls do, as at quit.
        bus.reset();
    }
    // Leaving the block above touched no freed bus (the sanitizer build
    // checks that); a bus made now carries no listener of the old service.
    bus.emplace();
    EXPECT_EQ(bus->listeners.count(volumeChanged), 0u);
}

}  // namespace
}  // namespace mirl
