/*
 * Tests the simulated ad network, where each interstitial is an object that is loaded and shown
 * once. A Fixture gives each case a fresh world with three tier units and writes the events of the
 * ads it creates into one list, each with the world's frame number. The tests load, show, close or
 * destroy ads, run frames and compare that list. Requests are answered on a later frame, so an ad
 * must still be held and not destroyed by then to be heard.
 */
#include "platform/sdk/Sdks.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using State = sdk::SimulatedInterstitialAd::State;
using Seen = std::vector<std::string>;

void frames(engine::World& w, int n) {
    for (int i = 0; i < n; ++i) w.frame(1.0 / 60);
}

struct Fixture {
    // Members are initialised in this order and each refers to the one before: sdks needs the
    // world, and net needs sdks.
    engine::World world;
    sdk::Sdks& sdks = sdk::of(world);
    sdk::SimulatedAdNetwork& net = sdks.network();
    std::thread::id main = std::this_thread::get_id();
    Seen seen;
    bool offMain = false;

    // The place in this list gives the tier number, counted from 1, so "t2" is tier 2.
    Fixture() { net.setTierUnitIds({"t1", "t2", "t3"}); }

    void note(const std::string& what) {
        if (std::this_thread::get_id() != main) offMain = true;
        seen.push_back(std::to_string(world.clock().frameCount()) + " " + what);
    }
    // The handlers point back to this Fixture, so it must outlive the events of the ad. The caller
    // has to keep the returned pointer, because an ad that nobody holds gets no answer.
    std::shared_ptr<sdk::InterstitialAd> create(const std::string& unit) {
        auto ad = net.createInterstitial(unit);
        ad->loaded += [this, unit] { note("loaded " + unit); };
        ad->failedToLoad += [this, unit](const sdk::AdError& e) { note("failed " + unit + ": " + e.message); };
        ad->opening += [this, unit] { note("opening " + unit); };
        ad->paid += [this, unit](const sdk::AdValue& v) {
            // The cast drops the decimals, so a revenue of 42 is written as "42" and not as
            // "42.000000".
            note("paid " + unit + " " + std::to_string(static_cast<int>(v.value)));
        };
        ad->closed += [this, unit] { note("closed " + unit); };
        ad->failedToShow += [this, unit](const sdk::AdError& e) { note("showFailed " + unit + ": " + e.message); };
        return ad;
    }
};

TEST(AdNetwork, EachTierFillsAsItsSettingSays) {
    struct Case {
        std::array<bool, 3> fill;
        bool network;
        Seen expected;
    };
    const Case cases[] = {
        {{true, true, true},
         true,
         {"1 loaded t1", "1 loaded t2", "1 loaded t3", "1 failed elsewhere: Ad unit id \"elsewhere\" is not set up"}},
        {{false, true, false},
         true,
         {"1 failed t1: No fill", "1 loaded t2", "1 failed t3: No fill",
          "1 failed elsewhere: Ad unit id \"elsewhere\" is not set up"}},
        {{true, true, true},
         false,
         {"1 failed t1: Network error", "1 failed t2: Network error", "1 failed t3: Network error",
          "1 failed elsewhere: Ad unit id \"elsewhere\" is not set up"}},
    };
    for (const auto& c : cases) {
        Fixture f;
        // A setting of 1.0 makes the tier fill and 0.0 makes it fail, which leaves nothing to
        // chance.
        for (std::size_t i = 0; i < 3; ++i) f.sdks.behaviour().tierFill[i] = c.fill[i] ? 1.0 : 0.0;
        f.world.setNetworkReachable(c.network);
        std::vector<std::shared_ptr<sdk::InterstitialAd>> ads;
        // The last id belongs to no tier. It gets the same error with the network down, so an
        // unknown id is reported ahead of a network failure.
        for (const char* unit : {"t1", "t2", "t3", "elsewhere"}) {
            // Kept in the vector so that the ads are still alive when their answers come on frame
            // 1.
            ads.push_back(f.create(unit));
            ads.back()->load(sdk::AdRequest::Builder().build());
        }
        frames(f.world, 2);
        EXPECT_EQ(f.seen, c.expected);
        EXPECT_FALSE(f.offMain);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(ads[i]->isLoaded(), c.fill[i] && c.network);
    }
    Fixture f;
    EXPECT_EQ(f.net.tierOf("t2"), 2);
    EXPECT_EQ(f.net.tierOf(""), 0);
}

TEST(AdNetwork, AShownAdOpensPaysAndClosesOnce) {
    Fixture f;
    f.sdks.behaviour().revenue = 42;
    auto ad = f.create("t1");
    ad->show(); // not loaded yet
    ad->load(sdk::AdRequest{});
    frames(f.world, 1);
    ad->show();
    frames(f.world, 3);
    ad->show(); // an ad object is shown once
    // Loading an ad that has been shown raises nothing and leaves its state at Shown; another ad
    // needs a new object.
    ad->load(sdk::AdRequest{});
    frames(f.world, 2);
    EXPECT_EQ(f.seen,
              (Seen{"1 showFailed t1: The ad is not loaded", "1 loaded t1", "2 opening t1", "2 paid t1 42",
                    "3 closed t1", "5 showFailed t1: The ad is not loaded"}));
    EXPECT_EQ(std::dynamic_pointer_cast<sdk::SimulatedInterstitialAd>(ad)->state(), State::Shown);
}

TEST(AdNetwork, WithoutAutocloseTheAdStaysUntilClosedAndBlocksAnother) {
    Fixture f;
    f.sdks.behaviour().autoclose = false;
    auto a = f.create("t1");
    auto b = f.create("t2");
    a->load(sdk::AdRequest{});
    b->load(sdk::AdRequest{});
    frames(f.world, 1);
    a->show();
    // The first ad opens on frame 2 and is still open on frame 21, so the second show is refused
    // on 22. The close asked for then is reported on 23.
    frames(f.world, 20);
    b->show();
    frames(f.world, 1);
    EXPECT_EQ(f.net.openAd(), a);
    EXPECT_TRUE(f.sdks.closeFullScreenAd());
    frames(f.world, 1);
    EXPECT_EQ(f.seen,
              (Seen{"1 loaded t1", "1 loaded t2", "2 opening t1", "2 paid t1 1000",
                    "22 showFailed t2: Another ad is being shown", "23 closed t1"}));
    EXPECT_TRUE(b->isLoaded()); // still there to be shown
    EXPECT_EQ(f.net.openAd(), nullptr);
}

TEST(AdNetwork, ADestroyedAdRaisesNothingMore) {
    Fixture f;
    f.sdks.behaviour().autoclose = false;
    auto loading = f.create("t1");
    loading->load(sdk::AdRequest{});
    // Destroyed while its load is waiting, so the answer due on frame 1 is dropped.
    loading->destroy();
    auto open = f.create("t2");
    open->load(sdk::AdRequest{});
    frames(f.world, 1);
    open->show();
    open->destroy(); // before it opened: it never does
    frames(f.world, 3);
    EXPECT_EQ(f.seen, Seen{"1 loaded t2"});
    EXPECT_EQ(f.net.openAd(), nullptr);
    EXPECT_FALSE(f.sdks.closeFullScreenAd());

    // An object nobody holds any more gets no answer either.
    f.create("t3")->load(sdk::AdRequest{});
    frames(f.world, 1);
    EXPECT_EQ(f.seen.size(), 1u);
}

// An open ad covers the game: it is in the background from the opening until the ad leaves the
// screen, closed or destroyed; an ad that is not shown or that expired never covers it.
TEST(AdNetwork, AnOpenAdSendsTheGameToTheBackgroundUntilItLeaves) {
    for (bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed while open" : "closed");
        Fixture f;
        f.sdks.behaviour().autoclose = false;
        auto ad = f.create("t1");
        ad->load(sdk::AdRequest{});
        frames(f.world, 1);
        ad->show();
        // Calling show does not pause the game yet; that happens when the ad opens on the next
        // frame.
        EXPECT_FALSE(f.world.paused());
        frames(f.world, 1);
        EXPECT_TRUE(f.world.paused());
        // Destroying an open ad must bring the game back just as closing it does, or the game
        // would stay paused with no ad on screen.
        if (destroyed) ad->destroy();
        else EXPECT_TRUE(f.sdks.closeFullScreenAd());
        frames(f.world, 1);
        EXPECT_FALSE(f.world.paused());
    }
    Fixture f;
    f.sdks.behaviour().tierAdExpiry = 60;
    auto old = f.create("t1");
    old->load(sdk::AdRequest{});
    // Runs 3660 frames, or 61 s, which takes the ad loaded on frame 1 past its limit of 60. The
    // show is then refused on frame 3661 with the expiry message, and the game is not paused.
    frames(f.world, 61 * 60);
    EXPECT_FALSE(old->isLoaded());
    old->show();
    frames(f.world, 2);
    EXPECT_FALSE(f.world.paused());
    EXPECT_EQ(f.seen.back(), std::to_string(61 * 60 + 1) + " showFailed t1: The ad has expired");
}

} // namespace
