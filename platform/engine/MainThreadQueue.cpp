/*
 * Carries tasks from other threads to the main thread. post, expect and fulfil change the shared
 * lists under one mutex. drain waits there for the tickets that are due, moves the work out and
 * runs it after unlocking, so a running task can post again without deadlock.
 */
#include "platform/engine/MainThreadQueue.h"

#include <algorithm>
#include <chrono>

#include "platform/engine/Clock.h"

namespace engine {

namespace {
thread_local MainThreadQueue::Relay* tRelay = nullptr;
}

MainThreadQueue::Relay::Relay(MainThreadQueue& queue) : queue_(queue), outer_(tRelay) { tRelay = this; }
MainThreadQueue::Relay::~Relay() { tRelay = outer_; }

void MainThreadQueue::post(Task task) {
    // The innermost relay of this queue on this thread takes the task without a lock; relays of
    // other queues are passed over.
    for (Relay* r = tRelay; r; r = r->outer_)
        if (&r->queue_ == this) return r->tasks_.push_back(std::move(task));
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(task));
    }
    cv_.notify_all();
}

MainThreadQueue::Ticket MainThreadQueue::expect(double dueUnscaledTime) {
    std::lock_guard lock(mutex_);
    Ticket t{nextTicket_++};
    tickets_.emplace(t.id, Pending{dueUnscaledTime, frame_, std::nullopt});
    return t;
}

void MainThreadQueue::fulfil(Ticket ticket, Task task) {
    {
        std::lock_guard lock(mutex_);
        auto it = tickets_.find(ticket.id);
        // A ticket that drain has given up on is gone, so its late answer is dropped.
        if (it == tickets_.end()) return;
        it->second.task = std::move(task);
    }
    cv_.notify_all();
}

void MainThreadQueue::drain(double now, const std::function<void(Task&)>& run) {
    std::vector<Task>& posted = draining_;
    std::vector<std::pair<Pending, std::uint64_t>>& due = due_;
    posted.clear();
    due.clear();
    {
        std::unique_lock lock(mutex_);
        auto isDue = [&](const Pending& p) { return p.due <= now + kTimeEpsilon && p.frame < frame_; };
        auto allDueReady = [&] {
            for (auto& [id, p] : tickets_)
                if (isDue(p) && !p.task) return false;
            return true;
        };
        // A worker that never answers must not hang the game.
        if (!cv_.wait_for(lock, std::chrono::seconds(30), allDueReady)) {
            // Dropping the due tickets without an answer also ensures that each ticket collected
            // below has a task to run.
            for (auto it = tickets_.begin(); it != tickets_.end();)
                it = (isDue(it->second) && !it->second.task) ? tickets_.erase(it) : std::next(it);
        }
        posted.swap(posted_);
        for (auto it = tickets_.begin(); it != tickets_.end();) {
            if (isDue(it->second)) {
                due.emplace_back(std::move(it->second), it->first);
                it = tickets_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The map yields tickets by rising id, and the stable sort keeps that order among equal due
    // times.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first.due < b.first.due; });
    for (auto& t : posted) run(t);
    for (auto& [p, id] : due) run(*p.task);
    posted.clear();
    due.clear();
}

std::size_t MainThreadQueue::pendingTickets() const {
    std::lock_guard lock(mutex_);
    return tickets_.size();
}

} // namespace engine
