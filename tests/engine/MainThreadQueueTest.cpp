// Callbacks from other threads: run on the main thread in frame step 3, and deliveries with a
// ticket land on a fixed frame however the threads are scheduled.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/World.h"

namespace enginetest_queue {

TEST(MainThreadQueue, PostsFromOtherThreadsRunOnTheMainThreadInPostOrder) {
    engine::World world;
    const auto mainId = std::this_thread::get_id();
    std::vector<int> order;
    bool allOnMain = true;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            world.mainThread().post([&, i] {
                order.push_back(i);
                allOnMain &= std::this_thread::get_id() == mainId;
            });
    });
    worker.join();
    EXPECT_TRUE(order.empty()) << "nothing runs before the frame drains the queue";
    world.frame(0.1);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_TRUE(allOnMain);
}

TEST(MainThreadQueue, AFailingCallbackIsLoggedAndTheOthersRun) {
    engine::World world;
    int ran = 0;
    world.mainThread().post([] { throw std::runtime_error("sdk broke"); });
    world.mainThread().post([&] { ++ran; });
    world.frame(0.1);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(world.log().contains("Failure in main-thread callback: sdk broke"));
}

// A worker that answers late, early or out of order: each answer lands on the first frame whose
// unscaled time reaches its due time, after the plain posts of that frame, in due order.
TEST(MainThreadQueue, TicketsAreDeliveredOnTheFirstFrameAtOrAfterTheirDueTime) {
    for (int run = 0; run < 3; ++run) {
        engine::World world;
        std::vector<std::string> landed;
        auto note = [&](std::string what) {
            return [&, what] { landed.push_back(what + "@" + std::to_string(world.clock().frameCount())); };
        };
        auto late = world.mainThread().expect(0.3);   // frame 3
        auto early = world.mainThread().expect(0.25); // frame 3 too, and first of the two
        auto sooner = world.mainThread().expect(0.1); // frame 1
        world.clock().setTimeScale(0);                // tickets follow unscaled time
        std::thread worker([&, run] {
            std::this_thread::sleep_for(std::chrono::milliseconds(run == 0 ? 30 : 0));
            world.mainThread().fulfil(late, note("late"));
            std::this_thread::sleep_for(std::chrono::milliseconds(run == 1 ? 30 : 0));
            world.mainThread().fulfil(early, note("early"));
            world.mainThread().fulfil(sooner, note("sooner"));
        });
        world.mainThread().post(note("posted"));
        for (int i = 0; i < 4; ++i) {
            if (i == 2) world.mainThread().post(note("posted"));
            world.frame(0.1);
        }
        worker.join();
        EXPECT_EQ(landed, (std::vector<std::string>{"posted@1", "sooner@1", "posted@3", "early@3", "late@3"})) << run;
        EXPECT_EQ(world.mainThread().pendingTickets(), 0u);
    }
}

TEST(MainThreadQueue, AnAnswerForAnUnknownTicketIsDropped) {
    engine::World world;
    bool ran = false;
    world.mainThread().fulfil(engine::MainThreadQueue::Ticket{12345}, [&] { ran = true; });
    world.frame(0.1);
    EXPECT_FALSE(ran);
}

} // namespace enginetest_queue
