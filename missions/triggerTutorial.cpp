/*
 * Invokes the scene's Trigger listeners when a collider tagged "Player" enters, after hiding its
 * own object.
 */
#include "missions/triggerTutorial.h"

#include "platform/engine/physics/Collider.h"

namespace game {

ENGINE_COMPONENT(triggerTutorial) { t.event("Trigger", &triggerTutorial::Trigger); }

void triggerTutorial::onTriggerEnter(engine::Collider& other) {
    if (other.entity().tag() != "Player") return;
    entity().setActive(false);
    Trigger.invoke();
}

} // namespace game
