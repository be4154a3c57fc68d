/*
 * Adds up the deaths reported to enemyDead and tells the referee of the win from the frame update,
 * not from inside the death event.
 */
#include "combat/CityKillCounter.h"

#include "missions/Referee.h"
#include "platform/engine/Component.h"

namespace game {

ENGINE_COMPONENT_AS(CityKillCounter, "enemycount") {
    t.field("Enemycount", &CityKillCounter::Enemycount);
    t.op("enemyDead", &CityKillCounter::enemyDead);
}

void CityKillCounter::enemyDead() { ++Enemycount; }

void CityKillCounter::onUpdate() {
    if (reported_ || Enemycount < kKillsToComplete) return;
    // Outside a mission there is nothing to complete.
    Referee* r = referee(world());
    if (!r) return;
    // Set only after a referee was found; until then each update asks again.
    reported_ = true;
    r->levelWon();
}

} // namespace game
