/*
 * Touching this volume switches on a second trigger; nothing here switches it off again.
 */
#include "combat/EdgeClimbTriggerActivate.h"

namespace game {

ENGINE_COMPONENT(EdgeClimbTriggerActivate) {
    t.field("triggerToActivate", &EdgeClimbTriggerActivate::triggerToActivate);
}

void EdgeClimbTriggerActivate::onTriggerEnter(engine::Collider&) { triggerToActivate->setEnabled(true); }

} // namespace game
