#include "ads/tiercount.h"

#include "ads/TierBasedAdManager.h"
#include "platform/engine/World.h"

namespace game {

ENGINE_COMPONENT(tiercount) {}

// Marked at creation, as `coundown` is: a spawner that loads another scene at once has the
// switch applied before this copy's start.
void tiercount::onCreate() { entity().keepAcrossSceneLoads(); }

void tiercount::onStart() { startSequence(CountdownCoroutine()); }

engine::Sequence tiercount::CountdownCoroutine() {
    co_await wait(1.0f);
    if (TierBasedAdManager* m = TierBasedAdManager::Instance.get()) m->ShowAdIfAvailable();
    else log().warning("No TierBasedAdManager in this run: ShowAdIfAvailable does nothing");
    co_await wait(1.0f);
    entity().destroy();
}

} // namespace game
