#include "ads/InterstitialOverlay.h"

#include "ads/AdManager.h"
#include "platform/engine/World.h"

namespace game {

ENGINE_COMPONENT_AS(InterstitialOverlay, "coundown") {}

// Marked at creation rather than at start: a spawner that loads another scene at once has the
// switch applied at the start of the next frame, before this copy's start.
void InterstitialOverlay::onCreate() { entity().keepAcrossSceneLoads(); }

void InterstitialOverlay::onStart() { startSequence(CountdownCoroutine()); }

engine::Sequence InterstitialOverlay::CountdownCoroutine() {
    co_await wait(1.0f);
    requestAd(world(), &AdManager::ShowIntertitialAd);
    co_await wait(1.0f);
    entity().destroy();
}

} // namespace game
