/*
 * Drives the simulated ad mediation frame by frame and compares the callbacks it raises, with
 * their frame numbers, against exact lists. A test usually makes a World, starts the SDK and hooks
 * a Trace to the callbacks of one ad format; it then makes requests and runs frames, because
 * answers are delivered while frames run and not inside the request. Fill, latency, revenue and
 * closing are set through behaviour(). Since the order of requests, setting changes and frames
 * decides the expected numbers, moving one of these lines shifts the results after it.
 */
#include "platform/sdk/Sdks.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using sdk::AdFormat;
using sdk::AdInfo;
using sdk::ErrorCode;
using sdk::ErrorInfo;

// The length of one simulated frame. Delays given in seconds turn into frame numbers through it:
// the 10 s banner retry is 600 frames.
constexpr double kStep = 1.0 / 60;

void frames(engine::World& w, int n) {
    for (int i = 0; i < n; ++i) w.frame(kStep);
}

// What the game would see: every callback, with the frame it came on, and whether it came on
// the main thread.
struct Trace {
    // Frames are counted from `origin` (the frame the SDK finished starting on, see start()).
    explicit Trace(engine::World& w, std::uint64_t from = 0) : world(w), origin(from) {}
    engine::World& world;
    std::uint64_t origin;
    // Taken when the Trace is built, so a Trace has to be made on the thread that runs the frames.
    std::thread::id main = std::this_thread::get_id();
    std::vector<std::string> seen;
    // Stays true once set, so one check at the end of a test covers the callbacks noted before it.
    bool offMain = false;

    // Subtracting the origin makes the first frame after start() number 1, whatever the world had
    // counted before.
    void note(const std::string& what) {
        if (std::this_thread::get_id() != main) offMain = true;
        seen.push_back(std::to_string(world.clock().frameCount() - origin) + " " + what);
    }
    // The handlers keep a pointer to this Trace and are not removed again, so it must stay alive
    // and in place for as long as frames can raise callbacks.
    void watch(sdk::FullScreenCallbacks& cb) {
        cb.loaded += [this](const std::string& u, const AdInfo&) { note("loaded " + u); };
        cb.loadFailed += [this](const std::string& u, const ErrorInfo& e) {
            note("loadFailed " + u + " " + std::string(sdk::errorCodeName(e.code)));
        };
        cb.displayed += [this](const std::string& u, const AdInfo&) { note("displayed " + u); };
        cb.displayFailed += [this](const std::string& u, const ErrorInfo& e, const AdInfo&) {
            note("displayFailed " + u + " " + std::string(sdk::errorCodeName(e.code)));
        };
        cb.revenuePaid += [this](const std::string& u, const AdInfo&) { note("revenue " + u); };
        cb.hidden += [this](const std::string& u, const AdInfo&) { note("hidden " + u); };
    }
    // The cast selects the overload for the shared full-screen events. Without it the call would
    // pick this same function again and never end.
    void watch(sdk::RewardedCallbacks& cb) {
        watch(static_cast<sdk::FullScreenCallbacks&>(cb));
        cb.rewardReceived += [this](const std::string& u, const sdk::Reward& r, const AdInfo&) {
            note("reward " + u + " " + r.label + " " + std::to_string(r.amount));
        };
    }
    void watch(sdk::ViewCallbacks& cb) {
        cb.loaded += [this](const std::string& u, const AdInfo&) { note("loaded " + u); };
        cb.loadFailed += [this](const std::string& u, const ErrorInfo& e) {
            note("loadFailed " + u + " " + std::string(sdk::errorCodeName(e.code)));
        };
        cb.revenuePaid += [this](const std::string& u, const AdInfo&) { note("revenue " + u); };
    }
};

using Seen = std::vector<std::string>;

// Starts the SDK, as the game does before its first load; returns the frame it is ready on.
std::uint64_t start(engine::World& w) {
    // Start-up completes on the next frame, so one frame is enough here. Tests that change the
    // latency do it after this call, which keeps the start itself at one frame.
    sdk::of(w).ads().initialize();
    frames(w, 1);
    return w.clock().frameCount();
}

// Holds one format's calls as member pointers, so a single test body can run the same steps for
// interstitial, rewarded and app-open ads.
struct FullScreenKind {
    AdFormat format;
    void (sdk::AdMediation::*load)(std::string_view);
    bool (sdk::AdMediation::*ready)(std::string_view);
    void (sdk::AdMediation::*show)(std::string_view, std::optional<std::string>, std::optional<std::string>);
};

const FullScreenKind kInterstitial{AdFormat::Interstitial, &sdk::AdMediation::loadInterstitial,
                                   &sdk::AdMediation::isInterstitialReady, &sdk::AdMediation::showInterstitial};
const FullScreenKind kRewarded{AdFormat::Rewarded, &sdk::AdMediation::loadRewarded, &sdk::AdMediation::isRewardedReady,
                               &sdk::AdMediation::showRewarded};
const FullScreenKind kAppOpen{AdFormat::AppOpen, &sdk::AdMediation::loadAppOpen, &sdk::AdMediation::isAppOpenReady,
                              &sdk::AdMediation::showAppOpen};

// Rewarded callbacks come back as their full-screen base, which has no reward event. A caller that
// wants rewards in its trace must watch ads.rewarded directly. A format other than Rewarded or
// AppOpen gets the interstitial callbacks.
sdk::FullScreenCallbacks& callbacksOf(sdk::AdMediation& ads, AdFormat f) {
    return f == AdFormat::Rewarded ? ads.rewarded : f == AdFormat::AppOpen ? ads.appOpen : ads.interstitial;
}

TEST(AdMediation, InitialisesOnTheNextFrameOnTheMainThreadWithTheCountry) {
    engine::World world;
    auto& sdks = sdk::of(world);
    EXPECT_EQ(&sdks, &sdk::of(world)); // one per world
    sdks.behaviour().country = "DE";
    Trace t(world);
    // A value that no answer gives, so a handler that never ran can be told from one that got an
    // empty country.
    std::string country = "unset";
    sdks.ads().initialized += [&](const sdk::Configuration& c) {
        t.note("initialized");
        country = c.countryCode;
    };
    // The country is already set in behaviour(), yet it reads as empty until the SDK has started.
    EXPECT_EQ(sdks.ads().configuration().countryCode, "");
    sdks.ads().initialize();
    EXPECT_TRUE(t.seen.empty()); // never inside the call
    // Two frames more than the answer needs, so a second initialized callback would show up in the
    // list.
    frames(world, 3);
    EXPECT_EQ(t.seen, Seen{"1 initialized"});
    EXPECT_FALSE(t.offMain);
    EXPECT_EQ(country, "DE");
    EXPECT_TRUE(sdks.ads().isInitialized());
    sdks.behaviour().country = "FR"; // a later setting shows in what is read later
    EXPECT_EQ(sdks.ads().configuration().countryCode, "FR");
}

TEST(AdMediation, AnswersAfterTheLatencyOnTheSameFrameEveryRun) {
    // 0.25 s at 60 frames a second is due on frame 15; a request made on frame 10 is due at
    // 10/60 + 0.25, on frame 25.
    for (int run = 0; run < 20; ++run) {
        engine::World world;
        auto& sdks = sdk::of(world);
        const auto origin = start(world);
        sdks.behaviour().latency = 0.25;
        Trace t(world, origin);
        t.watch(sdks.ads().interstitial);
        sdks.ads().loadInterstitial("a");
        frames(world, 10);
        // Fill goes off while "a" is still waiting for its answer on frame 15. It loads all the
        // same, so the outcome is settled when the request is made and not when it is answered.
        sdks.behaviour().setFill(AdFormat::Interstitial, false);
        sdks.ads().loadInterstitial("b");
        frames(world, 20);
        ASSERT_EQ(t.seen, (Seen{"15 loaded a", "25 loadFailed b NoFill"})) << "run " << run;
        ASSERT_FALSE(t.offMain);
        // The SDK does its work on a thread of its own, so the fixed frame numbers and the
        // main-thread callbacks depend on the hand-over between threads. Twenty runs give a
        // timing-dependent result a chance to appear.
        EXPECT_NE(sdks.worker().threadId(), std::this_thread::get_id());
    }
}

TEST(AdMediation, LoadsFillOrFailByFormatAndNetwork) {
    struct Case {
        FullScreenKind kind;
        bool fill;
        bool network;
        std::string expected;
    };
    const Case cases[] = {
        {kInterstitial, true, true, "1 loaded u"},
        {kInterstitial, false, true, "1 loadFailed u NoFill"},
        {kRewarded, true, true, "1 loaded u"},
        {kRewarded, false, true, "1 loadFailed u NoFill"},
        {kAppOpen, true, true, "1 loaded u"},
        {kAppOpen, false, true, "1 loadFailed u NoFill"},
        {kInterstitial, true, false, "1 loadFailed u NoNetwork"},
    };
    for (const auto& c : cases) {
        engine::World world;
        auto& sdks = sdk::of(world);
        const auto origin = start(world);
        sdks.behaviour().setFill(c.kind.format, c.fill);
        world.setNetworkReachable(c.network);
        auto& ads = sdks.ads();
        Trace t(world, origin);
        t.watch(callbacksOf(ads, c.kind.format));
        (ads.*c.kind.load)("u");
        (ads.*c.kind.load)("u"); // in flight: starts nothing new
        // The answer comes on frame 1. The second frame would reveal an extra answer to the
        // repeated load.
        frames(world, 2);
        SCOPED_TRACE(std::string(sdk::formatName(c.kind.format)) + (c.fill ? " fill" : " no fill"));
        EXPECT_EQ(t.seen, Seen{c.expected});
        // An ad is ready only when there was both fill and a network, and only under the unit id
        // it was loaded for.
        EXPECT_EQ((ads.*c.kind.ready)("u"), c.fill && c.network);
        EXPECT_FALSE((ads.*c.kind.ready)("other unit"));
    }
}

TEST(AdMediation, ShownAdsOpenPayRewardAndClose) {
    struct Case {
        FullScreenKind kind;
        bool reward;
        Seen expected;
    };
    // Shown on frame 1; the reload asked for in `hidden` is answered on the frame after.
    const Case cases[] = {
        {kInterstitial, true, {"2 displayed u", "2 revenue u", "3 hidden u", "4 loaded u"}},
        {kRewarded, true, {"2 displayed u", "2 revenue u", "3 reward u coins 1", "3 hidden u", "4 loaded u"}},
        {kRewarded, false, {"2 displayed u", "2 revenue u", "3 hidden u", "4 loaded u"}},
        {kAppOpen, true, {"2 displayed u", "2 revenue u", "3 hidden u", "4 loaded u"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(sdk::formatName(c.kind.format)) + (c.reward ? " reward on" : " reward off"));
        engine::World world;
        auto& sdks = sdk::of(world);
        const auto origin = start(world);
        auto& b = sdks.behaviour();
        b.reward = c.reward;
        b.revenue = 2500.0;
        b.network = "NetA";
        b.precision = "estimated";
        auto& ads = sdks.ads();
        (ads.*c.kind.load)("u");
        // The load is answered on this frame, before the Trace exists, so the expected lists begin
        // with the show and not with "1 loaded u".
        frames(world, 1);
        Trace t(world, origin);
        auto& cb = callbacksOf(ads, c.kind.format);
        // The overload is chosen by static type: passing cb for a rewarded ad would leave the
        // reward out of the trace.
        if (c.kind.format == AdFormat::Rewarded) t.watch(ads.rewarded);
        else t.watch(cb);
        AdInfo paid;
        cb.revenuePaid += [&](const std::string&, const AdInfo& i) { paid = i; };
        // Loads again from inside the hidden handler, the usual way to keep an ad in stock. Hidden
        // comes on frame 3, so the new ad arrives on frame 4, which shows that a load is accepted
        // during the callback.
        cb.hidden += [&, load = c.kind.load](const std::string& u, const AdInfo&) { (ads.*load)(u); };

        (ads.*c.kind.show)("u", std::string("level_end"), std::nullopt);
        // Checked before another frame runs: the ad is used up by the show call itself and not by
        // its opening on frame 2.
        EXPECT_FALSE((ads.*c.kind.ready)("u")); // showing uses the ad up
        frames(world, 5);
        EXPECT_EQ(t.seen, c.expected);
        EXPECT_FALSE(t.offMain);
        EXPECT_EQ(paid.adUnitId, "u");
        EXPECT_EQ(paid.format, sdk::formatName(c.kind.format));
        // The placement given to show travels with the ad into its revenue callback, along with
        // the revenue, network and precision set in behaviour().
        EXPECT_EQ(paid.placement, "level_end");
        EXPECT_EQ(paid.revenue, 2500.0);
        EXPECT_EQ(paid.networkName, "NetA");
        EXPECT_EQ(paid.revenuePrecision, "estimated");
        EXPECT_FALSE(ads.openAd().has_value());
    }
}

TEST(AdMediation, WithoutAutocloseAnAdStaysOpenUntilClosed) {
    engine::World world;
    auto& sdks = sdk::of(world);
    const auto origin = start(world);
    sdks.behaviour().autoclose = false;
    auto& ads = sdks.ads();
    Trace t(world, origin);
    t.watch(ads.rewarded);
    EXPECT_FALSE(sdks.closeFullScreenAd()); // nothing open
    ads.loadRewarded("r");
    frames(world, 1);
    ads.showRewarded("r");
    // The ad opens on frame 2 and stays open through frame 31. The second load is then answered on
    // 32, the refused show on 33 and the close on 34.
    frames(world, 30);
    ASSERT_TRUE(ads.openAd().has_value());
    ads.loadRewarded("r");
    frames(world, 1);
    ads.showRewarded("r"); // a second full-screen ad cannot open over the first
    frames(world, 1);
    EXPECT_TRUE(sdks.closeFullScreenAd());
    // Returns true because the ad is still open until the next frame runs, yet the trace has a
    // single reward and a single hidden.
    EXPECT_TRUE(sdks.closeFullScreenAd()); // already closing: closes once
    frames(world, 3);
    EXPECT_EQ(t.seen,
              (Seen{"1 loaded r", "2 displayed r", "2 revenue r", "32 loaded r", "33 displayFailed r AlreadyShowing",
                    "34 reward r coins 1", "34 hidden r"}));
    EXPECT_TRUE(ads.isRewardedReady("r")); // the failed show did not use up the second ad
}

TEST(AdMediation, ShowingWhatIsNotReadyFailsToDisplay) {
    engine::World world;
    auto& sdks = sdk::of(world);
    const auto origin = start(world);
    auto& ads = sdks.ads();
    Trace t(world, origin);
    t.watch(ads.interstitial);
    // Both requests are made on frame 0 and answered on frame 1 in the order they were made, so
    // the refused show is listed before the failed load.
    ads.showInterstitial("never loaded");
    sdks.behaviour().setFill(AdFormat::Interstitial, false);
    ads.loadInterstitial("no fill");
    frames(world, 1);
    ads.showInterstitial("no fill");
    frames(world, 3);
    EXPECT_EQ(t.seen,
              (Seen{"1 displayFailed never loaded AdNotReady", "1 loadFailed no fill NoFill",
                    "2 displayFailed no fill AdNotReady"}));
    EXPECT_FALSE(ads.openAd().has_value());
}

TEST(AdMediation, BannersAndMrecsExistOnlyOnceCreated) {
    struct Kind {
        AdFormat format;
        void (sdk::AdMediation::*create)(std::string_view, sdk::BannerPosition);
        void (sdk::AdMediation::*show)(std::string_view);
        void (sdk::AdMediation::*hide)(std::string_view);
        void (sdk::AdMediation::*destroy)(std::string_view);
    };
    const Kind kinds[] = {
        {AdFormat::Banner, &sdk::AdMediation::createBanner, &sdk::AdMediation::showBanner,
         &sdk::AdMediation::hideBanner, &sdk::AdMediation::destroyBanner},
        {AdFormat::Mrec, &sdk::AdMediation::createMrec, &sdk::AdMediation::showMrec, &sdk::AdMediation::hideMrec,
         &sdk::AdMediation::destroyMrec},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(std::string(sdk::formatName(k.format)));
        engine::World world;
        auto& sdks = sdk::of(world);
        const auto origin = start(world);
        auto& ads = sdks.ads();
        Trace t(world, origin);
        t.watch(k.format == AdFormat::Banner ? ads.banner : ads.mrec);

        (ads.*k.show)("v");
        (ads.*k.hide)("v");
        // Show and hide on a view that was never created do nothing and do not create it. These
        // two frames are why the load below lands on frame 3.
        frames(world, 2);
        EXPECT_EQ(ads.view(k.format, "v"), nullptr);
        EXPECT_TRUE(t.seen.empty());

        (ads.*k.create)("v", sdk::BannerPosition::BottomLeft);
        ASSERT_NE(ads.view(k.format, "v"), nullptr);
        EXPECT_FALSE(ads.view(k.format, "v")->visible); // created hidden
        frames(world, 1);                               // loaded on frame 3, off screen: no impression
        (ads.*k.show)("v");                             // on screen: one impression on the next frame
        (ads.*k.show)("v");                             // already on screen: none more
        frames(world, 1);
        (ads.*k.hide)("v");
        // Frame 5 passes with the view hidden and brings no callback. Showing it again then gives
        // the second impression on frame 6.
        frames(world, 1);
        (ads.*k.show)("v"); // back on screen: another impression
        frames(world, 1);
        EXPECT_EQ(t.seen, (Seen{"3 loaded v", "4 revenue v", "6 revenue v"}));
        EXPECT_TRUE(ads.view(k.format, "v")->visible);
        EXPECT_EQ(ads.view(k.format, "v")->position, sdk::BannerPosition::BottomLeft);

        (ads.*k.destroy)("v");
        (ads.*k.show)("v");
        // Showing a destroyed view must neither bring it back nor pay, so the count stays at the
        // three callbacks seen before.
        frames(world, 2);
        EXPECT_EQ(ads.view(k.format, "v"), nullptr);
        EXPECT_EQ(t.seen.size(), 3u);
    }
}

TEST(AdMediation, ABannerLoadsByItselfAndKeepsAWidthSetBeforeItWasCreated) {
    engine::World world;
    auto& sdks = sdk::of(world);
    const auto origin = start(world);
    auto& ads = sdks.ads();
    Trace t(world, origin);
    t.watch(ads.banner);
    // The width is kept under the unit id until a banner with that id is created; the view then
    // reports 320.
    ads.setBannerWidth("b", 320);
    ads.createBanner("b", sdk::BannerPosition::BottomCenter);
    ads.showBanner("b"); // on screen before it loaded: the impression comes with the load
    // The banner "b" asked for its ad when it was created, while fill was still on, so only
    // "empty" fails.
    sdks.behaviour().setFill(AdFormat::Banner, false);
    ads.createBanner("empty", sdk::BannerPosition::TopCenter);
    ads.createBanner("gone", sdk::BannerPosition::TopCenter);
    ads.destroyBanner("gone"); // its load answer finds nothing
    frames(world, 2);
    EXPECT_EQ(t.seen, (Seen{"1 loaded b", "1 revenue b", "1 loadFailed empty NoFill"}));
    ASSERT_NE(ads.view(AdFormat::Banner, "b"), nullptr);
    EXPECT_EQ(ads.view(AdFormat::Banner, "b")->width, 320.0f);
    EXPECT_FALSE(ads.view(AdFormat::Banner, "empty")->loaded);
}

TEST(AdMediation, AFailingHandlerIsLoggedAndTheNextStillRuns) {
    engine::World world;
    auto& ads = sdk::of(world).ads();
    start(world);
    int later = 0;
    // Registered first on purpose: the exception must end this handler alone, reach the log once
    // and leave the counting handler after it to run.
    ads.interstitial.loaded += [](const std::string&, const AdInfo&) { throw std::runtime_error("handler broke"); };
    ads.interstitial.loaded += [&](const std::string&, const AdInfo&) { ++later; };
    ads.loadInterstitial("u");
    frames(world, 1);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(world.log().count("handler broke"), 1u);
}

TEST(AdMediation, LoadsBeforeTheStartHasFinishedAreRefusedAndViewsRetryOnATimer) {
    engine::World world;
    auto& sdks = sdk::of(world);
    auto& ads = sdks.ads();
    // No origin is given, since start() is not used here; the frames are the world's own count
    // from its creation.
    Trace t(world);
    t.watch(ads.interstitial);
    t.watch(ads.banner);
    ads.initialize();
    ads.loadInterstitial("early"); // asked in the same frame as the start-up
    ads.createBanner("b", sdk::BannerPosition::BottomCenter);
    frames(world, 2);
    EXPECT_FALSE(ads.isInterstitialReady("early"));
    ads.loadInterstitial("early"); // once started it loads
    sdks.behaviour().setFill(AdFormat::Banner, false);
    // The banner failed on frame 1, so its retry is due 600 frames later, on frame 601, and is
    // answered on 602. This run stops at frame 600 with fill still off, so a retry made too early
    // would add a NoFill line to the trace.
    frames(world, 598); // the banner is asked again 10 s after its failure
    sdks.behaviour().setFill(AdFormat::Banner, true);
    frames(world, 3);
    EXPECT_EQ(
        t.seen,
        (Seen{"1 loadFailed early NotInitialized", "1 loadFailed b NotInitialized", "3 loaded early", "602 loaded b"}));
    EXPECT_TRUE(ads.view(AdFormat::Banner, "b")->loaded);
}

TEST(AdMediation, LoadedFullScreenAdsExpireByTheWallClock) {
    engine::SimulatedWallClock* clock = nullptr;
    engine::WorldOptions o;
    auto wall = std::make_shared<engine::SimulatedWallClock>();
    // A plain pointer for moving the clock by hand. The shared pointer in wall keeps the clock
    // alive even after the options are moved into the world.
    clock = wall.get();
    o.wallClock = wall;
    engine::World world(std::move(o));
    auto& sdks = sdk::of(world);
    const auto origin = start(world);
    auto& ads = sdks.ads();
    Trace t(world, origin);
    t.watch(ads.interstitial);
    ads.loadInterstitial("i");
    frames(world, 1);
    // One second short of the 3600 s limit the ad is still ready; the next second takes it away.
    // Readiness changes at once, without a frame, while the AdExpired callback waits for frame 2.
    clock->advance(3599);
    EXPECT_TRUE(ads.isInterstitialReady("i"));
    clock->advance(1);
    EXPECT_FALSE(ads.isInterstitialReady("i")); // an hour old: gone, and the game is told
    frames(world, 1);
    ads.loadInterstitial("i");
    frames(world, 1);
    // With an expiry of 0, an ad that is 100000 s old is still ready.
    sdks.behaviour().adExpiry = 0; // never
    clock->advance(100000);
    frames(world, 1);
    EXPECT_TRUE(ads.isInterstitialReady("i"));
    EXPECT_EQ(t.seen, (Seen{"1 loaded i", "2 loadFailed i AdExpired", "3 loaded i"}));
}

// A full-screen ad is another screen: the game goes to the background as it opens and comes
// back before its close is reported; a game the device had paused is left paused.
TEST(AdMediation, AnOpenFullScreenAdSendsTheGameToTheBackground) {
    // Writes pauses and resumes into the same trace as the ad callbacks, so their order within one
    // frame is checked too.
    struct Pauses : engine::Service {
        Trace* t = nullptr;
        void onAppPause(bool paused) override { t->note(paused ? "pause" : "resume"); }
    };
    struct Case {
        const char* name;
        bool pausedBefore;
        Seen expected;
    };
    const Case cases[] = {
        {"in front", false, {"1 loaded i", "2 pause", "2 displayed i", "2 revenue i", "3 resume", "3 hidden i"}},
        {"paused by the device first", true, {"1 loaded i", "1 pause", "2 displayed i", "2 revenue i", "3 hidden i"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::World world;
        auto& sdks = sdk::of(world);
        const auto origin = start(world);
        Trace t(world, origin);
        Pauses p;
        p.t = &t;
        world.addService(&p);
        auto& ads = sdks.ads();
        t.watch(ads.interstitial);
        ads.loadInterstitial("i");
        frames(world, 1);
        // This gives "1 pause" before the ad opens. The ad then adds neither a pause nor a resume,
        // and its own callbacks still arrive while the game is paused.
        if (c.pausedBefore) world.setPaused(true);
        ads.showInterstitial("i");
        frames(world, 3);
        // The service is a local object declared after the world, so it is destroyed first and has
        // to be taken out of the world before that.
        world.removeService(&p);
        EXPECT_EQ(t.seen, c.expected);
        EXPECT_EQ(world.paused(), c.pausedBefore) << "a game the device had paused stays paused";
    }
}

TEST(Callbacks, HandlersChangedDuringARaiseTakeEffectForTheNextOne) {
    sdk::Callbacks<int> cb;
    std::vector<std::string> ran;
    // Captured by reference, because the id is known only after the first handler has been added.
    sdk::Callbacks<int>::Id second = 0;
    // A removal counts at once: "second" does not run even in the raise that removes it. An
    // addition waits: the handler added during raise 1 first runs in raise 2, and the one added
    // during raise 2 does not run there, so "added 2" appears once.
    cb += [&](int n) {
        ran.push_back("first " + std::to_string(n));
        cb.remove(second);
        cb += [&ran](int m) { ran.push_back("added " + std::to_string(m)); };
    };
    second = cb.add([&](int n) { ran.push_back("second " + std::to_string(n)); });
    // raise passes each handler call to this function, which decides how to run it; here it simply
    // makes the call.
    auto direct = [](const auto& call) { call(); };
    cb.raise(direct, 1);
    cb.raise(direct, 2);
    EXPECT_EQ(ran, (std::vector<std::string>{"first 1", "first 2", "added 2"}));
}

// Looks for a part of the key in both places where the SDK leaves text, the log and the record of
// calls, after a full start-up.
TEST(AdMediation, TheSdkKeyIsNeverWrittenDown) {
    const std::string key = "k3y-SECRET-8f2a91c4d";
    engine::World world;
    auto& sdks = sdk::of(world);
    sdks.ads().setSdkKey(key);
    sdks.ads().setUserId("player-7");
    sdks.ads().initialize();
    frames(world, 2);
    world.log().info("a line so the log is not empty");
    EXPECT_TRUE(sdks.ads().sdkKeySet());
    for (const auto& l : world.log().lines()) EXPECT_EQ(l.text.find("SECRET"), std::string::npos) << l.text;
    for (const auto& c : sdks.calls().calls()) {
        EXPECT_EQ(c.name.find("SECRET"), std::string::npos);
        EXPECT_EQ(c.detail.find("SECRET"), std::string::npos) << c.name << ": " << c.detail;
    }
    // Setting the key is the first recorded call, and its detail says only that a key was set.
    EXPECT_EQ(sdks.calls().calls().front().detail, "set");
    EXPECT_EQ(sdks.ads().userId(), "player-7");
    sdks.ads().setSdkKey("");
    EXPECT_FALSE(sdks.ads().sdkKeySet());
}

} // namespace
