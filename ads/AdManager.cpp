/*
 * Connects the game's ad requests to the mediation SDK and sends paid impressions to analytics. A
 * show request for a full-screen ad first records the ad with the shared full-screen watch. The
 * hide or display-failure callbacks of interstitial and rewarded ads clear that record and request
 * the next ad. onAppPause reads the same record to decide whether a resume may bring an app-open
 * ad. SDK callbacks reach the manager through handler(), and the set-up methods must run before
 * those callbacks can drive reloads and retries.
 */
#include "ads/AdManager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "ads/AnalyticsEvents.h"
#include "ads/FullScreenAdWatch.h"
#include "ads/Ids.h"
#include "ads/MainThreadHandoff.h"
#include "platform/engine/World.h"
#include "platform/sdk/Sdks.h"

namespace game {

// Filled in onCreate. requestAd tests it for null, while code that dereferences it directly
// depends on the manager having been created first.
engine::InstanceSlot<AdManager> AdManager::Instance;

// requestAd looks up an operation's name among these entries for its warning, so an operation left
// out here would be logged only as "an ad request".
ENGINE_COMPONENT(AdManager) {
    t.slot(AdManager::Instance);
    t.field("Ids", &AdManager::Ids);
    t.field("Skip", &AdManager::Skip);
    t.field("Intertial_retryAttempt", &AdManager::Intertial_retryAttempt);
    t.field("Rewarded_retryAttempt", &AdManager::Rewarded_retryAttempt);
    t.op("ShowIntertitialAd", &AdManager::ShowIntertitialAd);
    t.op("ShowRewardedAd", &AdManager::ShowRewardedAd);
    t.op("ShowBannerAd", &AdManager::ShowBannerAd);
    t.op("HideBannerAd", &AdManager::HideBannerAd);
    t.op("ShowMRECAd", &AdManager::ShowMRECAd);
    t.op("HideMRECAd", &AdManager::HideMRECAd);
    t.op("InitializeInterstitialAds", &AdManager::InitializeInterstitialAds);
    t.op("InitializeBannerAds", &AdManager::InitializeBannerAds);
    t.op("InitializeRewardedAds", &AdManager::InitializeRewardedAds);
    t.op("InitializeMRecAds", &AdManager::InitializeMRecAds);
    t.op("Onappaopen", &AdManager::Onappaopen);
    t.op("ShowAdIfReady", &AdManager::ShowAdIfReady);
    t.op("LoadInterstitial", &AdManager::LoadInterstitial);
    t.op("LoadRewardedAd", &AdManager::LoadRewardedAd);
}

namespace {
// Part of the stored settings key, so "Interstitial" is kept under "tROASInterstitial". Changing
// the prefix would leave values already stored under the old keys unread.
const std::string kValueKeyPrefix = "tROAS";

// The cap is on the exponent, not on the counter: 3 failures give 8 seconds, while 6 and 9 both
// give 64.
float retryDelay(int failures) { return std::pow(2.0f, static_cast<float>(std::min(6, failures))); }
} // namespace

// The manager outlives the scene that created it, because SDK callbacks, delayed retries and
// requests from later scenes all still need it.
void AdManager::onCreate() {
    Instance.set(this);
    entity().keepAcrossSceneLoads();
}

sdk::AdMediation& AdManager::sdk() const { return sdk::of(world()).ads(); }

// Binds a member function to a weak-style reference, so a callback that arrives after the manager
// has gone is dropped instead of using a dead object. The return type is deduced, so this
// definition must stand before its first use in the file.
template <class... A> auto AdManager::handler(void (AdManager::*fn)(A...)) {
    return handoffOf(world()).wrap<A...>([self = engine::Ref<AdManager>(this), fn](A... args) {
        if (AdManager* m = self.get()) (m->*fn)(args...);
    });
}

// ---------------------------------------------------------------- requests of the screens

void AdManager::ShowIntertitialAd() {
    // An ad that is not ready ends the request silently. No load is started here, since the load,
    // hide and failure handlers already keep one on its way.
    if (!sdk().isInterstitialReady(Ids->Intertial_adUnitId)) return;
    // Recorded before the show call, so that a pause caused by the ad already finds it marked as
    // out. Each such record needs a matching adLeft().
    fullScreenAdWatchOf(world()).asked(FullScreenAdWatch::Source::Mediation);
    sdk().showInterstitial(Ids->Intertial_adUnitId);
}

void AdManager::ShowRewardedAd() {
    if (!sdk().isRewardedReady(Ids->Rewarded_adUnitId)) return;
    fullScreenAdWatchOf(world()).asked(FullScreenAdWatch::Source::Mediation);
    // Set before the show call, so a reward reported at any time while the ad is out is accepted
    // by OnRewardedAdReceivedRewardEvent.
    rewardedOut_ = true;
    sdk().showRewarded(Ids->Rewarded_adUnitId);
}

// Counterpart of the asked() calls. If a closing path left it out, the watch would go on counting
// the ad as out, and a later ordinary resume would be taken for the return from it.
void AdManager::adLeft() { fullScreenAdWatchOf(world()).ended(FullScreenAdWatch::Source::Mediation); }

void AdManager::ShowBannerAd() { sdk().showBanner(Ids->Banner_adUnitId); }
void AdManager::HideBannerAd() { sdk().hideBanner(Ids->Banner_adUnitId); }
void AdManager::ShowMRECAd() { sdk().showMrec(Ids->Mrec_adUnitId); }
void AdManager::HideMRECAd() { sdk().hideMrec(Ids->Mrec_adUnitId); }

// Only the instance slot is consulted. The registry lookup below serves the wording of the warning
// and does not run the operation.
void requestAd(engine::World& world, void (AdManager::*op)()) {
    if (AdManager* m = AdManager::Instance.get()) return (m->*op)();
    const engine::TypeInfo* type = engine::Registry::global().find<AdManager>();
    const engine::OpInfo* info = type ? type->opFor(op) : nullptr;
    world.log().warningf("No AdManager in this run: {} does nothing", info ? info->name : "an ad request");
}

// ---------------------------------------------------------------- set-up of each kind

void AdManager::InitializeInterstitialAds() {
    // Call this set-up once: the handlers are added with += and not removed in this class, so a
    // second call would make one failed load count twice.
    auto& cb = sdk().interstitial;
    cb.loaded += handler(&AdManager::OnInterstitialLoadedEvent);
    cb.loadFailed += handler(&AdManager::OnInterstitialLoadFailedEvent);
    cb.displayed += handler(&AdManager::OnInterstitialDisplayedEvent);
    cb.clicked += handler(&AdManager::OnInterstitialClickedEvent);
    cb.hidden += handler(&AdManager::OnInterstitialHiddenEvent);
    cb.displayFailed += handler(&AdManager::OnInterstitialAdFailedToDisplayEvent);
    cb.revenuePaid += handler(&AdManager::OnInterstitialRevenuePaidEvent);
    // The first load comes after the handlers are in place, so that its result can reset the retry
    // counter or start the retry chain.
    LoadInterstitial();
}

void AdManager::InitializeRewardedAds() {
    auto& cb = sdk().rewarded;
    cb.loaded += handler(&AdManager::OnRewardedAdLoadedEvent);
    cb.loadFailed += handler(&AdManager::OnRewardedAdLoadFailedEvent);
    cb.displayed += handler(&AdManager::OnRewardedAdDisplayedEvent);
    cb.clicked += handler(&AdManager::OnRewardedAdClickedEvent);
    cb.revenuePaid += handler(&AdManager::OnRewardedAdRevenuePaidEvent);
    cb.hidden += handler(&AdManager::OnRewardedAdHiddenEvent);
    cb.displayFailed += handler(&AdManager::OnRewardedAdFailedToDisplayEvent);
    cb.rewardReceived += handler(&AdManager::OnRewardedAdReceivedRewardEvent);
    // Requested last for the same reason as the interstitial: a failure of this very first load
    // must already find its retry handler.
    LoadRewardedAd();
}

// Unlike the two full-screen kinds, no load is requested here and the load-failure handler is
// empty, so this class makes no banner retries of its own.
void AdManager::InitializeBannerAds() {
    sdk().createBanner(Ids->Banner_adUnitId, sdk::BannerPosition::TopCenter);
    auto& cb = sdk().banner;
    cb.loaded += handler(&AdManager::OnBannerAdLoadedEvent);
    cb.loadFailed += handler(&AdManager::OnBannerAdLoadFailedEvent);
    cb.clicked += handler(&AdManager::OnBannerAdClickedEvent);
    cb.revenuePaid += handler(&AdManager::OnBannerAdRevenuePaidEvent);
    cb.expanded += handler(&AdManager::OnBannerAdExpandedEvent);
    cb.collapsed += handler(&AdManager::OnBannerAdCollapsedEvent);
}

// Follows the banner's pattern with its own unit and callback set. Only the revenue handler has an
// effect; the others are empty.
void AdManager::InitializeMRecAds() {
    sdk().createMrec(Ids->Mrec_adUnitId, sdk::BannerPosition::BottomLeft);
    auto& cb = sdk().mrec;
    cb.loaded += handler(&AdManager::OnMRecAdLoadedEvent);
    cb.loadFailed += handler(&AdManager::OnMRecAdLoadFailedEvent);
    cb.clicked += handler(&AdManager::OnMRecAdClickedEvent);
    cb.revenuePaid += handler(&AdManager::OnMRecAdRevenuePaidEvent);
    cb.expanded += handler(&AdManager::OnMRecAdExpandedEvent);
    cb.collapsed += handler(&AdManager::OnMRecAdCollapsedEvent);
}

// No app-open ad is loaded here: the first load is asked for at the first resume.
void AdManager::Onappaopen() { sdk().appOpen.hidden += handler(&AdManager::OnAppOpenDismissedEvent); }

// Called from the set-up, after a close or failed display, and by the delayed retry. The outcome
// comes back through the loaded or load-failed handler.
void AdManager::LoadInterstitial() { sdk().loadInterstitial(Ids->Intertial_adUnitId); }
void AdManager::LoadRewardedAd() { sdk().loadRewarded(Ids->Rewarded_adUnitId); }

// ---------------------------------------------------------------- app-open

// What counts is whether the game's own ad was out when the game left: on a phone the return and
// the ad's close callback come in either order.
void AdManager::onAppPause(bool paused) {
    // Example: an interstitial is out when the pause comes, so the flag becomes true; the resume
    // clears it and shows nothing. At the next pause no ad is out, the flag stays false, and that
    // resume goes on to ShowAdIfReady.
    if (paused) {
        backgroundForOwnAd_ = fullScreenAdWatchOf(world()).out();
        return;
    }
    // The flag is used up by one resume, so a single own ad cannot suppress app-open ads on later
    // resumes.
    if (backgroundForOwnAd_) {
        backgroundForOwnAd_ = false;
        return;
    }
    ShowAdIfReady();
}

// A load started here does not show the ad when it arrives. If the first resume finds none ready,
// the ad can appear at the second resume at the earliest.
void AdManager::ShowAdIfReady() {
    if (sdk().isAppOpenReady(Ids->AppOpen_adUnitId)) {
        // The app-open ad is recorded as well, so if showing it pauses the game, the resume after
        // it does not open another.
        fullScreenAdWatchOf(world()).asked(FullScreenAdWatch::Source::Mediation);
        sdk().showAppOpen(Ids->AppOpen_adUnitId);
    } else {
        sdk().loadAppOpen(Ids->AppOpen_adUnitId);
    }
}

void AdManager::OnAppOpenDismissedEvent(const std::string&, const sdk::AdInfo&) {
    adLeft();
    sdk().loadAppOpen(Ids->AppOpen_adUnitId);
}

// ---------------------------------------------------------------- interstitial handlers

void AdManager::OnInterstitialLoadedEvent(const std::string&, const sdk::AdInfo&) { Intertial_retryAttempt = 0; }

void AdManager::OnInterstitialLoadFailedEvent(const std::string&, const sdk::ErrorInfo&) {
    // Raised before the delay is computed, so the first failure waits 2 seconds and not 1.
    ++Intertial_retryAttempt;
    // A retry that fails comes back to this handler, which keeps the chain going with growing
    // delays until a load succeeds and resets the counter.
    callLater(&AdManager::LoadInterstitial, retryDelay(Intertial_retryAttempt));
}

// Display and click change no state: the ad already counts as out from the moment it was asked
// for.
void AdManager::OnInterstitialDisplayedEvent(const std::string&, const sdk::AdInfo&) {}
void AdManager::OnInterstitialClickedEvent(const std::string&, const sdk::AdInfo&) {}
void AdManager::OnInterstitialHiddenEvent(const std::string&, const sdk::AdInfo&) {
    adLeft();
    LoadInterstitial();
}

// The show request had recorded the ad as out, and an ad that never appeared may bring no hide
// callback, so the record is cleared here too.
void AdManager::OnInterstitialAdFailedToDisplayEvent(const std::string&, const sdk::ErrorInfo&, const sdk::AdInfo&) {
    adLeft();
    LoadInterstitial();
}

void AdManager::OnInterstitialRevenuePaidEvent(const std::string&, const sdk::AdInfo& adInfo) {
    log().info("-------- Interstitial revenue paid --------");
    PaidAdAnalytics_("Interstitial", adInfo);
}

// ---------------------------------------------------------------- rewarded handlers

void AdManager::OnRewardedAdLoadedEvent(const std::string&, const sdk::AdInfo&) { Rewarded_retryAttempt = 0; }

void AdManager::OnRewardedAdLoadFailedEvent(const std::string&, const sdk::ErrorInfo&) {
    // Counted apart from the interstitial's failures, so trouble with one kind does not slow the
    // retries of the other.
    ++Rewarded_retryAttempt;
    callLater(&AdManager::LoadRewardedAd, retryDelay(Rewarded_retryAttempt));
}

void AdManager::OnRewardedAdDisplayedEvent(const std::string&, const sdk::AdInfo&) {}
void AdManager::OnRewardedAdClickedEvent(const std::string&, const sdk::AdInfo&) {}

void AdManager::OnRewardedAdRevenuePaidEvent(const std::string&, const sdk::AdInfo& adInfo) {
    PaidAdAnalytics_("RewardedAD", adInfo);
}

void AdManager::OnRewardedAdHiddenEvent(const std::string&, const sdk::AdInfo&) {
    // Skip is false only if a reward came while this ad was out. It then logs "Closed" and returns
    // to true, so the next rewarded ad starts as unrewarded.
    if (Skip) {
        log().info("Ad has been Skipped");
    } else {
        log().info("Ad has been Closed");
        Skip = true;
    }
    // Cleared once the outcome is logged. From here until the next show, a reward no longer
    // changes Skip.
    rewardedOut_ = false;
    adLeft();
    LoadRewardedAd();
}

void AdManager::OnRewardedAdFailedToDisplayEvent(const std::string&, const sdk::ErrorInfo&, const sdk::AdInfo&) {
    // No outcome is logged for an ad that failed to display, and Skip keeps its value.
    rewardedOut_ = false;
    adLeft();
    LoadRewardedAd();
}

// Some networks report the reward after the hide. That ad's outcome is logged already, so its
// reward must not mark the next rewarded ad as rewarded: it is logged and changes nothing more.
void AdManager::OnRewardedAdReceivedRewardEvent(const std::string&, const sdk::Reward&, const sdk::AdInfo&) {
    log().info("Used Gets a Reward");
    if (rewardedOut_) Skip = false;
}

// ---------------------------------------------------------------- banner and MREC handlers

void AdManager::OnBannerAdLoadedEvent(const std::string&, const sdk::AdInfo&) {}
void AdManager::OnBannerAdLoadFailedEvent(const std::string&, const sdk::ErrorInfo&) {}
void AdManager::OnBannerAdClickedEvent(const std::string&, const sdk::AdInfo&) {}
void AdManager::OnBannerAdRevenuePaidEvent(const std::string&, const sdk::AdInfo& adInfo) {
    PaidAdAnalytics_("Banner_AD", adInfo);
}
void AdManager::OnBannerAdExpandedEvent(const std::string&, const sdk::AdInfo&) {}
void AdManager::OnBannerAdCollapsedEvent(const std::string&, const sdk::AdInfo&) {}

void AdManager::OnMRecAdLoadedEvent(const std::string&, const sdk::AdInfo&) {}
void AdManager::OnMRecAdLoadFailedEvent(const std::string&, const sdk::ErrorInfo&) {}
void AdManager::OnMRecAdClickedEvent(const std::string&, const sdk::AdInfo&) {}
void AdManager::OnMRecAdRevenuePaidEvent(const std::string&, const sdk::AdInfo& adInfo) {
    PaidAdAnalytics_("MREC_AD", adInfo);
}
void AdManager::OnMRecAdExpandedEvent(const std::string&, const sdk::AdInfo&) {}
void AdManager::OnMRecAdCollapsedEvent(const std::string&, const sdk::AdInfo&) {}

// ---------------------------------------------------------------- paid impressions

std::optional<double> AdManager::parseAdValue(std::string_view text) {
    // The cast matters because isspace is undefined for negative char values, which bytes above
    // 127 can be where char is signed.
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    bool negative = false;
    // The sign is taken off by hand because from_chars does not accept a leading plus. A second
    // sign, as in "+-5", then fails the digit test below.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Digits or a point must come next: from_chars would also take "inf" and "nan".
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
        return std::nullopt;
    double v = 0;
    // from_chars ignores the locale, so the decimal separator is a point on every device. " -1.5e2
    // " has become "1.5e2" by now and ends as -150.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    // The whole text must be used up: "1,5" stops at the comma and is refused, as is "1e999",
    // which is out of range for a double.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return negative ? -v : v;
}

// A kind with nothing stored yet reads as "0", which parses normally and so causes no warning.
std::string AdManager::getAdValue(const std::string& str) const {
    return world().settings().getText(kValueKeyPrefix + str, "0");
}

void AdManager::setAdValue(const std::string& str, const std::string& val) {
    world().settings().setText(kValueKeyPrefix + str, val);
}

// adString selects the stored slot and is not sent itself, so each ad kind must keep passing the
// same text.
void AdManager::PaidAdAnalytics_(const std::string& adString, const sdk::AdInfo& adInfo) {
    // A network that does not know the revenue reports -1: nothing is added to the running value,
    // which is still sent and set back as every impression does.
    const bool known = std::isfinite(adInfo.revenue) && adInfo.revenue >= 0;
    // NaN and infinite revenues are treated like negative ones, so they cannot spoil the sum sent
    // below.
    const double revenue = known ? adInfo.revenue / 1000000.0 : 0.0;
    // A stored value that is not a number must not cost the impression: it counts as 0.
    double stored = 0;
    if (std::optional<double> v = parseAdValue(getAdValue(adString))) stored = *v;
    else log().warningf("Stored ad value \"{}{}\" is not a number; counted as 0", kValueKeyPrefix, adString);
    // With "0.25" stored and a revenue of -1, the event carries 0.25. The slot is then reset, so a
    // second such impression carries 0.
    logPaidAdImpression(world(), stored + revenue, sdk().configuration().countryCode, adInfo.revenuePrecision,
                        adInfo.networkName);
    // Reset after the value has been read and sent, so the stored part is counted in one event
    // only.
    setAdValue(adString, "0");
}

} // namespace game
