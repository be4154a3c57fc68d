#pragma once
#include "platform/engine/Component.h"

namespace game {

// The tiered variant of the interstitial overlay: the same as `InterstitialOverlay`, but it asks
// TierBasedAdManager. The copy survives scene loads, asks one second of game time after it
// starts and removes itself a second after that, whether or not an ad was shown.
class TieredInterstitialOverlay : public engine::Component {
public:
    void onCreate() override;
    void onStart() override;

    engine::Sequence CountdownCoroutine();
};

} // namespace game
