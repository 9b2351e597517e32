/*
 * Runs a file read on a worker and races it against a timer on the main queue. Both carry the
 * ticket drawn when the read began and end in State::finish, where the first to arrive reports and
 * makes the ticket stale for the other. A newer read, cancel() or the destructor also makes it
 * stale.
 */
#include "subtitles/subtitle_file_reader.h"

#include "platform/dispatch/background_tasks.h"
#include "platform/dispatch/generation.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/timer.h"

namespace mirl {

using platform::dispatch::BackgroundTasks;
using platform::dispatch::Generation;
using platform::dispatch::Outcome;
using platform::dispatch::Timer;

struct SubtitleFileReader::State {
    Duration timeout;
    ReadFunction read;
    Generation generation;
    Timer timeout_timer;
    bool reading = false;

    // Ends the current read once, whichever of result and timeout comes first.
    void finish(Generation::Ticket ticket, const Completion& done,
                std::vector<SubtitleSupport::Cue> cues, std::optional<SubtitleFileError> error) {
        if (!generation.isCurrent(ticket)) return;
        // The completion comes last because it may start another read on the same reader;
        // resetting the timer and the flag after it would undo that new read.
        generation.invalidate();
        timeout_timer.cancel();
        reading = false;
        done(std::move(cues), std::move(error));
    }
};

SubtitleFileReader::SubtitleFileReader(Duration timeout, ReadFunction read)
    : state_(std::make_shared<State>()) {
    state_->timeout = timeout;
    state_->read = std::move(read);
}

SubtitleFileReader::~SubtitleFileReader() { cancel(); }

void SubtitleFileReader::read(const std::string& path, double delay, Completion done,
                              const std::string& encoding) {
    platform::dispatch::MainQueue::assertMainThread("SubtitleFileReader::read");
    // Drawing a new ticket is what abandons an earlier read: its worker may go on, but its result
    // no longer counts.
    const Generation::Ticket ticket = state_->generation.next();
    state_->reading = true;
    std::weak_ptr<State> weak = state_;
    // The worker gets copies of the function and its arguments and touches no shared state.
    BackgroundTasks::run(
        [read = state_->read, path, delay, encoding] { return read(path, delay, encoding); },
        [weak, ticket, done](Outcome<SubtitleSupport::LoadedSubtitles> outcome) {
            // The strong reference keeps the state alive even if the completion destroys the
            // reader.
            const auto state = weak.lock();
            if (!state) return;
            try {
                // value() throws what the worker threw, which the handlers turn into an error for
                // the caller.
                state->finish(ticket, done, std::move(outcome.value().cues), {});
            } catch (const SubtitleFileError& error) {
                state->finish(ticket, done, {}, error);
            } catch (const std::exception& error) {
                state->finish(ticket, done, {},
                              SubtitleFileError(SubtitleFileError::Kind::unreadable, error.what()));
            }
        });
    state_->timeout_timer = Timer::oneShot(state_->timeout, [weak, ticket, done] {
        if (const auto state = weak.lock()) {
            state->finish(ticket, done, {}, SubtitleFileError(SubtitleFileError::Kind::timedOut));
        }
    });
}

void SubtitleFileReader::cancel() {
    state_->generation.invalidate();
    state_->timeout_timer.cancel();
    state_->reading = false;
}

bool SubtitleFileReader::isReading() const { return state_->reading; }

}  // namespace mirl
