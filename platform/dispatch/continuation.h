#pragma once

// The asynchronous model of the whole tree.
//
// Work that waits for something (a file read, a network reply, a decode, a
// delay) is written as plain continuation callbacks, not coroutines:
//
//  1. The owner (a player, a store, a controller) lives in a std::shared_ptr
//     and is touched only on the main thread.
//  2. Before starting the work it takes a ticket from its Generation
//     (`auto ticket = generation_.next();`). Anything that makes the result
//     unwanted — a new request, a reset, close — bumps the generation again.
//  3. The work runs elsewhere (BackgroundTasks, a SerialQueue, a library
//     callback) and never touches the owner.
//  4. The result comes back to the main queue in a continuation that holds
//     the owner weakly and re-checks the ticket: if the owner is gone or the
//     ticket is no longer current, the continuation does nothing at all.
//
// `whileAlive` and `whileCurrent` below build such continuations, so the
// checks are never forgotten:
//
//     auto ticket = generation_.next();
//     BackgroundTasks::run([path] { return scan(path); },
//         whileCurrent(weak_from_this(), &Library::generation_, ticket,
//                      [](Library& self, Outcome<Listing> listing) {
//                          self.show(listing.value());
//                      }));
//
// Long work that should stop early also takes a CancelToken; cancellation is
// only a hint to save effort, the ticket check is what guarantees a stale
// result is dropped. Timers (Timer) and delayed posts (MainQueue::postAfter)
// follow the same rule and fire on the main queue, measured on its clock.

#include <memory>
#include <utility>

#include "platform/dispatch/generation.h"

namespace mirl::platform::dispatch {

// A callable that runs `action(owner, args...)` only if `owner` still exists.
template <typename Owner, typename Action>
auto whileAlive(std::weak_ptr<Owner> owner, Action action) {
    return [owner = std::move(owner), action = std::move(action)](auto&&... args) mutable {
        if (const auto strong = owner.lock()) {
            action(*strong, std::forward<decltype(args)>(args)...);
        }
    };
}

// As whileAlive, and only if the owner's generation still is `ticket`.
template <typename Owner, typename Action>
auto whileCurrent(std::weak_ptr<Owner> owner, Generation Owner::*generation,
                  Generation::Ticket ticket, Action action) {
    return [owner = std::move(owner), generation, ticket,
            action = std::move(action)](auto&&... args) mutable {
        const auto strong = owner.lock();
        if (!strong || !((*strong).*generation).isCurrent(ticket)) return;
        action(*strong, std::forward<decltype(args)>(args)...);
    };
}

}  // namespace mirl::platform::dispatch
