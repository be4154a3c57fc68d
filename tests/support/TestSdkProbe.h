#pragma once
// A diagnostic component for the runner's test scenes: it uses the simulated SDKs as a game
// component would and counts their answers, so scenario scripts can pin down how a script's
// world starts (every format filling, answers on the next frame, rewards, autoclose, the
// dependency check) and what the sdk commands change.
#include <memory>
#include <string>

#include "platform/engine/Component.h"

namespace sdk {
class InterstitialAd;
}

namespace testsupport {

class TestSdkProbe : public engine::Component {
public:
    std::string unit = "test-unit"; // the ad unit of every mediation call
    std::string eventValue = "3";   // sent as the text parameter "value" of LogEvent

    // Answers to the probe's own requests (its unit, its start-ups), over every full-screen format.
    int initialized = 0, loaded = 0, loadFailed = 0, displayed = 0, displayFailed = 0, hidden = 0, rewarded = 0,
        paid = 0;
    std::string lastLoaded; // the format of the last ad loaded
    std::string lastPaidNetwork, lastPaidCountry, lastPaidPrecision;
    float lastRevenue = 0;
    int tierLoaded = 0, tierFailed = 0, tierOpened = 0, tierClosed = 0;
    int dependencyAnswers = 0;
    std::string dependency; // the last answer's text

    void Initialize();
    void LoadInterstitial();
    void ShowInterstitial();
    void LoadRewarded();
    void ShowRewarded();
    void LoadAppOpen();
    void ShowAppOpen();
    void ShowBanner();       // creates it first
    void LoadTier(int tier); // a fresh ad of the second network on the unit "tier-N"
    void ShowTier();
    void CheckDependencies();
    void
    LogEvent(const std::string& name); // parameters "value" (eventValue, a text) and "count" (events sent, a number)
    void Indicator(const std::string& key);

    void onCreate() override;

private:
    std::shared_ptr<sdk::InterstitialAd> tierAd_;
    int initializeAsked_ = 0; // start-ups asked for and not answered yet
    int events_ = 0;
};

} // namespace testsupport
