/*
 * Turns the player's entry into a single scene event.
 */
#include "missions/TutorialTrigger.h"

#include "platform/engine/physics/Collider.h"

namespace game {

ENGINE_COMPONENT_AS(TutorialTrigger, "triggerTutorial") { t.event("Trigger", &TutorialTrigger::Trigger); }

void TutorialTrigger::onTriggerEnter(engine::Collider& other) {
    if (other.entity().tag() != "Player") return;
    // Hidden first, so a listener may show the object again.
    entity().setActive(false);
    Trigger.invoke();
}

} // namespace game
