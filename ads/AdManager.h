#pragma once
// The game's one entry point to the ad-mediation SDK. Screens reach it through `Instance` and its
// six show and hide operations; none of them reports whether an ad was shown and it grants no
// reward (a caller offering one grants it when it asks).
//
// After the SDK reports that it is initialised (AdSdkInitializer), each kind is set up once:
// interstitial and rewarded ads are kept loaded, reloading at once after a close or a failed
// display, and after a failed load with a delay of 2^min(6, n) seconds, n being that kind's
// consecutive failures (2, 4, 8, 16, 32, 64, 64 ...; a success sets n back to 0). Banner and MREC
// are created once and only shown and hidden on request. An app-open ad is shown on every
// resume when one is ready, else one is loaded; a dismissal loads the next. A resume that is the
// game's return from a full-screen ad it showed itself (of either ad network) is no resume of the
// player's and shows none. Every paid impression of the four other kinds goes to analytics as
// "Paid_ad_Impression" at once.
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/sdk/AdMediation.h"

namespace game {

class Ids;

class AdManager : public engine::Component {
public:
    engine::Ref<game::Ids> Ids;
    bool Skip = true; // true until a reward arrives; for the outcome log only
    static engine::InstanceSlot<AdManager> Instance;
    int Intertial_retryAttempt = 0;
    int Rewarded_retryAttempt = 0;

    // ---- what the screens ask for
    void ShowIntertitialAd();
    void ShowRewardedAd();
    void ShowBannerAd();
    void HideBannerAd();
    void ShowMRECAd();
    void HideMRECAd();

    // ---- set-up, once the SDK is ready (AdSdkInitializer calls them in this order)
    void InitializeInterstitialAds();
    void InitializeBannerAds();
    void InitializeRewardedAds();
    void InitializeMRecAds();
    void Onappaopen();

    // App-open: show a ready one, otherwise ask for a load. Run on every resume.
    void ShowAdIfReady();
    // Reports one paid impression of the ad kind `adString`.
    void PaidAdAnalytics_(const std::string& adString, const sdk::AdInfo& adInfo);

    // Targets of the delayed retries, called by name.
    void LoadInterstitial();
    void LoadRewardedAd();

    // A stored running value as a decimal number: white space around it, a leading sign, a
    // decimal point and an exponent are accepted; anything else is not a number.
    static std::optional<double> parseAdValue(std::string_view text);

    void onCreate() override;
    void onAppPause(bool paused) override;

private:
    std::string getAdValue(const std::string& str) const;
    void setAdValue(const std::string& str, const std::string& val);
    sdk::AdMediation& sdk() const;
    // A callback handler that reaches this manager only while it lives.
    template <class... A> auto handler(void (AdManager::*fn)(A...));
    void adLeft();

    // The game went to the background while a full-screen ad it asked for was out.
    bool backgroundForOwnAd_ = false;
    // A rewarded ad the game showed has not been hidden or failed yet.
    bool rewardedOut_ = false;

    void OnInterstitialLoadedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnInterstitialLoadFailedEvent(const std::string& adUnitId, const sdk::ErrorInfo& errorInfo);
    void OnInterstitialDisplayedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnInterstitialClickedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnInterstitialHiddenEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnInterstitialAdFailedToDisplayEvent(const std::string& adUnitId, const sdk::ErrorInfo& errorInfo,
                                              const sdk::AdInfo& adInfo);
    void OnInterstitialRevenuePaidEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);

    void OnRewardedAdLoadedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnRewardedAdLoadFailedEvent(const std::string& adUnitId, const sdk::ErrorInfo& errorInfo);
    void OnRewardedAdDisplayedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnRewardedAdClickedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnRewardedAdRevenuePaidEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnRewardedAdHiddenEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId, const sdk::ErrorInfo& errorInfo,
                                          const sdk::AdInfo& adInfo);
    void OnRewardedAdReceivedRewardEvent(const std::string& adUnitId, const sdk::Reward& reward,
                                         const sdk::AdInfo& adInfo);

    void OnBannerAdLoadedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnBannerAdLoadFailedEvent(const std::string& adUnitId, const sdk::ErrorInfo& errorInfo);
    void OnBannerAdClickedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnBannerAdRevenuePaidEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnBannerAdExpandedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnBannerAdCollapsedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);

    void OnMRecAdLoadedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnMRecAdLoadFailedEvent(const std::string& adUnitId, const sdk::ErrorInfo& errorInfo);
    void OnMRecAdClickedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnMRecAdRevenuePaidEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnMRecAdExpandedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
    void OnMRecAdCollapsedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);

    void OnAppOpenDismissedEvent(const std::string& adUnitId, const sdk::AdInfo& adInfo);
};

// Asks the manager in the instance slot for one of its show and hide operations. In a run that
// has no manager (a scene entered without the start-up scene) the request is logged and does
// nothing, so the caller's remaining steps still run.
void requestAd(engine::World& world, void (AdManager::*op)());

} // namespace game
