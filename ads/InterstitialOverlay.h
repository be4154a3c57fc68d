#pragma once
#include "platform/engine/Component.h"

namespace game {

// The mediation variant of the interstitial overlay that screens spawn when they change. The
// copy survives scene loads, asks AdManager for an interstitial one second of game time after
// it starts and removes itself a second after that, whether or not an ad was shown.
class InterstitialOverlay : public engine::Component {
public:
    void onCreate() override;
    void onStart() override;

    engine::Sequence CountdownCoroutine();
};

} // namespace game
