/*
 * Hands the listed bodies to the physics simulation, waking each after the switch so that a
 * sleeping one moves.
 */
#include "combat/TrainCollide.h"

namespace game {

ENGINE_COMPONENT(TrainCollide) { t.field("Stones", &TrainCollide::Stones); }

void TrainCollide::onActivate() {
    for (auto& s : Stones) {
        s->isKinematic = false;
        s->wakeUp();
    }
}

} // namespace game
