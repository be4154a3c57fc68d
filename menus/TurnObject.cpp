/*
 * Turns its object a little further each frame about its own axes, scaled by the frame time so the
 * speed does not depend on the frame rate.
 */
#include "menus/TurnObject.h"

#include "platform/engine/World.h"

namespace game {

ENGINE_COMPONENT(TurnObject) {
    t.field("speed", &TurnObject::speed);
    t.field("axis", &TurnObject::axis);
}

void TurnObject::onUpdate() {
    engine::Transform& tr = transform();
    tr.localRotation = tr.localRotation * engine::quatFromEuler(axis * world().clock().deltaTime() * speed);
}

} // namespace game
