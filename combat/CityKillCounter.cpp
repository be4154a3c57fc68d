#include "combat/CityKillCounter.h"

#include "missions/UrbanCityController.h"

namespace game {

ENGINE_COMPONENT_AS(CityKillCounter, "enemycount") {
    t.field("Enemycount", &CityKillCounter::Enemycount);
    t.op("enemyDead", &CityKillCounter::enemyDead);
}

void CityKillCounter::enemyDead() { ++Enemycount; }

void CityKillCounter::onUpdate() {
    if (reported_ || Enemycount < kKillsToComplete) return;
    // Without an Urban City controller there is nothing to complete.
    UrbanCityController* c = UrbanCityController::instance.get();
    if (!c) return;
    reported_ = true;
    c->LevelCompleteDisplay();
}

} // namespace game
