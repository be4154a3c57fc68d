#pragma once
// The thread the simulated services answer on, as a real service answers on its own threads.
//
// answer() is called on the main thread with the time the answer is due. It takes a ticket of
// the main-thread queue at once, so the answer lands on the first frame at or after that time in
// every run, however the threads are scheduled. The job then runs on the worker and makes the
// task that the main thread runs. Jobs see only what they captured by value: no state is shared
// with the main thread except through the queue.
//
// raiseHere() is how the phone profile raises callbacks on this thread, as a real SDK does: the
// main thread hands over the raise when the answer is due and waits; what the handlers post to
// the main thread meanwhile comes back to it and runs in that same frame, so a run stays the
// same for a seed however the threads are scheduled.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/engine/MainThreadQueue.h"

namespace sdk {

class Worker {
public:
    using Task = engine::MainThreadQueue::Task;
    using Job = std::function<Task()>;

    explicit Worker(engine::MainThreadQueue& queue);
    ~Worker(); // finishes the jobs it was given, then joins
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Main thread.
    void answer(double dueUnscaledTime, Job job);
    std::thread::id threadId() const { return id_; } // none before the first job
    // Main thread: runs `raise` on the worker now, waits for it, and returns the tasks it posted.
    std::vector<Task> raiseHere(const std::function<void()>& raise);

private:
    void start();
    void loop();

    engine::MainThreadQueue& queue_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::pair<engine::MainThreadQueue::Ticket, Job>> jobs_;
    const std::function<void()>* raise_ = nullptr; // the raise handed over, until it has run
    std::vector<Task> raised_;
    bool stopping_ = false;
    std::thread thread_; // started by the first job
    std::thread::id id_;
};

} // namespace sdk
