#include "platform/sdk/Worker.h"

#include "platform/engine/World.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(Worker, JobsRunOnTheWorkerAndTheirAnswersOnTheDueFrame) {
    engine::World world;
    std::vector<std::string> seen;
    std::thread::id jobThread, answerThread;
    {
        sdk::Worker worker(world.mainThread());
        // A slow job still lands on its frame: the frame waits for it.
        worker.answer(0.05, [&]() -> sdk::Worker::Task {
            jobThread = std::this_thread::get_id();
            // The frames are stepped without a pause, so this sleep makes frame 3 (0.05 s) come
            // due while the job is still running.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return [&] {
                answerThread = std::this_thread::get_id();
                seen.push_back("slow on " + std::to_string(world.clock().frameCount()));
            };
        });
        worker.answer(0.0, [&]() -> sdk::Worker::Task {
            return [&] { seen.push_back("quick on " + std::to_string(world.clock().frameCount())); };
        });
        worker.answer(0.0, []() -> sdk::Worker::Task { throw std::runtime_error("service broke"); });
        for (int i = 0; i < 5; ++i) world.frame(1.0 / 60);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"quick on 1", "slow on 3"}));
    EXPECT_NE(jobThread, std::this_thread::get_id());
    EXPECT_EQ(answerThread, std::this_thread::get_id());
    EXPECT_EQ(world.log().count("service broke"), 1u); // reported on its frame; the frame went on
    EXPECT_EQ(world.mainThread().pendingTickets(), 0u);
}

// A world whose services never answer makes no thread: the worker starts with its first job.
TEST(Worker, StartsItsThreadWithTheFirstJob) {
    engine::World world;
    sdk::Worker worker(world.mainThread());
    EXPECT_EQ(worker.threadId(), std::thread::id());
    worker.answer(0.0, []() -> sdk::Worker::Task { return [] {}; });
    EXPECT_NE(worker.threadId(), std::thread::id());
    EXPECT_NE(worker.threadId(), std::this_thread::get_id());
    world.frame(1.0 / 60);
    EXPECT_EQ(world.mainThread().pendingTickets(), 0u);
}

// What a raise on the worker posts to the main thread comes back to the caller, not into the
// queue, so the caller runs it on this frame; posts of other threads still go to the queue.
TEST(Worker, RaiseHereRunsOnTheWorkerAndHandsBackWhatItPosted) {
    engine::World world;
    sdk::Worker worker(world.mainThread());
    std::thread::id raisedOn;
    std::vector<std::string> ran;
    auto tasks = worker.raiseHere([&] {
        raisedOn = std::this_thread::get_id();
        world.mainThread().post([&] { ran.push_back("first"); });
        world.mainThread().post([&] { ran.push_back("second"); });
    });
    EXPECT_EQ(raisedOn, worker.threadId());
    ASSERT_EQ(tasks.size(), 2u);
    world.mainThread().post([&] { ran.push_back("queued"); });
    for (auto& t : tasks) t();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    world.frame(1.0 / 60);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "queued"}));
    // A raise that throws still hands back what it posted, and the worker goes on.
    tasks = worker.raiseHere([&] {
        world.mainThread().post([] {});
        throw std::runtime_error("handler broke");
    });
    EXPECT_EQ(tasks.size(), 1u);
    EXPECT_TRUE(worker.raiseHere([] {}).empty());
    // A raise asked for from within a raise runs there; its posts come back with the outer one.
    tasks = worker.raiseHere([&] {
        EXPECT_TRUE(worker.raiseHere([&] { world.mainThread().post([] {}); }).empty());
        world.mainThread().post([] {});
    });
    EXPECT_EQ(tasks.size(), 2u);
}

} // namespace
