/*
 * Holds one indicator handle for the whole zone: entering while it is set does nothing, and
 * leaving clears it so the next entry can start another.
 */
#include "combat/Radiation.h"

#include "platform/engine/World.h"
#include "platform/sdk/Sdks.h"

namespace game {

ENGINE_COMPONENT(Radiation) { t.property("_di", &Radiation::handleNumber, &Radiation::setHandleNumber); }

void Radiation::onTriggerEnter(engine::Collider&) {
    if (_di) return;
    _di = sdk::of(world()).indicators().activate("Radiation", entity());
}

void Radiation::onTriggerExit(engine::Collider&) {
    sdk::of(world()).indicators().deactivate(_di);
    _di = {};
}

} // namespace game
