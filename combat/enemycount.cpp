#include "combat/enemycount.h"

#include "missions/UrbanCityController.h"

namespace game {

ENGINE_COMPONENT(enemycount) {
    t.field("Enemycount", &enemycount::Enemycount);
    t.op("enemyDead", &enemycount::enemyDead);
}

void enemycount::enemyDead() { ++Enemycount; }

void enemycount::onUpdate() {
    if (reported_ || Enemycount < kKillsToComplete) return;
    // Without an Urban City controller there is nothing to complete.
    UrbanCityController* c = UrbanCityController::instance.get();
    if (!c) return;
    reported_ = true;
    c->LevelCompleteDisplay();
}

} // namespace game
