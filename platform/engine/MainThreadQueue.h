#pragma once
// Callbacks raised on other threads (SDK workers) come to the game only through this queue,
// drained in frame step 3.
//
// A plain post() lands on whichever frame drains it first. A worker that simulates a service
// with a latency takes a ticket with its due time first; the drain of the first frame at or
// after that time waits for the ticket's task, so the answer lands on the same frame in every
// run however the threads are scheduled.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace engine {

class MainThreadQueue {
public:
    using Task = std::function<void()>;
    struct Ticket {
        std::uint64_t id = 0;
    };

    // Any thread. While a Relay of this queue lives on the posting thread, the task goes to it.
    void post(Task task);

    // A simulated service that raises its callbacks on its own thread while the main thread
    // waits for it opens a Relay there: what the callbacks hand to the main thread is kept in it,
    // and the waiting main thread runs it at once, so it lands on the frame it was due on.
    class Relay {
    public:
        explicit Relay(MainThreadQueue& queue);
        ~Relay();
        Relay(const Relay&) = delete;
        Relay& operator=(const Relay&) = delete;
        std::vector<Task> take() { return std::move(tasks_); }

    private:
        friend class MainThreadQueue;
        MainThreadQueue& queue_;
        Relay* outer_;
        std::vector<Task> tasks_;
    };
    // Main thread: reserves a delivery due at `dueUnscaledTime` (the clock's unscaled time).
    // It is never delivered in the frame that took it, as an answer needs a frame to travel.
    Ticket expect(double dueUnscaledTime);
    // Any thread: hands over the task of a ticket.
    void fulfil(Ticket ticket, Task task);

    // Main thread, frame step 3: waits for the tasks of tickets that are due, then runs what was
    // posted and what is due, in post order and then in due order.
    void drain(double nowUnscaled, const std::function<void(Task&)>& run);

    std::size_t pendingTickets() const;
    // Main thread, at the start of every frame.
    void beginFrame() { ++frame_; }

private:
    struct Pending {
        double due;
        std::uint64_t frame; // the frame that took the ticket
        std::optional<Task> task;
    };
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Task> posted_;
    // The drain's own lists, kept for their capacity: a frame with nothing to deliver allocates nothing.
    std::vector<Task> draining_;
    std::vector<std::pair<Pending, std::uint64_t>> due_;
    std::map<std::uint64_t, Pending> tickets_;
    std::uint64_t nextTicket_ = 1;
    std::uint64_t frame_ = 0;
};

} // namespace engine
