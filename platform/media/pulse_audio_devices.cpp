/*
 * Lists the sinks of a PulseAudio server as pairs of name and description. audioOutputDevices()
 * builds a DeviceQuery for a single run(), which connects, asks for the sinks and turns the loop
 * until the callback reports the end of the list. The callback runs on the calling thread, inside
 * the loop's dispatch, so the fields it fills need no lock. A failure or a timeout gives an empty
 * list, just as a server without sinks does.
 */
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/media/audio_devices.h"

namespace mirl::platform::media {

namespace {

using Clock = std::chrono::steady_clock;

// One exchange with the server on a private main loop, given up at the
// deadline so a stuck server cannot hang the caller.
class DeviceQuery {
  public:
    DeviceQuery() : loop_(pa_mainloop_new()) {
        if (loop_) context_ = pa_context_new(pa_mainloop_get_api(loop_), "MirlPlay");
    }
    // The context runs on the loop's API, so it must be released before the loop is freed.
    ~DeviceQuery() {
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_) pa_mainloop_free(loop_);
    }
    DeviceQuery(const DeviceQuery&) = delete;
    DeviceQuery& operator=(const DeviceQuery&) = delete;

    std::vector<AudioDevice> run() {
        if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return {};
        // One deadline covers both waits: if connecting takes 700 ms, the listing has 300 ms left.
        const auto deadline = Clock::now() + std::chrono::seconds(1);
        if (!iterateUntil(deadline,
                          [&] { return pa_context_get_state(context_) == PA_CONTEXT_READY; }))
            return {};
        pa_operation* listing =
            pa_context_get_sink_info_list(context_, &DeviceQuery::addSink, this);
        if (!listing) return {};
        const bool listed = iterateUntil(deadline, [&] { return finished_; });
        pa_operation_unref(listing);
        return listed ? devices_ : std::vector<AudioDevice>{};
    }

  private:
    static void addSink(pa_context*, const pa_sink_info* info, int eol, void* self) {
        auto& query = *static_cast<DeviceQuery*>(self);
        // The closing call carries no sink, so eol is tested before info is read.
        if (eol) {
            query.finished_ = true;
            return;
        }
        if (!info || !info->name) return;
        query.devices_.push_back(
            {info->name, info->description && *info->description ? info->description : info->name});
    }

    // False when the context failed or time ran out first.
    template <class Done>
    bool iterateUntil(Clock::time_point deadline, Done done) {
        while (!done()) {
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) return false;
            const auto left =
                std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
            // A negative timeout would let the poll block without limit, so a spent deadline must
            // return before the loop is prepared.
            if (left.count() <= 0) return false;
            if (pa_mainloop_prepare(loop_, static_cast<int>(left.count())) < 0 ||
                pa_mainloop_poll(loop_) < 0 || pa_mainloop_dispatch(loop_) < 0)
                return false;
        }
        return true;
    }

    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    std::vector<AudioDevice> devices_;
    bool finished_ = false;
};

}  // namespace

std::vector<AudioDevice> audioOutputDevices() {
    const char* forced = std::getenv("MIRL_AUDIO_OUTPUT");
    if (forced && std::strcmp(forced, "null") == 0) return {};
    return DeviceQuery().run();
}

}  // namespace mirl::platform::media
