/*
 * Swaps one object for another when the player arrives, hiding the trigger's own entity before
 * showing EnemySpawn.
 */
#include "combat/EnemyTrigger.h"

#include "platform/engine/physics/Collider.h"

namespace game {

ENGINE_COMPONENT(EnemyTrigger) { t.field("EnemySpawn", &EnemyTrigger::EnemySpawn); }

void EnemyTrigger::onTriggerEnter(engine::Collider& other) {
    if (other.entity().tag() != "Player") return;
    entity().setActive(false);
    EnemySpawn->setActive(true);
}

} // namespace game
