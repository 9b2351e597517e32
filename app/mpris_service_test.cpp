#include "app/mpris_service.h"

#include <gtest/gtest.h>

#include <new>

#include "foundation/event_controller.h"

namespace mirl {
namespace {

const EventController::Name volumeChanged = EventController::Name::propertyChanged("volume");

// One place for a player's bus, made and destroyed at will, so that a new
// bus takes the address of the one before it.
class BusSlot {
  public:
    ~BusSlot() { close(); }
    EventController* open() {
        close();
        bus_ = new (storage_) EventController();
        return bus_;
    }
    void close() {
        if (bus_) bus_->~EventController();
        bus_ = nullptr;
    }
    EventController* bus() const { return bus_; }

  private:
    alignas(EventController) unsigned char storage_[sizeof(EventController)];
    EventController* bus_ = nullptr;
};

// The media controls follow the volume of the last active player. That
// player can close while the controls live on (each window has one), and
// the next player's bus can be made where the closed one was.
TEST(MprisServiceTest, FollowsTheVolumeOfAPlayerMadeWhereAClosedOneWas) {
    BusSlot slot;
    const EventController* first = slot.open();
    {
        MprisService::Actions actions;
        actions.volume = [] { return 50.0; };
        actions.playerEvents = [&] { return slot.bus(); };
        MprisService service(std::move(actions));
        service.refresh();
        EXPECT_EQ(slot.bus()->listeners.count(volumeChanged), 1u);

        ASSERT_EQ(slot.open(), first);
        service.refresh();
        EXPECT_EQ(slot.bus()->listeners.count(volumeChanged), 1u)
            << "the new player's volume changes are not followed";

        // The player closes before the controls do, as at quit.
        slot.close();
    }
    // Leaving the block above touched no freed bus (the sanitizer build
    // checks that); a bus made now carries no listener of the old service.
    EXPECT_EQ(slot.open()->listeners.count(volumeChanged), 0u);
}

}  // namespace
}  // namespace mirl
