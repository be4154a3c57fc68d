// The game's hand-off of SDK callbacks: on the main thread a handler runs at once; on another
// thread it only posts, with its own copies of the arguments, and runs on the main thread.
#include "ads/MainThreadHandoff.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ads/AdManager.h"
#include "platform/sdk/Sdks.h"
#include "tests/game/GameFixture.h"

namespace {

TEST(AdHandoff, AHandlerRaisedOffTheMainThreadRunsOnItWithItsOwnCopies) {
    engine::World world;
    std::vector<std::string> ran;
    std::vector<std::thread::id> on;
    auto handler = game::handoffOf(world).wrap<const std::string&>([&](const std::string& unit) {
        ran.push_back(unit);
        on.push_back(std::this_thread::get_id());
    });
    handler("at once");
    std::thread sdkThread([&] {
        std::string unit = "from the SDK thread";
        handler(unit);
        unit = "changed after the raise";
    });
    sdkThread.join();
    EXPECT_EQ(ran, std::vector<std::string>{"at once"});
    world.frame(1.0 / 60);
    EXPECT_EQ(ran, (std::vector<std::string>{"at once", "from the SDK thread"}));
    EXPECT_EQ(on, (std::vector<std::thread::id>(2, std::this_thread::get_id())));
}

// In the phone profile the SDK raises on its thread; the manager's work still lands on the frame
// the answer was due on, as in the instant profile.
TEST(AdHandoff, ThePhoneProfileKeepsTheManagersFrames) {
    auto firstLoadFrame = [](sdk::Profile profile) {
        gametest::GameWorld g;
        auto& s = sdk::of(g.world());
        s.useProfile(profile);
        s.behaviour().consent = sdk::Consent::Granted;
        s.behaviour().fill.fill(0.0); // every load fails: the manager counts and retries
        s.behaviour().loadLatency.fill(sdk::Behaviour::Range{0.5, 0.5});
        g.boot();
        int frames = 1;
        while (game::AdManager::Instance->Intertial_retryAttempt == 0 && frames < 200) {
            g.frames(1);
            ++frames;
        }
        return frames;
    };
    EXPECT_EQ(firstLoadFrame(sdk::Profile::Phone), 32); // started on frame 2, failed 0.5 s later
    EXPECT_EQ(firstLoadFrame(sdk::Profile::Instant), 32);
}

} // namespace
