#include "combat/enemycount.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(enemycount) {
    t.field("Enemycount", &enemycount::Enemycount);
    t.op("enemyDead", &enemycount::enemyDead);
}

void enemycount::enemyDead() { ++Enemycount; }

void enemycount::onUpdate() {
    if (reported_ || Enemycount < kKillsToComplete) return;
    reported_ = true;
    engine::Registry::global().callInstance("UrbanCityController", "LevelCompleteDisplay");
}

} // namespace game
