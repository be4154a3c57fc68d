/*
 * Sends requests to the simulated SDKs from a scene component and turns their callbacks into
 * counters. onCreate subscribes to the mediation's shared events, so it has to run before a
 * request whose answer should count. The ops then send requests, and the answers return through
 * handlers wrapped in counting or ownUnit, which write the registered fields. Tier ads take
 * another path: LoadTier makes an ad object and subscribes to that object alone, and ShowTier
 * shows it. A full-screen show is announced to FullScreenAdWatch before it is requested.
 */
#include "tests/support/TestSdkProbe.h"

#include "ads/FullScreenAdWatch.h"
#include "platform/sdk/Sdks.h"

namespace testsupport {

ENGINE_COMPONENT(TestSdkProbe) {
    t.field("unit", &TestSdkProbe::unit);
    t.field("eventValue", &TestSdkProbe::eventValue);
    t.field("initialized", &TestSdkProbe::initialized);
    t.field("loaded", &TestSdkProbe::loaded);
    t.field("loadFailed", &TestSdkProbe::loadFailed);
    t.field("displayed", &TestSdkProbe::displayed);
    t.field("displayFailed", &TestSdkProbe::displayFailed);
    t.field("hidden", &TestSdkProbe::hidden);
    t.field("rewarded", &TestSdkProbe::rewarded);
    t.field("paid", &TestSdkProbe::paid);
    t.field("lastLoaded", &TestSdkProbe::lastLoaded);
    t.field("lastPaidNetwork", &TestSdkProbe::lastPaidNetwork);
    t.field("lastPaidCountry", &TestSdkProbe::lastPaidCountry);
    t.field("lastPaidPrecision", &TestSdkProbe::lastPaidPrecision);
    t.field("lastRevenue", &TestSdkProbe::lastRevenue);
    t.field("tierLoaded", &TestSdkProbe::tierLoaded);
    t.field("tierFailed", &TestSdkProbe::tierFailed);
    t.field("tierOpened", &TestSdkProbe::tierOpened);
    t.field("tierClosed", &TestSdkProbe::tierClosed);
    t.field("dependencyAnswers", &TestSdkProbe::dependencyAnswers);
    t.field("dependency", &TestSdkProbe::dependency);
    t.op("Initialize", &TestSdkProbe::Initialize);
    t.op("LoadInterstitial", &TestSdkProbe::LoadInterstitial);
    t.op("ShowInterstitial", &TestSdkProbe::ShowInterstitial);
    t.op("LoadRewarded", &TestSdkProbe::LoadRewarded);
    t.op("ShowRewarded", &TestSdkProbe::ShowRewarded);
    t.op("LoadAppOpen", &TestSdkProbe::LoadAppOpen);
    t.op("ShowAppOpen", &TestSdkProbe::ShowAppOpen);
    t.op("ShowBanner", &TestSdkProbe::ShowBanner);
    t.op("LoadTier", &TestSdkProbe::LoadTier);
    t.op("ShowTier", &TestSdkProbe::ShowTier);
    t.op("CheckDependencies", &TestSdkProbe::CheckDependencies);
    t.op("LogEvent", &TestSdkProbe::LogEvent);
    t.op("Indicator", &TestSdkProbe::Indicator);
}

namespace {

// Handlers outlive a probe that is destroyed with its scene; they count only while it lives.
template <class F> auto counting(TestSdkProbe* probe, F f) {
    // The handler holds a Ref, not the raw pointer, so once the probe is gone get() gives null and
    // the answer is dropped. The argument pack may be empty, which lets the same wrapper serve
    // events without arguments, such as a tier ad's closed.
    return [self = engine::Ref<TestSdkProbe>(probe), f](const auto&... args) {
        if (TestSdkProbe* p = self.get()) f(*p, args...);
    };
}

// Full-screen answers about other units (the game's own ad manager keeps its ads too) are not
// the probe's and are left uncounted.
template <class F> auto ownUnit(TestSdkProbe* probe, F f) {
    // The unit is compared when the answer arrives, not when the request was sent. If a script
    // loads "a" and sets unit to "b" before the answer, the answer for "a" is not counted.
    return counting(probe, [f](TestSdkProbe& p, const std::string& unit, const auto&... rest) {
        if (unit == p.unit) f(p, rest...);
    });
}

// Called once per full-screen format, with all of them adding to the same counters: an
// interstitial and a rewarded ad loaded on the probe's unit give loaded = 2, and lastLoaded names
// the format that answered last.
void listen(TestSdkProbe* probe, sdk::FullScreenCallbacks& cb) {
    cb.loaded += ownUnit(probe, [](TestSdkProbe& p, const sdk::AdInfo& info) {
        ++p.loaded;
        p.lastLoaded = info.format;
    });
    cb.loadFailed += ownUnit(probe, [](TestSdkProbe& p, const sdk::ErrorInfo&) { ++p.loadFailed; });
    cb.displayed += ownUnit(probe, [](TestSdkProbe& p, const sdk::AdInfo&) { ++p.displayed; });
    cb.displayFailed +=
        ownUnit(probe, [](TestSdkProbe& p, const sdk::ErrorInfo&, const sdk::AdInfo&) { ++p.displayFailed; });
    cb.hidden += ownUnit(probe, [](TestSdkProbe& p, const sdk::AdInfo&) { ++p.hidden; });
    cb.revenuePaid += ownUnit(probe, [](TestSdkProbe& p, const sdk::AdInfo& info) {
        ++p.paid;
        // Kept as a float, so compare it with a tolerance: a revenue of 0.1 is not stored exactly.
        p.lastRevenue = static_cast<float>(info.revenue);
        p.lastPaidNetwork = info.networkName;
        p.lastPaidPrecision = info.revenuePrecision;
    });
}

} // namespace

void TestSdkProbe::onCreate() {
    sdk::Sdks& s = sdk::of(world());
    sdk::AdMediation& ads = s.ads();
    // Every start-up answer is heard here; only those to the probe's own requests count.
    ads.initialized += counting(this, [](TestSdkProbe& p, const sdk::Configuration& c) {
        // A count rather than a flag, so repeated requests are each matched: two Initialize calls
        // raise it to 2, two answers bring it back to 0, and a third answer is ignored.
        if (p.initializeAsked_ == 0) return;
        --p.initializeAsked_;
        ++p.initialized;
        // The country comes from the start-up answer, not from a paid event, so it stays empty
        // until an Initialize of the probe is answered.
        p.lastPaidCountry = c.countryCode;
    });
    listen(this, ads.interstitial);
    listen(this, ads.rewarded);
    listen(this, ads.appOpen);
    ads.rewarded.rewardReceived +=
        ownUnit(this, [](TestSdkProbe& p, const sdk::Reward&, const sdk::AdInfo&) { ++p.rewarded; });
    // These ids must match the names LoadTier builds, so tiers 1 to 3 are the ones set up here.
    s.network().setTierUnitIds({"tier-1", "tier-2", "tier-3"});
}

void TestSdkProbe::Initialize() {
    // Raised before the call, so that even an answer given inside initialize() would find a
    // request pending.
    ++initializeAsked_;
    sdk::of(world()).ads().initialize();
}
// The probe's full-screen ads are the game's own, as the ad managers' are: the return from one
// is no resume of the player's, and the ad manager shows no app-open ad on it. The manager's
// close handlers, which hear every unit's ads, end the mediation's asks.
namespace {
void ownAd(engine::World& world, game::FullScreenAdWatch::Source source) {
    game::fullScreenAdWatchOf(world).asked(source);
}
constexpr auto kMediation = game::FullScreenAdWatch::Source::Mediation;
} // namespace

void TestSdkProbe::LoadInterstitial() { sdk::of(world()).ads().loadInterstitial(unit); }
void TestSdkProbe::ShowInterstitial() {
    // The watch is told before the show, so it already knows the ad is the game's own when the
    // show takes effect.
    ownAd(world(), kMediation);
    sdk::of(world()).ads().showInterstitial(unit);
}
void TestSdkProbe::LoadRewarded() { sdk::of(world()).ads().loadRewarded(unit); }
void TestSdkProbe::ShowRewarded() {
    ownAd(world(), kMediation);
    sdk::of(world()).ads().showRewarded(unit);
}
void TestSdkProbe::LoadAppOpen() { sdk::of(world()).ads().loadAppOpen(unit); }
void TestSdkProbe::ShowAppOpen() {
    ownAd(world(), kMediation);
    sdk::of(world()).ads().showAppOpen(unit);
}

void TestSdkProbe::ShowBanner() {
    sdk::AdMediation& ads = sdk::of(world()).ads();
    // Banner events have no handlers here, so this moves none of the counters.
    ads.createBanner(unit, sdk::BannerPosition::BottomCenter);
    ads.showBanner(unit);
}

void TestSdkProbe::LoadTier(int tier) {
    // One tier ad is held at a time, and the previous one is destroyed before its replacement is
    // made. The counters carry on across ads: tiers 1 and 2 loaded in turn give tierLoaded = 2.
    if (tierAd_) tierAd_->destroy();
    tierAd_ = sdk::of(world()).network().createInterstitial("tier-" + std::to_string(tier));
    tierAd_->loaded += counting(this, [](TestSdkProbe& p) { ++p.tierLoaded; });
    tierAd_->failedToLoad += counting(this, [](TestSdkProbe& p, const sdk::AdError&) { ++p.tierFailed; });
    tierAd_->opening += counting(this, [](TestSdkProbe& p) { ++p.tierOpened; });
    tierAd_->closed += counting(this, [](TestSdkProbe& p) {
        ++p.tierClosed;
        // Ends the ask that ShowTier made under the same source.
        game::fullScreenAdWatchOf(p.world()).ended(game::FullScreenAdWatch::Source::SecondNetwork);
    });
    // Loading comes last, after the handlers are attached, so no answer can be missed.
    tierAd_->load(sdk::AdRequest::Builder().build());
}

void TestSdkProbe::ShowTier() {
    // Leaves before the watch is told, so no ask is opened for an ad that does not exist.
    if (!tierAd_) return;
    ownAd(world(), game::FullScreenAdWatch::Source::SecondNetwork);
    tierAd_->show();
}

void TestSdkProbe::CheckDependencies() {
    sdk::of(world()).analytics().checkAndFixDependencies(
        counting(this, [](TestSdkProbe& p, const sdk::DependencyStatus& s) {
            ++p.dependencyAnswers;
            p.dependency = s.text();
        }));
}

void TestSdkProbe::LogEvent(const std::string& name) {
    // Raised first, so the first event is sent with count 1.
    ++events_;
    sdk::of(world()).analytics().logEvent(name, {{"value", eventValue}, {"count", events_}});
}

void TestSdkProbe::Indicator(const std::string& key) {
    sdk::of(world()).indicators().activate(key, transform().position(), 1.0f);
}

} // namespace testsupport
