// The phone profile of the simulated ad SDKs: where callbacks are raised and when they come in,
// load times, timeouts, refreshes, pacing, revenue and rewards reported after the hide, consent.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/sdk/Sdks.h"

namespace {

using sdk::AdInfo;
using sdk::ErrorInfo;

constexpr double kStep = 1.0 / 60;

void frames(engine::World& w, int n) {
    for (int i = 0; i < n; ++i) w.frame(kStep);
}

// A phone-profile world whose SDK has started, with fixed load times and every load filling
// unless a case says otherwise.
struct Phone {
    explicit Phone(std::uint64_t seed = 1, bool fixed = true) : world(options(seed)), sdks(sdk::of(world)) {
        sdks.useProfile(sdk::Profile::Phone);
        auto& b = sdks.behaviour();
        if (fixed) {
            b.fill.fill(1.0);
            b.tierFill.fill(1.0);
            b.loadLatency.fill(sdk::Behaviour::Range{0.5, 0.5});
            b.zeroRevenueChance = b.unknownRevenueChance = b.lateRevenueChance = b.rewardAfterChance = 0;
            b.caps = {};
        }
        sdks.ads().setHasUserConsent(true);
        sdks.ads().initialize();
        frames(world, 1);
    }
    static engine::WorldOptions options(std::uint64_t seed) {
        engine::WorldOptions o;
        o.seed = seed;
        return o;
    }
    // The callbacks as the game would meet them: raised somewhere, handed to the main thread,
    // noted there with the frame they came on.
    template <class... A> auto note(const std::string& what) {
        return [this, what](A...) {
            raisedOn.push_back(std::this_thread::get_id());
            world.mainThread().post(
                [this, what] { seen.push_back(what + " " + std::to_string(world.clock().frameCount())); });
        };
    }
    void watch(sdk::FullScreenCallbacks& cb, const std::string& kind) {
        cb.loaded += note<const std::string&, const AdInfo&>(kind + " loaded");
        cb.loadFailed += [this, kind](const std::string& u, const ErrorInfo& e) {
            note<const std::string&, const ErrorInfo&>(kind + " failed " + std::string(sdk::errorCodeName(e.code)))(u,
                                                                                                                    e);
        };
        cb.displayed += note<const std::string&, const AdInfo&>(kind + " displayed");
        cb.displayFailed += [this, kind](const std::string& u, const ErrorInfo& e, const AdInfo& i) {
            note<const std::string&, const ErrorInfo&, const AdInfo&>(kind + " display failed " +
                                                                      std::string(sdk::errorCodeName(e.code)))(u, e, i);
        };
        cb.revenuePaid += [this, kind](const std::string& u, const AdInfo& i) {
            note<const std::string&, const AdInfo&>(kind + " revenue " +
                                                    std::to_string(static_cast<int>(i.revenue)))(u, i);
        };
        cb.hidden += note<const std::string&, const AdInfo&>(kind + " hidden");
    }

    engine::World world;
    sdk::Sdks& sdks;
    std::vector<std::string> seen;
    std::vector<std::thread::id> raisedOn;
};

using Seen = std::vector<std::string>;

TEST(PhoneProfile, CallbacksAreRaisedOnTheSdkThreadAndComeInOnTheirDueFrame) {
    for (int run = 0; run < 10; ++run) {
        Phone p;
        p.watch(p.sdks.ads().interstitial, "interstitial");
        p.sdks.ads().loadInterstitial("a"); // asked on frame 1, due 0.5 s later: frame 31
        frames(p.world, 40);
        EXPECT_EQ(p.seen, Seen{"interstitial loaded 31"}) << "run " << run;
        ASSERT_EQ(p.raisedOn.size(), 1u);
        EXPECT_EQ(p.raisedOn[0], p.sdks.worker().threadId());
    }
}

// With the profile's own draws, the same seed gives the same frames; another seed other ones.
TEST(PhoneProfile, LoadTimesAndFillAreDrawnFromTheSeed) {
    auto run = [](std::uint64_t seed) {
        Phone p(seed, false);
        p.watch(p.sdks.ads().interstitial, "interstitial");
        for (int i = 0; i < 8; ++i) {
            p.sdks.ads().loadInterstitial("u" + std::to_string(i));
            frames(p.world, 7);
        }
        frames(p.world, 300);
        return p.seen;
    };
    const Seen first = run(1);
    EXPECT_EQ(first.size(), 8u);
    EXPECT_EQ(run(1), first);
    EXPECT_NE(run(2), first);
}

// A load in flight when the network drops fails when its timeout is over, not at once and not
// when it would have answered; one that would take longer than the timeout fails at the timeout.
TEST(PhoneProfile, TimeoutsAndANetworkDropFailLoadsAtTheirTimeout) {
    struct Case {
        const char* name;
        double latency;
        bool drop;
        Seen seen;
    };
    const Case cases[] = {
        {"answers in time", 2.0, false, {"interstitial loaded 121"}},
        {"network drops in flight", 2.0, true, {"interstitial failed Timeout 301"}},
        {"slower than the timeout", 6.0, false, {"interstitial failed Timeout 301"}},
    };
    for (const Case& c : cases) {
        Phone p;
        p.sdks.behaviour().timeout = 5.0;
        p.sdks.behaviour().loadLatency[0] = sdk::Behaviour::Range{c.latency, c.latency};
        p.watch(p.sdks.ads().interstitial, "interstitial");
        p.sdks.ads().loadInterstitial("a");
        frames(p.world, 60);
        if (c.drop) p.world.setNetworkReachable(false);
        frames(p.world, 400);
        EXPECT_EQ(p.seen, c.seen) << c.name;
        EXPECT_EQ(p.sdks.counters().timeouts, c.seen[0].find("Timeout") != std::string::npos ? 1 : 0) << c.name;
    }
}

// A capped show fails to display and the ad stays ready; the full-screen ad's revenue comes
// after its hide when the network reports it late.
TEST(PhoneProfile, PacingRefusesAReadyAdAndLateRevenueComesAfterTheHide) {
    Phone p;
    auto& b = p.sdks.behaviour();
    b.caps[0] = sdk::Behaviour::Cap{1, 10.0};
    b.lateRevenueChance = 1.0;
    p.watch(p.sdks.ads().interstitial, "interstitial");
    auto& ads = p.sdks.ads();
    ads.loadInterstitial("a");
    frames(p.world, 31);
    ads.showInterstitial("a");
    frames(p.world, 4);
    ads.loadInterstitial("a");
    frames(p.world, 31);
    ads.showInterstitial("a"); // within 10 s of the first: refused
    frames(p.world, 2);
    EXPECT_TRUE(ads.isInterstitialReady("a"));
    EXPECT_EQ(p.sdks.counters().refusedShows, 1);
    frames(p.world, 600);
    ads.showInterstitial("a");
    frames(p.world, 4);
    EXPECT_EQ(p.seen,
              (Seen{"interstitial loaded 31", "interstitial displayed 33", "interstitial hidden 34",
                    "interstitial revenue 1000 35", "interstitial loaded 66",
                    "interstitial display failed FrequencyCapped 68", "interstitial displayed 670",
                    "interstitial hidden 671", "interstitial revenue 1000 672"}));
    EXPECT_EQ(p.sdks.counters().lateRevenue, 2);
}

// A banner on screen refreshes from the moment it came on screen; each refresh is an impression.
TEST(PhoneProfile, AViewOnScreenRefreshesUntilItIsHidden) {
    Phone p;
    p.sdks.behaviour().refresh = 30.0;
    int paid = 0;
    p.sdks.ads().mrec.revenuePaid += [&](const std::string&, const AdInfo&) { ++paid; };
    auto& ads = p.sdks.ads();
    ads.createMrec("m", sdk::BannerPosition::BottomLeft);
    frames(p.world, 60);
    ads.showMrec("m");
    frames(p.world, 120 * 60);
    ads.hideMrec("m");
    frames(p.world, 60 * 60);
    EXPECT_EQ(paid, 5); // one as it came on screen, four refreshes
    EXPECT_EQ(p.sdks.counters().refreshes, 4);
    ads.showMrec("m"); // a new spell on screen starts its own refreshes
    frames(p.world, 31 * 60);
    EXPECT_EQ(paid, 7);
}

// With no consent given the SDK asks; it starts only once the dialog is answered.
TEST(PhoneProfile, UnknownConsentIsAskedForBeforeTheStart) {
    struct Case {
        const char* name;
        std::optional<bool> passed;
        std::optional<sdk::Consent> answer; // answered by the player after 1 s; none: by itself
        int startFrame;
        bool personalised;
    };
    const Case cases[] = {
        {"granted by the game", true, {}, 1, true},
        {"denied by the game", false, {}, 1, false},
        {"unknown, answered by itself", {}, {}, 180, true},
        {"unknown, denied by the player", {}, sdk::Consent::Denied, 61, false},
    };
    for (const Case& c : cases) {
        engine::World world;
        auto& sdks = sdk::of(world);
        sdks.useProfile(sdk::Profile::Phone);
        int startedOn = -1;
        sdks.ads().initialized += [&](const sdk::Configuration&) {
            world.mainThread().post([&] { startedOn = static_cast<int>(world.clock().frameCount()); });
        };
        if (c.passed) sdks.ads().setHasUserConsent(*c.passed);
        sdks.ads().initialize();
        frames(world, 60);
        if (c.answer) {
            EXPECT_TRUE(sdks.ads().answerConsent(*c.answer)) << c.name;
        }
        frames(world, 200);
        EXPECT_EQ(startedOn, c.startFrame) << c.name;
        EXPECT_EQ(sdks.ads().personalised(), c.personalised) << c.name;
        EXPECT_FALSE(sdks.ads().consentDialogOpen()) << c.name;
    }
}

} // namespace
