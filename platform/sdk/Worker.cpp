/*
 * Runs jobs one at a time, in the order given, on a single thread, and hands each resulting task
 * to the main-thread queue. answer() and the destructor change the shared state under mutex_ and
 * then wake loop(). The loop sleeps until there is work or a stop.
 */
#include "platform/sdk/Worker.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace sdk {

Worker::Worker(engine::MainThreadQueue& queue) : queue_(queue), thread_([this] { loop(); }) {}

Worker::~Worker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void Worker::answer(double due, Job job) {
    auto ticket = queue_.expect(due);
    {
        std::lock_guard lock(mutex_);
        jobs_.emplace_back(ticket, std::move(job));
    }
    cv_.notify_all();
}

void Worker::loop() {
    for (;;) {
        std::pair<engine::MainThreadQueue::Ticket, Job> next;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Empty here means stopping; while jobs remain, a stop does not end the loop.
            if (jobs_.empty()) return;
            next = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // The job runs without the lock, so answer() does not wait for it.
        Task task;
        try {
            task = next.second();
        } catch (const std::exception& e) {
            // Every ticket is answered, or the frame it is due on would wait for it.
            task = [what = std::string(e.what())] { throw std::runtime_error(what); };
        }
        if (!task) task = [] {};
        queue_.fulfil(next.first, std::move(task));
    }
}

} // namespace sdk
