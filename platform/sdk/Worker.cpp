#include "platform/sdk/Worker.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace sdk {

Worker::Worker(engine::MainThreadQueue& queue) : queue_(queue) {}

void Worker::start() {
    // Started with the first job: a world that never asks a service (a balance case that ends
    // before an ad) makes no thread.
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { loop(); });
    // Read by the thread only after a job or raise handed over under the lock.
    id_ = thread_.get_id();
}

Worker::~Worker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Worker::answer(double due, Job job) {
    start();
    auto ticket = queue_.expect(due);
    {
        std::lock_guard lock(mutex_);
        jobs_.emplace_back(ticket, std::move(job));
    }
    cv_.notify_all();
}

std::vector<Worker::Task> Worker::raiseHere(const std::function<void()>& raise) {
    // A handler already on this thread that makes the SDK raise again: it is raised here, and its
    // posts join those of the raise it is part of.
    if (std::this_thread::get_id() == id_) {
        raise();
        return {};
    }
    start();
    std::unique_lock lock(mutex_);
    raise_ = &raise;
    cv_.notify_all();
    cv_.wait(lock, [this] { return raise_ == nullptr; });
    return std::move(raised_);
}

void Worker::loop() {
    for (;;) {
        std::pair<engine::MainThreadQueue::Ticket, Job> next;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return stopping_ || !jobs_.empty() || raise_; });
            if (raise_) {
                // The main thread waits meanwhile; the lock is left so the handlers may post.
                const std::function<void()>* raise = raise_;
                lock.unlock();
                std::vector<Task> posted;
                {
                    engine::MainThreadQueue::Relay relay(queue_);
                    try {
                        (*raise)();
                    } catch (...) {
                        // the raise guards every handler; nothing may stop the main thread's wait
                    }
                    posted = relay.take();
                }
                lock.lock();
                raised_ = std::move(posted);
                raise_ = nullptr;
                cv_.notify_all();
                continue;
            }
            if (jobs_.empty()) return;
            next = std::move(jobs_.front());
            jobs_.pop_front();
        }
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
