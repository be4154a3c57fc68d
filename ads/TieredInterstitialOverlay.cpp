#include "ads/TieredInterstitialOverlay.h"

#include "ads/TierBasedAdManager.h"
#include "platform/engine/World.h"

namespace game {

ENGINE_COMPONENT_AS(TieredInterstitialOverlay, "tiercount") {}

// Marked at creation, as `InterstitialOverlay` is: a spawner that loads another scene at once has the
// switch applied before this copy's start.
void TieredInterstitialOverlay::onCreate() { entity().keepAcrossSceneLoads(); }

void TieredInterstitialOverlay::onStart() { startSequence(CountdownCoroutine()); }

engine::Sequence TieredInterstitialOverlay::CountdownCoroutine() {
    co_await wait(1.0f);
    if (TierBasedAdManager* m = TierBasedAdManager::Instance.get()) m->ShowAdIfAvailable();
    else log().warning("No TierBasedAdManager in this run: ShowAdIfAvailable does nothing");
    co_await wait(1.0f);
    entity().destroy();
}

} // namespace game
