#pragma once
// Interstitials of the second ad network, from three unit ids tried in tier order. It holds at
// most one ad object: a load starts at `tierIndex`; a tier that does not fill hands on to the
// next at once, and a failure at tier 3 ends the chain (back to tier 1, nothing more until the
// next show request). A loaded ad is shown while its load is under 4 hours old; closing it starts
// a new tier-1 load. The one caller is the tiered interstitial overlay (`TieredInterstitialOverlay`).
//
// Availability also needs the held ad to have finished loading: one still loading or whose load
// failed is never shown, and a load still in flight is left to answer rather than thrown away
// and asked again. Every step goes to the log with its fixed text; nothing is reported to
// analytics or stored.
//
// The three unit ids are build settings (secondNetwork.tiers), taken at creation; a tier the build
// leaves out is empty. An empty id loads nothing and its tier is passed over as one that failed. The manager sits under the start-up scene's
// ad object, which outlives scene loads, so the one manager and the ad it holds serve every scene.
#include <chrono>
#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/sdk/AdNetwork.h"

namespace game {

class TierBasedAdManager : public engine::Component {
public:
    std::string ID_TIER_1, ID_TIER_2, ID_TIER_3;
    bool sendAdPaidEvents = true;
    static engine::InstanceSlot<TierBasedAdManager> Instance;
    std::shared_ptr<sdk::InterstitialAd> staticAd;
    std::chrono::system_clock::time_point loadTime = std::chrono::system_clock::time_point::min();
    bool isShowingAd = false;
    int tierIndex = 1;

    void ShowAdIfAvailable();
    std::shared_ptr<sdk::InterstitialAd> LoadStaticAd();
    bool IsAdAvailable() const;

    void onCreate() override;
    void onDestroy() override;

private:
    std::string GetCurrentAdID() const;
    sdk::AdRequest CreateAdRequest() const;
    // A callback handler that acts only while this manager lives and the ad is still the held one.
    template <class... A> auto handler(void (TierBasedAdManager::*fn)(A...));
    void dropHeldAd();
    void loadFromCurrentTier();

    void Callback_staticAdLoaded();
    void Callback_staticAdLoadFailed(const sdk::AdError& error);
    void Callback_staticAdShowing();
    void Callback_staticAdShowingFailed(const sdk::AdError& error);
    void Callback_staticAdClosed();
    void Callback_staticAdPaidEvent(const sdk::AdValue& value);

    enum class Held { None, Loading, Loaded, Failed };
    Held held_ = Held::None;
    int showsOut_ = 0; // shows of the held ad asked for that have neither failed nor closed
};

} // namespace game
