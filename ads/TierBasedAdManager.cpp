#include "ads/TierBasedAdManager.h"

#include <fmt/format.h>

#include "ads/BuildSettings.h"
#include "ads/FullScreenAdWatch.h"
#include "ads/MainThreadHandoff.h"
#include "platform/engine/World.h"
#include "platform/sdk/Sdks.h"

namespace game {

engine::InstanceSlot<TierBasedAdManager> TierBasedAdManager::Instance;

namespace {
using Self = TierBasedAdManager;
constexpr auto kFreshFor = std::chrono::hours(4);
constexpr auto kSource = FullScreenAdWatch::Source::SecondNetwork;
} // namespace

ENGINE_COMPONENT(TierBasedAdManager) {
    t.field("ID_TIER_1", &Self::ID_TIER_1);
    t.field("ID_TIER_2", &Self::ID_TIER_2);
    t.field("ID_TIER_3", &Self::ID_TIER_3);
    t.field("sendAdPaidEvents", &Self::sendAdPaidEvents);
    t.slot(Self::Instance);
    t.field("isShowingAd", &Self::isShowingAd);
    t.field("tierIndex", &Self::tierIndex);
    t.op("ShowAdIfAvailable", &Self::ShowAdIfAvailable);
}

void TierBasedAdManager::onCreate() {
    Instance.set(this);
    const BuildSettings& build = buildSettingsOf(world());
    // A tier the build settings leave out keeps the value the field already has.
    ID_TIER_1 = build.tiers[0].value_or(ID_TIER_1);
    ID_TIER_2 = build.tiers[1].value_or(ID_TIER_2);
    ID_TIER_3 = build.tiers[2].value_or(ID_TIER_3);
}

// The ad object is the SDK's: one left behind would live on with nobody to show or end it.
void TierBasedAdManager::onDestroy() { dropHeldAd(); }

template <class... A> auto TierBasedAdManager::handler(void (TierBasedAdManager::*fn)(A...)) {
    return handoffOf(world()).wrap<A...>([self = engine::Ref<TierBasedAdManager>(this), fn](A... args) {
        if (TierBasedAdManager* m = self.get()) (m->*fn)(args...);
    });
}

bool TierBasedAdManager::IsAdAvailable() const {
    if (!staticAd || held_ != Held::Loaded) return false;
    // min() marks "nothing loaded yet". It must be caught here, since subtracting it from the
    // present time would overflow.
    if (loadTime == std::chrono::system_clock::time_point::min()) return false;
    // The limit itself is already too old: an ad loaded at 10:00 can be shown until just before
    // 14:00.
    return world().wallClock().now() - loadTime < kFreshFor;
}

std::string TierBasedAdManager::GetCurrentAdID() const {
    switch (tierIndex) {
    case 2: return ID_TIER_2;
    case 3: return ID_TIER_3;
    default: return ID_TIER_1;
    }
}

sdk::AdRequest TierBasedAdManager::CreateAdRequest() const { return sdk::AdRequest::Builder().build(); }

// Ends any show still counted before it forgets the ad; otherwise the watch would go on reporting
// a full-screen ad that no callback will clear. It also works with no ad held.
void TierBasedAdManager::dropHeldAd() {
    if (showsOut_ > 0) fullScreenAdWatchOf(world()).ended(kSource);
    showsOut_ = 0;
    if (staticAd) staticAd->destroy();
    staticAd.reset();
    held_ = Held::None;
}

void TierBasedAdManager::ShowAdIfAvailable() {
    if (staticAd) {
        const bool available = IsAdAvailable();
        if (available && !isShowingAd) {
            // Counted before show(), so a failure reported during that call finds its show.
            // isShowingAd turns true only in the opening callback, so two quick requests can both
            // get here and make the count 2.
            ++showsOut_;
            fullScreenAdWatchOf(world()).asked(kSource);
            staticAd->show();
            log().info(fmt::format("[TierBasedAdManager] ------ Showing STATIC AD: Tier{}- ID:{} -------", tierIndex,
                                   GetCurrentAdID()));
            return;
        }
        if (available) {
            log().info("[TierBasedAdManager] ------ An Ad in Being Shown ------");
            return;
        }
        log().info("[TierBasedAdManager] ------ STATIC Ads Not Available Trying to Load ------");
        // A load in flight is already trying; asking again would only throw its answer away.
        if (held_ == Held::Loading) return;
    }
    // Reached with no ad held, or with one that failed or went stale. tierIndex is left alone, so
    // a stale tier-2 ad is replaced from tier 2.
    loadFromCurrentTier();
}

// A tier without a unit id cannot fill: it is passed over as a tier that failed, or one empty id
// would hold the chain at its tier for the rest of the run.
void TierBasedAdManager::loadFromCurrentTier() {
    // LoadStaticAd returns null for an empty id. With only tier 3 set, one call steps over 1 and 2
    // and loads 3; with none set, the index reaches 4, goes back to 1 and no ad is held.
    while (!(staticAd = LoadStaticAd())) {
        if (++tierIndex > 3) {
            tierIndex = 1;
            return;
        }
    }
}

// Returns once the load is asked for; the ad can be shown only after held_ has become Loaded.
std::shared_ptr<sdk::InterstitialAd> TierBasedAdManager::LoadStaticAd() {
    const std::string id = GetCurrentAdID();
    log().info(fmt::format("[Tier] Loading static ad: IsNullOrEmpty(id){}", id.empty() ? "True" : "False"));
    if (id.empty()) {
        dropHeldAd(); // the caller holds none
        return nullptr;
    }
    log().info(fmt::format("[TierBasedAdManager] ------ Start request STATIC: Tier{}- ID:{} ------", tierIndex, id));
    dropHeldAd();
    staticAd = sdk::of(world()).network().createInterstitial(id);
    // State and handlers are in place before load(), so an answer that arrives during the call is
    // neither missed nor overwritten.
    held_ = Held::Loading;
    staticAd->loaded += handler(&Self::Callback_staticAdLoaded);
    staticAd->failedToLoad += handler(&Self::Callback_staticAdLoadFailed);
    staticAd->opening += handler(&Self::Callback_staticAdShowing);
    staticAd->failedToShow += handler(&Self::Callback_staticAdShowingFailed);
    staticAd->closed += handler(&Self::Callback_staticAdClosed);
    if (sendAdPaidEvents) staticAd->paid += handler(&Self::Callback_staticAdPaidEvent);
    isShowingAd = false;
    staticAd->load(CreateAdRequest());
    log().info("[Tier]---- Loaded Static ad");
    return staticAd;
}

// ---------------------------------------------------------------- callbacks of the held ad

void TierBasedAdManager::Callback_staticAdLoaded() {
    log().info(fmt::format("[TierBasedAdManager] ------ LOADED STATIC AD: Tier{}- ID:{} -------", tierIndex,
                           GetCurrentAdID()));
    held_ = Held::Loaded;
    // The four hours run from the answer, not from the request.
    loadTime = world().wallClock().now();
}

void TierBasedAdManager::Callback_staticAdLoadFailed(const sdk::AdError& error) {
    log().info(fmt::format("[TierBasedAdManager] Failed to load STATIC tier {} - id: {}. Reason: {}", tierIndex,
                           GetCurrentAdID(), error.message));
    // After a failure at tier 3 the ad object stays held as Failed. The next show request
    // therefore gets past the Loading check and starts at tier 1.
    held_ = Held::Failed;
    ++tierIndex;
    if (tierIndex > 3) {
        tierIndex = 1;
        return;
    }
    loadFromCurrentTier();
}

void TierBasedAdManager::Callback_staticAdShowing() {
    log().info(fmt::format("[TierBasedAdManager] ------ SHOWING STATIC AD SUCCESSFULL: Tier{}- ID:{} ------", tierIndex,
                           GetCurrentAdID()));
    isShowingAd = true;
}

// An ad that failed to show because it is no longer loaded (it expired) is not tried again: the
// next show request finds nothing available and loads a new one, instead of failing on it until
// its 4 hours are over.
void TierBasedAdManager::Callback_staticAdShowingFailed(const sdk::AdError&) {
    log().info("[TierBasedAdManager] ------ SHOWING STATIC AD FAILED ------");
    if (showsOut_ > 0 && --showsOut_ == 0) fullScreenAdWatchOf(world()).ended(kSource);
    if (staticAd && held_ == Held::Loaded && !staticAd->isLoaded()) held_ = Held::Failed;
}

void TierBasedAdManager::Callback_staticAdClosed() {
    log().info("[TierBasedAdManager] ------ STATIC AD CLOSED ------");
    // This also clears the watch, which has no separate call here.
    dropHeldAd(); // the closed ad is released
    isShowingAd = false;
    tierIndex = 1;
    loadFromCurrentTier();
}

void TierBasedAdManager::Callback_staticAdPaidEvent(const sdk::AdValue&) {
    log().info("[TierBasedAdManager] ------ PAID EVENT STATIC AD ------");
}

} // namespace game
